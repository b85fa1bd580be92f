/*
 * Turns a Manifest into compact JSON and back, and computes the size and SHA-256 that it carries.
 * Writing checks nothing. Reading goes from the cheap tests to the deep ones: length, JSON, format
 * and version, then the plain fields, the map's facts and each served file. One Reader lives
 * through a readManifest call and keeps the first error it meets. The helpers that refuse return a
 * text, or nothing on acceptance, so the caller gets either a whole Manifest or one text.
 */
#include "transfer/manifest.h"

#include "maps/archive.h"
#include "transfer/texts.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace transfer {

namespace {

const QString Format = QStringLiteral("marvolt-map-manifest");

// Companion leaves the switch for the return below it, so each role yields a name. readManifest
// compares with the same three spellings; both places must change together.
QString roleName(FileRole role)
{
    switch (role) {
    case FileRole::Map:
        return QStringLiteral("map");
    case FileRole::Archive:
        return QStringLiteral("archive");
    case FileRole::Companion:
        break;
    }
    return QStringLiteral("companion");
}

QJsonObject factsObject(const FileFacts& facts)
{
    return {{QStringLiteral("name"), facts.name},
            {QStringLiteral("size"), double(facts.size)},
            {QStringLiteral("sha256"), QString::fromLatin1(facts.sha256.toHex())}};
}

bool hasSuffix(const QString& name, QLatin1StringView suffix)
{
    return name.endsWith(suffix, Qt::CaseInsensitive);
}

// What runs when it is opened or started, on either system.
bool executableName(const QString& name)
{
    // Only the end of the name counts, in any letter case: "run.SH" matches, "run.sh.map" does
    // not.
    static const QLatin1StringView suffixes[] = {
        QLatin1StringView(".exe"), QLatin1StringView(".com"),     QLatin1StringView(".bat"),
        QLatin1StringView(".cmd"), QLatin1StringView(".sh"),      QLatin1StringView(".ps1"),
        QLatin1StringView(".scr"), QLatin1StringView(".pif"),     QLatin1StringView(".msi"),
        QLatin1StringView(".dll"), QLatin1StringView(".vbs"),     QLatin1StringView(".js"),
        QLatin1StringView(".jar"), QLatin1StringView(".lnk"),     QLatin1StringView(".desktop"),
        QLatin1StringView(".so"),  QLatin1StringView(".appimage")};
    for (const QLatin1StringView suffix : suffixes)
        if (hasSuffix(name, suffix))
            return true;
    return false;
}

// The reader's walk through the JSON: each field read once, of its type, and
// every key that is not read makes the object refused.
class Reader {
public:
    std::optional<QString> error;

    // Finds keys that are too many, not those that are missing: a missing one is refused when its
    // field is read. The sender chooses the key's length, so only 40 characters of it go into the
    // message.
    bool onlyKeys(const QJsonObject& object, std::initializer_list<QLatin1StringView> keys)
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (const QLatin1StringView key : keys)
                known = known || it.key() == key;
            if (!known)
                return fail(text::ManifestExtra.arg(it.key().left(40)));
        }
        return true;
    }
    std::optional<QString> string(const QJsonObject& object, QLatin1StringView key, int maxLength)
    {
        // A missing key gives an undefined value, which is no string, so absent, wrongly typed,
        // empty and overlong fields all end in the same error.
        const QJsonValue v = object.value(key);
        if (!v.isString() || v.toString().isEmpty() || v.toString().size() > maxLength) {
            fail(text::ManifestField.arg(key));
            return std::nullopt;
        }
        return v.toString();
    }
    std::optional<qint64> size(const QJsonObject& object)
    {
        const QJsonValue v = object.value(QLatin1StringView("size"));
        const double d = v.toDouble(-1);
        // 9e15 lies just below 2^53 (9007199254740992), so a whole number let through is exact as
        // a double and the cast loses nothing. 1.5 fails the floor test, a string fails
        // isDouble().
        if (!v.isDouble() || d < 0 || d > 9e15 || std::floor(d) != d) {
            fail(text::ManifestField.arg(QLatin1StringView("size")));
            return std::nullopt;
        }
        return qint64(d);
    }
    // Reads the map's object or, with withRole, one entry of "files". The role key is merely
    // allowed here; readManifest judges its value. An empty result means that error is set, which
    // readManifest relies on when it dereferences it.
    std::optional<FileFacts> facts(const QJsonValue& value, bool withRole)
    {
        const QJsonObject object = value.toObject();
        if (!value.isObject())
            return failed(text::ManifestField.arg(withRole ? QLatin1StringView("files")
                                                           : QLatin1StringView("map")));
        if (withRole ? !onlyKeys(object, {QLatin1StringView("name"), QLatin1StringView("size"),
                                          QLatin1StringView("sha256"), QLatin1StringView("role")})
                     : !onlyKeys(object, {QLatin1StringView("name"), QLatin1StringView("size"),
                                          QLatin1StringView("sha256")}))
            return std::nullopt;
        const auto name = string(object, QLatin1StringView("name"), MaxFileNameLength);
        if (!name)
            return std::nullopt;
        const auto bytes = size(object);
        if (!bytes)
            return std::nullopt;
        const auto hex = string(object, QLatin1StringView("sha256"), 64);
        const QByteArray sha = hex ? QByteArray::fromHex(hex->toLatin1()) : QByteArray();
        // fromHex() skips characters that are no hex digits and takes capitals, so the bytes are
        // written back and compared: "AB" returns as "ab" and is refused. A hash thus has one
        // accepted spelling.
        if (!hex || hex->size() != 64 || sha.size() != 32 ||
            QString::fromLatin1(sha.toHex()) != *hex)
            return failed(text::ManifestField.arg(QLatin1StringView("sha256")));
        return FileFacts{*name, *bytes, sha};
    }
    std::optional<FileFacts> failed(const QString& message)
    {
        fail(message);
        return std::nullopt;
    }
    bool fail(const QString& message)
    {
        // The first error stays: readManifest reads several fields before it looks, and a later
        // failure must not replace the earlier one.
        if (!error)
            error = message;
        return false;
    }
};

std::optional<QString> sizeRefused(const FileFacts& facts)
{
    if (facts.size > maps::MaxArchiveEntryBytes)
        return text::FileTooLarge.arg(facts.name).arg(facts.size).arg(maps::MaxArchiveEntryBytes);
    return std::nullopt;
}

} // namespace

qint64 Manifest::totalBytes() const
{
    qint64 total = 0;
    for (const ServedFile& file : files)
        total += file.facts.size;
    return total;
}

const ServedFile& Manifest::mapHolder() const
{
    // Takes the first file that is no companion. `files` must not be empty, as the fallback is
    // front(); readManifest calls this only after counting exactly one holder.
    for (const ServedFile& file : files)
        if (file.role != FileRole::Companion)
            return file;
    return files.front(); // the reader lets no such manifest through
}

QByteArray writeManifest(const Manifest& manifest)
{
    QJsonArray files;
    // The order is kept, because a joiner asks for a file by its index in this array.
    for (const ServedFile& file : manifest.files) {
        QJsonObject object = factsObject(file.facts);
        object.insert(QStringLiteral("role"), roleName(file.role));
        files.append(object);
    }
    const QJsonObject root{
        {QStringLiteral("format"), Format},
        {QStringLiteral("version"), ManifestVersion},
        {QStringLiteral("engine"), manifest.engine},
        {QStringLiteral("edition"), QStringLiteral("%1").arg(manifest.edition, 8, 16, QChar(u'0'))},
        {QStringLiteral("map"), factsObject(manifest.map)},
        {QStringLiteral("files"), files}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<QString> refusedFileName(const QString& name, FileRole role)
{
    const std::optional<QStringList> parts = maps::plainEntryPath(name);
    // The name must come back from plainEntryPath as a single part and unchanged, so no other
    // spelling than the one checked is ever used. A leading dot is refused too, which keeps a bare
    // ".map" from passing as a map.
    if (!parts || parts->size() != 1 || parts->front() != name || name.startsWith(u'.'))
        return text::NotPlainName.arg(name.left(MaxFileNameLength));
    // GRP files and executables are refused before the role is looked at, so no role lets them
    // through.
    if (hasSuffix(name, QLatin1StringView(".grp")))
        return text::GrpFile.arg(name);
    if (executableName(name))
        return text::Executable.arg(name);
    const bool archive = maps::isArchiveName(name.toUtf8());
    switch (role) {
    case FileRole::Map:
        if (!hasSuffix(name, QLatin1StringView(".map")))
            return text::NotAMapName.arg(name);
        break;
    case FileRole::Archive:
        if (!archive)
            return text::NotAnArchiveName.arg(name);
        break;
    case FileRole::Companion:
        if (hasSuffix(name, QLatin1StringView(".con")) ||
            hasSuffix(name, QLatin1StringView(".def")))
            return text::ConOutside.arg(name);
        break;
    }
    return std::nullopt;
}

std::optional<QString> refusedMapName(const QString& name, bool inArchive)
{
    if (!inArchive)
        return refusedFileName(name, FileRole::Map);
    // Inside its archive the map may lie in a folder: each step a plain name.
    const std::optional<QStringList> parts = maps::plainEntryPath(name);
    // The parts joined again must equal the name, so a path whose spelling plainEntryPath changed
    // is refused. The loop below then tests folders as well as the file: "a/.b/c.map" does not
    // pass.
    if (!parts || parts->join(u'/') != name)
        return text::NotPlainName.arg(name.left(MaxFileNameLength));
    for (const QString& part : *parts)
        if (part.startsWith(u'.'))
            return text::NotPlainName.arg(name.left(MaxFileNameLength));
    if (!hasSuffix(name, QLatin1StringView(".map")))
        return text::NotAMapName.arg(name);
    return std::nullopt;
}

std::optional<QString> refusedContent(const QString& name, QByteArrayView head)
{
    // The ELF literal is split because \x takes every hex digit after it, and E is one.
    // "KenSilverman" is the longest mark with 12 bytes, the value of ContentHeadBytes; a longer
    // mark needs a larger constant. A head shorter than a mark does not match it.
    if (head.startsWith("MZ") ||
        head.startsWith("\x7f"
                        "ELF") ||
        head.startsWith("#!") || head.startsWith("KenSilverman"))
        return text::ExecutableContent.arg(name);
    return std::nullopt;
}

std::variant<Manifest, QString> readManifest(const QByteArray& bytes)
{
    // Comes before the parser, so its work is bounded by 64 KiB; exactly that many bytes still
    // pass.
    if (bytes.size() > MaxManifestBytes)
        return text::ManifestTooLarge.arg(MaxManifestBytes / 1024);
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    const QJsonObject root = document.object();
    if (parsed.error != QJsonParseError::NoError || !document.isObject() ||
        root.value(QLatin1StringView("format")).toString() != Format)
        return text::ManifestNotOurs;
    const QJsonValue version = root.value(QLatin1StringView("version"));
    // Judged before the keys, so a manifest of another version is reported as such and not as one
    // with an unknown key.
    if (!version.isDouble() || version.toDouble() != ManifestVersion)
        return text::ManifestVersion
            .arg(version.isDouble() ? QString::number(version.toDouble()) : QStringLiteral("?"))
            .arg(ManifestVersion);

    Reader reader;
    Manifest manifest;
    // The result is not looked at here: errors of the plain fields gather in the reader, and the
    // test after the edition returns the first.
    reader.onlyKeys(root, {QLatin1StringView("format"), QLatin1StringView("version"),
                           QLatin1StringView("engine"), QLatin1StringView("edition"),
                           QLatin1StringView("map"), QLatin1StringView("files")});
    const auto engine = reader.string(root, QLatin1StringView("engine"), MaxEngineLength);
    if (engine) {
        // isLower() and isDigit() also hold for other scripts, hence the limit at 127: "eduke32"
        // passes, while "é" or a capital does not.
        for (const QChar c : *engine)
            if (!(c.isLower() || c.isDigit() || c == u'-' || c == u'_') || c.unicode() > 127)
                reader.fail(text::ManifestField.arg(QLatin1StringView("engine")));
        manifest.engine = *engine;
    }
    const auto edition = reader.string(root, QLatin1StringView("edition"), 8);
    bool hex = false;
    if (edition)
        manifest.edition = edition->toUInt(&hex, 16);
    // toUInt() would also take "1a2b" and "00001A2B"; the length test refuses the first and the
    // lower-case test the second.
    if (edition && (!hex || edition->size() != 8 || edition->toLower() != *edition))
        reader.fail(text::ManifestField.arg(QLatin1StringView("edition")));
    if (reader.error)
        return *reader.error;

    const auto map = reader.facts(root.value(QLatin1StringView("map")), false);
    if (!map)
        return *reader.error;
    manifest.map = *map;
    if (auto refused = sizeRefused(*map))
        return *refused;

    const QJsonValue filesValue = root.value(QLatin1StringView("files"));
    if (!filesValue.isArray())
        return text::ManifestField.arg(QLatin1StringView("files"));
    const QJsonArray files = filesValue.toArray();
    if (files.isEmpty() || files.size() > MaxManifestFiles)
        return text::ManifestFileCount.arg(files.size()).arg(MaxManifestFiles);
    QSet<QString> names;
    int holders = 0;
    qint64 total = 0;
    for (const QJsonValue& value : files) {
        const auto facts = reader.facts(value, true);
        if (!facts)
            return *reader.error;
        // A role that is missing or no string reads as an empty string and ends in the last branch
        // below, as an unknown role does.
        const QString role = value.toObject().value(QLatin1StringView("role")).toString();
        ServedFile file{*facts, FileRole::Companion};
        if (role == QLatin1StringView("map"))
            file.role = FileRole::Map;
        else if (role == QLatin1StringView("archive"))
            file.role = FileRole::Archive;
        else if (role != QLatin1StringView("companion"))
            return text::ManifestField.arg(QLatin1StringView("role"));
        if (auto refused = refusedFileName(facts->name, file.role))
            return *refused;
        if (auto refused = sizeRefused(*facts))
            return *refused;
        // One name in any letter case is one file on Windows and in DOS.
        if (names.contains(facts->name.toCaseFolded()))
            return text::ManifestTwice.arg(facts->name);
        names.insert(facts->name.toCaseFolded());
        // Cannot overflow: 32 files of at most 9e15 bytes give under 2.9e17, and qint64 reaches
        // about 9.2e18.
        total += facts->size;
        // A loose map is the served file itself, so name, size and hash must agree with the map's
        // own entry. For an archive they describe two different things and are not compared.
        if (file.role == FileRole::Map && file.facts != *map)
            return text::ManifestNoMap.arg(map->name);
        // Adds 1 for a map or an archive: a map with companions gives 1, a map beside an archive
        // 2, companions alone 0. Only 1 is accepted.
        holders += file.role != FileRole::Companion;
        manifest.files.push_back(std::move(file));
    }
    if (holders != 1)
        return text::ManifestNoMap.arg(map->name);
    // Has to wait for the holder count, since the holder's role decides whether the map's name may
    // contain folders.
    if (auto refused = refusedMapName(map->name, manifest.mapHolder().role == FileRole::Archive))
        return *refused;
    if (total > maps::MaxArchiveTotalBytes)
        return text::TotalTooLarge.arg(total).arg(maps::MaxArchiveTotalBytes);
    return manifest;
}

std::optional<FileFacts> factsOf(QFile& file, const QString& name)
{
    // Rewinds, so a file that was already read in part is still hashed whole. The position is not
    // restored afterwards.
    if (!file.seek(0))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 size = 0;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        // Size and hash come from the same bytes read, not from a size asked for beforehand. The
        // cap is tested after each block, so reading stops at most 1 MiB beyond it.
        hash.addData(QByteArrayView(buffer.constData(), n));
        size += n;
        if (size > maps::MaxArchiveEntryBytes)
            return std::nullopt; // no joiner would take it
    }
    return FileFacts{name, size, hash.result()};
}

// Unlike the overload for an open file, this one applies no cap and has no failure to report.
FileFacts factsOf(const QByteArray& bytes, const QString& name)
{
    return {name, bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

} // namespace transfer
