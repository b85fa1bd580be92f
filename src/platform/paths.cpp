#include "platform/paths.h"

#include <algorithm>

namespace platform {

QString joinPath(const QString& dir, const QString& name)
{
    return dir + separator() + name;
}

QString withTrailingSeparator(const QString& path)
{
    return path + separator();
}

bool containsSeparator(const QString& name)
{
    return std::any_of(name.begin(), name.end(), isSeparator);
}

bool isBareName(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    return !containsSeparator(name) && !name.contains(QChar(u'\0'));
}

PathParts splitPath(const QString& path)
{
    qsizetype cut = path.size();
    while (cut > 0 && !isSeparator(path[cut - 1]))
        --cut;
    const QString dir = path.left(cut);
    return {dir.isEmpty() ? QStringLiteral(".") : cleanDirPath(dir), path.mid(cut)};
}

namespace {
// Whether `rest`, a path after its root, is in list form already: parts
// joined by the system's own separator, none empty, none "." or "..".
bool isCleanRest(QStringView rest)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && !isSeparator(rest[i]))
            continue;
        if (i < rest.size() && rest[i] != separator())
            return false;
        const QStringView part = rest.mid(start, i - start);
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
        start = i + 1;
    }
    return true;
}
} // namespace

QString cleanDirPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QString root = pathRoot(path);
    // Most paths come clean (from a listing, a store's record cleaned
    // before): they are returned as they are, without taking them apart.
    if (QStringView(path).left(root.size()) == root &&
        isCleanRest(QStringView(path).mid(root.size())))
        return path;
    const bool absolute = !root.isEmpty();
    QStringList parts;
    QString rest = path.mid(root.size());
    std::replace_if(rest.begin(), rest.end(), isSeparator, separator());
    for (const QString& part : rest.split(separator(), Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("."))
            continue;
        if (part == QStringLiteral("..")) {
            if (!parts.isEmpty() && parts.last() != QStringLiteral(".."))
                parts.removeLast();
            else if (!absolute)
                parts.append(part);
            continue;
        }
        parts.append(part);
    }
    const QString joined = parts.join(separator());
    if (absolute)
        return root + joined;
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

QString parentPath(const QString& path)
{
    const QString clean = cleanDirPath(path);
    if (isRootPath(clean))
        return clean;
    const qsizetype cut = clean.lastIndexOf(separator());
    const QString root = pathRoot(clean);
    if (!root.isEmpty() && cut < root.size())
        return root;
    if (cut < 0)
        return QStringLiteral(".");
    return clean.left(cut);
}

// --- lossless file-name coding -------------------------------------------

namespace {
// Length of the valid UTF-8 sequence starting at s[i], or 0 if it is not one.
int utf8SequenceAt(const unsigned char* s, qsizetype n, qsizetype i, char32_t& out)
{
    const unsigned char b = s[i];
    int len;
    char32_t cp;
    if (b < 0x80) {
        out = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (i + len > n)
        return 0;
    for (int k = 1; k < len; ++k) {
        const unsigned char c = s[i + k];
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    out = cp;
    return len;
}
} // namespace

QString decodeName(const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (std::all_of(s, s + n, [](unsigned char c) { return c < 0x80; }))
        return QString::fromLatin1(bytes); // plain ASCII, as most names are
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        char32_t cp = 0;
        const int len = utf8SequenceAt(s, n, i, cp);
        if (len == 0) {
            out.append(QChar(char16_t(0xDC00 + s[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out.append(QChar(char16_t(0xD800 + (v >> 10))));
            out.append(QChar(char16_t(0xDC00 + (v & 0x3FF))));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += len;
    }
    return out;
}

QByteArray encodeName(const QString& name)
{
    // Without a surrogate (no raw byte escaped, nothing beyond the BMP) it is
    // plain UTF-8.
    if (std::none_of(name.begin(), name.end(), [](QChar c) { return c.isSurrogate(); }))
        return name.toUtf8();
    QByteArray out;
    out.reserve(name.size() * 3);
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        char32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const char16_t low = name.at(i + 1).unicode();
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (cp >= 0xDC80 && cp <= 0xDCFF) { // an escaped raw byte
            out.append(char(cp - 0xDC00));
        } else if (cp >= 0xD800 && cp <= 0xDFFF) { // any other lone surrogate
            out.append("\xEF\xBF\xBD");
        } else if (cp < 0x80) {
            out.append(char(cp));
        } else if (cp < 0x800) {
            out.append(char(0xC0 | (cp >> 6)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.append(char(0xE0 | (cp >> 12)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else {
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

QString gameFilePath(const QString& gameDir, const QString& name)
{
    QString dir = gameDir;
    if (dir.size() > 1 && isSeparator(dir.back()))
        dir.chop(1);
    const QString found = findEntryNoCase(dir, name, EntryKind::File);
    return gameDir + (found.isEmpty() ? name : found);
}

} // namespace platform
