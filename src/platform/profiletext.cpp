#include "platform/profiletext.h"

#include "platform/paths.h"
#include "platform/profile.h"

#include <limits>
#include <vector>

namespace platform {
namespace {

// Windows-1252 by hand: Qt 6's QStringConverter offers no Windows-1252 without
// ICU. 0x00-0x7F and 0xA0-0xFF are the same code points; this table gives
// 0x80-0x9F. The five bytes Windows leaves undefined map to the C1 controls of
// the same number, so every byte survives a round trip.
constexpr char16_t kHighHalf[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
};

char encodeChar(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kHighHalf[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

// Calls `read(buffer, size)` with a buffer of `bufferSize` characters, or with
// ever larger ones until the value fits when bufferSize is 0.
template <typename Read>
ProfileText readWith(Read read, std::uint32_t bufferSize,
                     QString (*decode)(const QByteArray&) = fromWindows1252)
{
    std::uint32_t size = bufferSize ? bufferSize : 256;
    std::vector<char> buffer;
    std::uint32_t count = 0;
    for (;;) {
        buffer.assign(size, ' ');
        count = std::min(read(buffer.data(), size), size - 1);
        if (bufferSize || count < size - 1 || size > std::numeric_limits<std::uint32_t>::max() / 2)
            break;
        size *= 2;
    }
    QByteArray bytes(buffer.data(), count);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return {decode(bytes), count};
}

} // namespace

QString profileWriteErrorText(ProfileWriteError error)
{
    using E = ProfileWriteError;
    switch (error) {
    case E::TooLarge:
        return QStringLiteral("Die Datei ist größer als 16 MB und damit keine Einstellungsdatei; "
                              "sie bleibt unverändert.");
    case E::LinkOutside:
        return QStringLiteral("Die Datei ist ein Verweis auf eine Datei außerhalb des "
                              "Spielverzeichnisses; dorthin wird nicht geschrieben.");
    case E::ForeignLink:
        return QStringLiteral("Die Datei ist ein Verweis, den ein anderer Benutzer angelegt hat; "
                              "durch ihn wird nicht geschrieben, die Datei bleibt unverändert.");
    case E::DanglingLink:
        return QStringLiteral("Die Datei ist ein Verweis auf eine Datei, die es nicht gibt; "
                              "über ihn wird keine Datei angelegt.");
    case E::NoPermission:
        return QStringLiteral("Die Datei oder ihr Verzeichnis ist schreibgeschützt.");
    case E::NoDirectory:
        return QStringLiteral("Das Verzeichnis besteht nicht.");
    case E::DiskFull:
        return QStringLiteral("Der Datenträger ist voll.");
    case E::BadInput:
        return QStringLiteral("Der Wert kann in dieser Datei nicht stehen.");
    case E::None:
    case E::Failed:
        break;
    }
    return QStringLiteral("Die Datei kann nicht geschrieben werden.");
}

QByteArray toWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // one character outside the code page, one '?'
        out.append(encodeChar(c.unicode()));
    }
    return out;
}

QString fromWindows1252(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        d[i] = QChar(b >= 0x80 && b < 0xA0 ? kHighHalf[b - 0x80] : char16_t(b));
    }
    return out;
}

ProfileText readProfile(const QString& section, const QString& key, const QString& defaultText,
                        std::uint32_t bufferSize)
{
    const QByteArray s = toWindows1252(section), k = toWindows1252(key),
                     d = toWindows1252(defaultText);
    return readWith(
        [&](char* buffer, std::uint32_t size) {
            return GetProfileStringA(s.constData(), k.constData(), d.constData(), buffer, size);
        },
        bufferSize);
}

ProfileText readProfilePath(const QString& section, const QString& key, std::uint32_t bufferSize)
{
    const QByteArray s = toWindows1252(section), k = toWindows1252(key);
    return readWith(
        [&](char* buffer, std::uint32_t size) {
            return GetProfileStringA(s.constData(), k.constData(), "", buffer, size);
        },
        bufferSize, decodeName);
}

bool writeProfilePath(const QString& section, const QString& key, const QString& path)
{
    return WriteProfileStringA(toWindows1252(section).constData(), toWindows1252(key).constData(),
                               encodeName(path).constData());
}

std::optional<QString> readProfileAsWritten(const QString& section, const QString& key)
{
    const std::optional<std::string> value =
        profileValueAsWritten(toWindows1252(section).constData(), toWindows1252(key).constData());
    if (!value)
        return std::nullopt;
    QByteArray bytes = QByteArray::fromStdString(*value);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul); // as the other reads cut it
    return fromWindows1252(bytes);
}

bool writeProfile(const QString& section, const QString& key, const QString& value)
{
    return WriteProfileStringA(toWindows1252(section).constData(), toWindows1252(key).constData(),
                               toWindows1252(value).constData());
}

ProfileText readPrivateProfile(const QString& section, const QString& key,
                               const QString& defaultText, std::uint32_t bufferSize,
                               const QString& file)
{
    const QByteArray s = toWindows1252(section), k = toWindows1252(key),
                     d = toWindows1252(defaultText), f = encodeName(file);
    return readWith(
        [&](char* buffer, std::uint32_t size) {
            return GetPrivateProfileStringA(s.constData(), k.constData(), d.constData(), buffer,
                                            size, f.constData());
        },
        bufferSize);
}

bool writePrivateProfile(const QString& section, const QString& key, const QString& value,
                         const QString& file)
{
    return WritePrivateProfileStringA(
        toWindows1252(section).constData(), toWindows1252(key).constData(),
        toWindows1252(value).constData(), encodeName(file).constData());
}

} // namespace platform
