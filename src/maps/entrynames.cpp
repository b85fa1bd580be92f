#include "maps/entrynames.h"

#include "maps/archive.h"
#include "maps/maptext.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

// Which names inside an archive are shown, written and taken for a map or its
// text, and how a name's bytes become text.
namespace maps {

using detail::hidesText;

namespace {

bool endsWithNoCase(QByteArrayView name, QByteArrayView suffix)
{
    if (name.size() <= suffix.size())
        return false;
    const QByteArrayView tail = name.last(suffix.size());
    for (qsizetype i = 0; i < suffix.size(); ++i)
        if ((tail[i] | 0x20) != suffix[i])
            return false;
    return true;
}

// CP437's bytes 0x80-0xFF by the characters they show.
const QHash<char16_t, char>& cp437Bytes()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> made;
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = char(b);
            made.insert(decodeCp437(QByteArrayView(&byte, 1)).at(0).unicode(), byte);
        }
        return made;
    }();
    return table;
}

bool isDeviceName(const QString& component)
{
    // The name before its first dot counts: CON.MAP is the console too.
    const QString stem = component.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QSet<QString> devices = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                          QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                          QStringLiteral("CLOCK$"), QStringLiteral("CONIN$"),
                                          QStringLiteral("CONOUT$")};
    if (devices.contains(stem))
        return true;
    // Windows counts the superscript digits ¹ ² ³ as port numbers too.
    return stem.size() == 4 &&
           (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
           ((stem.at(3) >= QLatin1Char('0') && stem.at(3) <= QLatin1Char('9')) ||
            QStringView(u"\u00b9\u00b2\u00b3").contains(stem.at(3)));
}

// A character no name of ours holds: one that hides text, or one Windows
// refuses (':' also ends a drive letter).
bool refusedInName(QChar c)
{
    return hidesText(c) || QStringView(u"<>:\"|?*").contains(c);
}

} // namespace

namespace detail {

QString mendUtf8(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    bool high = false;
    for (const QChar c : name) {
        if (c.unicode() < 0x80) {
            bytes.append(char(c.unicode()));
            continue;
        }
        const auto found = cp437Bytes().constFind(c.unicode());
        if (found == cp437Bytes().cend())
            return name; // not from CP437: a marked name, right as it is
        bytes.append(*found);
        high = true;
    }
    if (!high)
        return name;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    return utf8.hasError() ? name : decoded;
}

EntryKind kindOf(const QString& name)
{
    if (name.endsWith(QLatin1String(".map"), Qt::CaseInsensitive))
        return EntryKind::Map;
    if (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return EntryKind::Text;
    return EntryKind::Other;
}

bool hidesText(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || c.category() == QChar::Other_Format;
}

} // namespace detail

bool isArchiveName(QByteArrayView name)
{
    return endsWithNoCase(name, ".zip") || endsWithNoCase(name, ".7z") ||
           endsWithNoCase(name, ".rar");
}

std::optional<QStringList> plainEntryPath(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return std::nullopt;
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        // Windows drops a closing dot or blank, so that "twin.map." is
        // "twin.map" there: refused everywhere, for one archive to unpack alike.
        if (part == QLatin1String("..") || part.endsWith(u'.') || part.endsWith(u' ') ||
            isDeviceName(part))
            return std::nullopt;
        if (std::any_of(part.begin(), part.end(), refusedInName))
            return std::nullopt;
        parts.append(part);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts;
}

const ArchiveEntry* textEntryFor(const ArchiveContents& contents, const ArchiveEntry& map)
{
    const QString base = map.name.section(u'/', -1).section(QLatin1Char('.'), 0, -2);
    const ArchiveEntry* only = nullptr;
    int texts = 0;
    for (const ArchiveEntry& entry : contents.entries) {
        if (entry.kind != EntryKind::Text || !entry.usable)
            continue;
        ++texts;
        only = &entry;
        const QString name = entry.name.section(u'/', -1);
        if (name.section(QLatin1Char('.'), 0, -2).compare(base, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return texts == 1 ? only : nullptr;
}

} // namespace maps
