/*
 * Extracts game folders from the records of Steam, Heroic and desktop entries. For Steam the work
 * goes in two steps: the root yields libraries, and each library yields the folders its app
 * manifests name. Paths that a record gives in full pass through storePath(), while Steam's
 * install names are joined below the library. Nothing here checks that a resulting folder exists,
 * so callers must treat the results as candidates.
 */
#include "install/stores.h"

#include "install/vdf.h"
#include "platform/paths.h"
#include "platform/regularfile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace install {

namespace {

// A path as a store wrote it, in the system's form; empty unless absolute.
QString storePath(const QString& written)
{
    // Cleaning turns "/games/x/../duke" into "/games/duke". A relative path is refused because it
    // would otherwise depend on the working directory.
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(written.trimmed()));
    return platform::isAbsolutePath(native) ? platform::cleanDirPath(native) : QString();
}

QString steamapps(const QString& library)
{
    return platform::joinPath(library, QStringLiteral("steamapps"));
}

} // namespace

QByteArray readSmallFile(const QString& path, qint64 limit)
{
    return platform::readRecordFile(path, limit).value_or(QByteArray());
}

QStringList steamLibraries(const QString& steamRoot)
{
    // The root comes first and stays in the list even when its library file is missing or
    // malformed.
    QStringList libraries{steamRoot};
    const auto vdf =
        readVdfFile(platform::joinPath(steamapps(steamRoot), QStringLiteral("libraryfolders.vdf")));
    const VdfNode* top = vdf ? vdf->child(QStringLiteral("libraryfolders")) : nullptr;
    if (!top || !top->isBlock)
        return libraries;
    for (const VdfNode& entry : top->children) {
        bool numbered = false;
        // Only the success flag matters: the number itself is not used.
        entry.key.toUInt(&numbered);
        if (!numbered)
            continue; // "contentstatsid", "TimeNextStatsReport", ...
        // Now a block with "path"; before 2021 the path itself.
        const QString path =
            storePath(entry.isBlock ? entry.valueOf(QStringLiteral("path")) : entry.value);
        // The comparison is by text and removes the root when the file lists it again. Another
        // spelling of the same folder would stay.
        if (!path.isEmpty() && !libraries.contains(path))
            libraries.append(path);
    }
    return libraries;
}

QStringList steamGameFolders(const QString& library)
{
    QStringList folders;
    for (const SteamApp& app : SteamApps) {
        const auto acf = readVdfFile(platform::joinPath(
            steamapps(library), QStringLiteral("appmanifest_%1.acf").arg(QLatin1String(app.id))));
        const VdfNode* state = acf ? acf->child(QStringLiteral("AppState")) : nullptr;
        const QString installDir = state ? state->valueOf(QStringLiteral("installdir")) : QString();
        // The name comes from the manifest, and one like "../../x" would lead out of common once
        // joined.
        if (!platform::isBareName(installDir))
            continue; // a folder of its own below common, nothing else
        QString folder = platform::joinPath(
            platform::joinPath(steamapps(library), QStringLiteral("common")), installDir);
        // For app 225140 with installdir "Duke" the result ends in common/Duke/gameroot; an empty
        // subFolder adds nothing.
        if (*app.subFolder)
            folder = platform::joinPath(folder, QString::fromLatin1(app.subFolder));
        folders.append(folder);
    }
    return folders;
}

QString heroicInstallPath(const QByteArray& json)
{
    // Malformed JSON gives a null document, which becomes an empty array below, so the loop finds
    // nothing.
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // {"installed": [...]}; older versions wrote the list alone.
    const QJsonArray entries =
        doc.isArray() ? doc.array() : doc.object().value(QStringLiteral("installed")).toArray();
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        // The first entry with this id decides, even if its path turns out unusable and the result
        // is empty.
        if (entry.value(QStringLiteral("appName")).toString() == GogProductId)
            return storePath(entry.value(QStringLiteral("install_path")).toString());
    }
    return {};
}

QString desktopEntryPath(const QByteArray& entry)
{
    bool inGroup = false;
    for (QByteArray line : entry.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            // Any other group header switches reading off again, so a Path= in a later action
            // group is not taken.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup || !line.startsWith("Path"))
            continue;
        const QByteArray rest = line.mid(4).trimmed();
        // Blanks before the equals sign were trimmed above, so "Path = /x" is accepted.
        if (!rest.startsWith('='))
            continue; // Path[de]=, PathX=
        const QString raw = QString::fromUtf8(rest.mid(1).trimmed());
        QString value; // the escapes of the desktop entry format
        for (qsizetype i = 0; i < raw.size(); ++i) {
            QChar c = raw[i];
            // A backslash takes the next character with it, so "Duke\sNukem" becomes "Duke Nukem"
            // and a doubled backslash becomes one. A lone backslash at the end is kept.
            if (c == u'\\' && i + 1 < raw.size()) {
                const QChar e = raw[++i];
                c = e == u's'   ? u' '
                    : e == u'n' ? u'\n'
                    : e == u't' ? u'\t'
                    : e == u'r' ? u'\r'
                                : e;
            }
            value += c;
        }
        return storePath(value);
    }
    return {};
}

} // namespace install
