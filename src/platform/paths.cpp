#include "platform/paths.h"

#include "platform/beneath.h"
#include "platform/posixio.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QChar separator()
{
    return QLatin1Char('/');
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/');
}

QString joinPath(const QString& dir, const QString& name)
{
    return dir + separator() + name;
}

QString withTrailingSeparator(const QString& path)
{
    return path + separator();
}

bool isAbsolutePath(const QString& path)
{
    return !path.isEmpty() && isSeparator(path.front());
}

bool isRootPath(const QString& path)
{
    return path == QStringLiteral("/");
}

bool containsSeparator(const QString& name)
{
    return name.contains(separator());
}

bool isBareName(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    return !containsSeparator(name) && !name.contains(QChar(u'\0'));
}

QString cleanDirPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    const bool absolute = isAbsolutePath(path);
    QStringList parts;
    for (const QString& part : path.split(separator(), Qt::SkipEmptyParts)) {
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
        return separator() + joined;
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

QString parentPath(const QString& path)
{
    const QString clean = cleanDirPath(path);
    if (isRootPath(clean))
        return clean;
    const qsizetype cut = clean.lastIndexOf(separator());
    if (cut < 0)
        return QStringLiteral(".");
    if (cut == 0)
        return separator();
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

// --- look-ups -----------------------------------------------------------------

namespace {
bool statKind(const QByteArray& path, EntryKind kind)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return false;
    switch (kind) {
    case EntryKind::File:
        return S_ISREG(st.st_mode);
    case EntryKind::Directory:
        return S_ISDIR(st.st_mode);
    case EntryKind::Any:
        return true;
    }
    return false;
}

QString orCurrent(const QString& dir)
{
    return dir.isEmpty() ? QStringLiteral(".") : dir;
}
} // namespace

QStringList entriesNoCase(const QString& dir, const QString& name)
{
    if (!isBareName(name))
        return {};
    const QString in = orCurrent(dir);
    QStringList others;
    bool exact = false;
    DirHandle d(encodeName(in).constData());
    while (const dirent* e = d.next()) {
        const QString entry = decodeName(QByteArray(e->d_name));
        if (entry == name)
            exact = true;
        else if (entry.compare(name, Qt::CaseInsensitive) == 0)
            others.append(entry);
    }
    struct stat st {};
    if (!exact && !d.valid())
        exact = ::lstat(encodeName(joinPath(in, name)).constData(), &st) == 0;
    std::sort(others.begin(), others.end());
    if (exact)
        others.prepend(name);
    return others;
}

QString findEntryNoCase(const QString& dir, const QString& name, EntryKind kind)
{
    for (const QString& entry : entriesNoCase(dir, name)) {
        if (statKind(encodeName(joinPath(orCurrent(dir), entry)), kind))
            return entry;
    }
    return {};
}

QString gameFilePath(const QString& gameDir, const QString& name)
{
    QString dir = gameDir;
    if (dir.size() > 1 && isSeparator(dir.back()))
        dir.chop(1);
    const QString found = findEntryNoCase(dir, name, EntryKind::File);
    return gameDir + (found.isEmpty() ? name : found);
}

QString currentDirectory()
{
    std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
    return cwd ? decodeName(QByteArray(cwd.get())) : QString();
}

std::optional<RunTimeError> setCurrentDirectory(const QString& path)
{
    if (path.isEmpty())
        return makeError(err::PathNotFound);
    if (::chdir(encodeName(path).constData()) != 0)
        return fromErrno(errno, ErrnoContext::Directory);
    return std::nullopt;
}

QString resolvedPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const std::unique_ptr<char, decltype(&::free)> real(
        ::realpath(encodeName(path).constData(), nullptr), &::free);
    return real ? decodeName(QByteArray(real.get())) : QString();
}

Qt::CaseSensitivity pathCaseSensitivity()
{
    return Qt::CaseSensitive;
}

std::optional<RunTimeError> makeDirectory(const QString& path)
{
    if (::mkdir(encodeName(path).constData(), 0777) != 0)
        return fromErrno(errno, ErrnoContext::Directory);
    return std::nullopt;
}

std::optional<RunTimeError> removeDirectory(const QString& path)
{
    if (::rmdir(encodeName(path).constData()) != 0)
        return fromErrno(errno, ErrnoContext::RemoveDirectory);
    return std::nullopt;
}

namespace {
// Whether `path` lies below `dir` by whole components; both in list form.
bool textBelow(const QString& path, const QString& dir)
{
    if (path.size() <= dir.size() || !path.startsWith(dir, pathCaseSensitivity()))
        return false;
    return isRootPath(dir) || isSeparator(path.at(dir.size()));
}
} // namespace

RemovalBelow removeDirectoryBelow(const QString& base, const QString& path)
{
    const QString cleanBase = cleanDirPath(base);
    const QString cleanPath = cleanDirPath(path);
    const UnixFd baseFd = openFile(encodeName(cleanBase).constData(), O_PATH | O_DIRECTORY);
    const bool root = isRootPath(cleanPath);
    const QString parent = root ? cleanPath : parentPath(cleanPath);
    const UnixFd parentFd =
        baseFd.valid() ? openFile(encodeName(parent).constData(), O_PATH | O_DIRECTORY) : UnixFd();
    if (!parentFd.valid()) {
        const int why = errno;
        if (cleanPath.compare(cleanBase, pathCaseSensitivity()) == 0)
            return {RemovalBelow::Base, {}};
        if (!textBelow(cleanPath, cleanBase))
            return {RemovalBelow::Outside, {}};
        return {RemovalBelow::Failed, fromErrno(why, ErrnoContext::RemoveDirectory)};
    }
    if (root) // the root is below nothing
        return {placementOf(parentFd.get(), baseFd.get()) == Placement::Base
                    ? RemovalBelow::Base
                    : RemovalBelow::Outside,
                {}};
    const QByteArray name = encodeName(cleanPath.mid(cleanPath.lastIndexOf(separator()) + 1));
    struct stat entry {
    }, baseStat{};
    if (::fstatat(parentFd.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fstat(baseFd.get(), &baseStat) == 0 && sameFile(entry, baseStat))
        return {RemovalBelow::Base, {}};
    if (placementOf(parentFd.get(), baseFd.get()) == Placement::Outside)
        return {RemovalBelow::Outside, {}};
    if (::unlinkat(parentFd.get(), name.constData(), AT_REMOVEDIR) != 0)
        return {RemovalBelow::Failed, fromErrno(errno, ErrnoContext::RemoveDirectory)};
    return {RemovalBelow::Done, {}};
}

bool isDirectory(const QString& path)
{
    return statKind(encodeName(path), EntryKind::Directory);
}

bool isRegularFile(const QString& path)
{
    return statKind(encodeName(path), EntryKind::File);
}

} // namespace platform
