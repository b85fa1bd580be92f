#include "launch/dosboxvariant.h"

#include "launch/engines.h"
#include "platform/paths.h"
#include "platform/programanswer.h"

#include "platform/profile.h"
#include "platform/regularfile.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>

namespace launch {

namespace {

// The probe: writes nothing for any of the three (Staging writes its primary
// conf on every start without --noprimaryconf; 0.74 and DOSBox-X ignore or
// warn of the option).
const QStringList ProbeArguments = {QStringLiteral("--noprimaryconf"),
                                    QStringLiteral("--version")};
constexpr int ProbeTimeoutMs = 2000;
constexpr qint64 ProbeMaxBytes = 4096;

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (platform::isAbsolutePath(xdg))
        return xdg;
    return platform::joinPath(qEnvironmentVariable("HOME"), QStringLiteral(".config"));
}

// Where a Flatpak keeps its configuration: its own config folder below ~/.var.
QString flatpakConfigHome(const QString& id)
{
    return platform::joinPath(qEnvironmentVariable("HOME"),
                              QStringLiteral(".var/app/") + id + QStringLiteral("/config"));
}

QString existing(const QString& path)
{
    return platform::isRegularFile(path) ? path : QString();
}

// A version as the three write theirs: digits and dots with at most a short
// suffix ("0.74-3"), ending where the next character is no part of one.
const QString VersionPattern = QStringLiteral(
    "([0-9]{1,4}(?:\\.[0-9]{1,4}){1,3}(?:-[0-9A-Za-z]{1,8})?)(?![0-9A-Za-z.-])");

#ifndef Q_OS_WIN
constexpr qint64 MaxCacheFile = 16 * 1024;
constexpr int MaxCacheEntries = 32; // a few DOSBoxes, each replaced now and then

// What the probe answered, per program file by its stamp: kept for the
// session and in dosboxes.txt beside the player's profile, so that a later
// session does not start a DOSBox again to ask it. One line each:
//   <the stamp in hex> <the choice that pins it (dosBoxChoice)> <version, or "-">
// The file is outside input: a line that is not so is passed over, and a
// version is kept only where it is one.
class IdentityCache {
public:
    static QString cacheFile()
    {
        return platform::joinPath(platform::splitPath(platform::userProfilePath()).dir,
                                  QStringLiteral("dosboxes.txt"));
    }

    explicit IdentityCache(const QString& file) : m_file(file)
    {
        const std::optional<QByteArray> bytes = platform::readRecordFile(m_file, MaxCacheFile);
        if (!bytes)
            return;
        for (const QByteArray& line : bytes->split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 3 || f[0].isEmpty() || m_entries.size() >= MaxCacheEntries)
                continue;
            const QByteArray stamp = QByteArray::fromHex(f[0]);
            const std::optional<DosBoxVariant> variant = pinnedDosBox(QString::fromLatin1(f[1]));
            const QString version = QString::fromLatin1(f[2]);
            if (stamp.toHex() != f[0] || !variant)
                continue;
            if (version == u'-')
                m_entries.insert(stamp, {*variant, {}});
            else if (dosBoxVersionOf(version) == version)
                m_entries.insert(stamp, {*variant, version});
        }
    }

    std::optional<DosBoxIdentity> find(const QByteArray& stamp) const
    {
        const auto found = m_entries.constFind(stamp);
        return found == m_entries.cend() ? std::nullopt : std::optional(*found);
    }

    void insert(const QByteArray& stamp, const DosBoxIdentity& identity)
    {
        if (!m_entries.contains(stamp) && m_entries.size() >= MaxCacheEntries)
            m_entries.erase(m_entries.begin()); // any one: it only saves a probe
        m_entries.insert(stamp, identity);
        save();
    }

    const QString& file() const { return m_file; }

private:
    // Whole or not at all; a file that cannot be written costs a probe in a
    // later session, nothing more.
    void save() const
    {
        QDir().mkpath(platform::splitPath(m_file).dir);
        QSaveFile out(m_file);
        if (!out.open(QIODevice::WriteOnly))
            return;
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
            out.write(it.key().toHex() + ' ' + dosBoxChoice(it->variant).toLatin1() + ' ' +
                      (it->version.isEmpty() ? QByteArray("-") : it->version.toLatin1()) + '\n');
        (void)out.commit();
    }

    QString m_file;
    QHash<QByteArray, DosBoxIdentity> m_entries;
};
#endif

} // namespace

DosBoxIdentity parseVersionAnswer(const QByteArray& answer)
{
    // Matched at a line's start; the version stops at the first character
    // that is no part of one ("0.74-3," "0.82.2 (f8c24)").
    static const QRegularExpression known(
        QStringLiteral("^(dosbox-staging, version|DOSBox-X version|DOSBox version) ") +
            VersionPattern,
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = known.match(QString::fromLatin1(answer));
    if (!match.hasMatch())
        return {};
    const QString what = match.captured(1);
    const DosBoxVariant variant = what.startsWith(u'd')      ? DosBoxVariant::Staging
                                  : what.contains(u'X')      ? DosBoxVariant::X
                                                             : DosBoxVariant::Classic;
    return {variant, match.captured(2)};
}

QString dosBoxVersionOf(const QString& text)
{
    // At the string's start, as after the name in an answer: "0.82.2",
    // "2026.08.02", "0.82.2 (f8c24)"; nothing for "0, 82, 2".
    static const QRegularExpression version(QStringLiteral("^") + VersionPattern);
    const QRegularExpressionMatch match = version.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

DosBoxIdentity identifyDosBox(const platform::ProgramLookup& program)
{
    const bool namedX =
        platform::splitPath(program.path).name.startsWith(QStringLiteral("dosbox-x"),
                                                          Qt::CaseInsensitive);
    const DosBoxIdentity byName{namedX ? DosBoxVariant::X : DosBoxVariant::Classic, {}};
    if (program.error)
        return byName;
#ifdef Q_OS_WIN
    const std::optional<platform::ProgramVersionInfo> info =
        platform::programVersionInfo(program.path);
    if (!info)
        return byName;
    DosBoxIdentity identity = byName;
    if (info->product.compare(QStringLiteral("DOSBox Staging"), Qt::CaseInsensitive) == 0)
        identity.variant = DosBoxVariant::Staging;
    else if (info->product.compare(QStringLiteral("DOSBox-X"), Qt::CaseInsensitive) == 0)
        identity.variant = DosBoxVariant::X;
    else if (info->product.compare(QStringLiteral("DOSBox"), Qt::CaseInsensitive) != 0)
        return byName; // another program's version says nothing of a DOSBox's
    identity.version = dosBoxVersionOf(info->productVersion);
    if (identity.version.isEmpty())
        identity.version = dosBoxVersionOf(info->fileVersion);
    return identity;
#else
    const std::optional<QByteArray> stamp = platform::programStamp(program);
    if (!stamp)
        return byName;
    static QMutex mutex;
    static std::optional<IdentityCache> known;
    {
        const QMutexLocker lock(&mutex);
        // Read once, and again only for another player's profile.
        if (const QString file = IdentityCache::cacheFile(); !known || known->file() != file)
            known.emplace(file);
        if (const std::optional<DosBoxIdentity> found = known->find(*stamp))
            return *found;
    }
    const std::optional<QByteArray> answer =
        platform::programAnswer(program, ProbeArguments, ProbeTimeoutMs, ProbeMaxBytes);
    DosBoxIdentity identity = answer ? parseVersionAnswer(*answer) : DosBoxIdentity{};
    // A DOSBox-X by its name that gave no answer of its own is still one.
    if (namedX && identity.version.isEmpty())
        identity = byName;
    const QMutexLocker lock(&mutex);
    known->insert(*stamp, identity);
    return identity;
#endif
}

QString dosBoxDisplayName(const DosBoxIdentity& identity)
{
    QString name;
    switch (identity.variant) {
    case DosBoxVariant::Classic:
        name = QStringLiteral("DOSBox");
        break;
    case DosBoxVariant::Staging:
        name = QStringLiteral("DOSBox Staging");
        break;
    case DosBoxVariant::X:
        name = QStringLiteral("DOSBox-X");
        break;
    }
    return identity.version.isEmpty() ? name : name + u' ' + identity.version;
}

QString dosBoxChoice(DosBoxVariant variant)
{
    switch (variant) {
    case DosBoxVariant::Classic:
        return QStringLiteral("dosbox-0.74");
    case DosBoxVariant::Staging:
        return QStringLiteral("dosbox-staging");
    case DosBoxVariant::X:
        return QStringLiteral("dosbox-x");
    }
    return {};
}

std::optional<DosBoxVariant> pinnedDosBox(const QString& choice)
{
    for (const DosBoxVariant variant :
         {DosBoxVariant::Classic, DosBoxVariant::Staging, DosBoxVariant::X}) {
        if (choice.compare(dosBoxChoice(variant), Qt::CaseInsensitive) == 0)
            return variant;
    }
    return std::nullopt;
}

QString playerDosBoxConf(const DosBoxIdentity& identity, const QString& flatpakId)
{
#ifdef Q_OS_WIN
    const QString home = qEnvironmentVariable("LOCALAPPDATA");
    if (!platform::isAbsolutePath(home))
        return {};
    const QString staging = platform::joinPath(home, QStringLiteral("DOSBox"));
    const QString x = platform::joinPath(home, QStringLiteral("DOSBox-X"));
#else
    const QString home = flatpakId.isEmpty() ? configHome() : flatpakConfigHome(flatpakId);
    const QString staging = platform::joinPath(home, QStringLiteral("dosbox"));
    const QString x = platform::joinPath(home, QStringLiteral("dosbox-x"));
#endif
    switch (identity.variant) {
    case DosBoxVariant::Classic:
        return {};
    case DosBoxVariant::Staging:
        return existing(platform::joinPath(staging, QStringLiteral("dosbox-staging.conf")));
    case DosBoxVariant::X: {
        // In DOSBox-X's own order: the plain name first, then its version's.
        const QString plain = existing(platform::joinPath(x, QStringLiteral("dosbox-x.conf")));
        if (!plain.isEmpty() || identity.version.isEmpty())
            return plain;
        return existing(platform::joinPath(
            x, QStringLiteral("dosbox-x-") + identity.version + QStringLiteral(".conf")));
    }
    }
    return {};
}

QStringList dosboxArguments(const DosBoxCall& call)
{
    QStringList args;
    if (!call.flatpakId.isEmpty()) {
        // Its sandbox sees only what is granted: the private folder, where C:
        // may lead through a link, and the game directory, which the DOS
        // program writes (its settings and saves).
        args << QStringLiteral("run") << QStringLiteral("--filesystem=") + flatpakPath(call.folder)
             << QStringLiteral("--filesystem=") + flatpakPath(call.grantedGameDir)
             << call.flatpakId;
    }
    const bool classic = call.variant == DosBoxVariant::Classic;
    const bool staging = call.variant == DosBoxVariant::Staging;
#ifdef Q_OS_WIN
    // No console window beside the game's; DOSBox writes what it would have
    // shown there to stdout.txt and stderr.txt in its working directory,
    // the start folder. DOSBox-X opens none.
    if (call.variant != DosBoxVariant::X)
        args << QStringLiteral("-noconsole");
#endif
    const QString localConf = platform::joinPath(call.folder, LocalConfName);
    const QString conf = staging ? QStringLiteral("--conf") : QStringLiteral("-conf");
    if (classic) {
        // Given -conf, DOSBox reads only what it is told: the configuration it
        // would have read on its own first, then ours on top.
        if (call.localConf)
            args << conf << localConf;
        else
            args << QStringLiteral("-userconf");
    } else if (staging) {
        // Only the confs named: it would read its primary conf and the start
        // folder's on its own, and run the [autoexec] of each.
        args << QStringLiteral("--noprimaryconf") << QStringLiteral("--nolocalconf");
        if (!call.playerConf.isEmpty())
            args << conf << call.playerConf;
        if (call.localConf)
            args << conf << localConf;
    } else {
        // It reads only what -conf names: as 0.74, the game directory's
        // instead of the player's.
        args << QStringLiteral("-nopromptfolder");
        if (call.localConf)
            args << conf << localConf;
        else if (!call.playerConf.isEmpty())
            args << conf << call.playerConf;
    }
    if (call.network)
        args << conf << platform::joinPath(call.folder, NetworkConfName);
    QStringList commands = {
        // The player's own [autoexec] may have used C: and D: by now (0.74
        // and DOSBox-X run it first).
        QStringLiteral("mount -u c"),
        QStringLiteral("mount -u d"),
        QStringLiteral("mount c ") + (call.gameDir.isEmpty()
                                          ? platform::joinPath(call.folder, GameLinkName)
                                          : call.gameDir),
        QStringLiteral("mount d ") + platform::joinPath(call.folder, MapFolderName),
        QStringLiteral("c:"),
    };
    if (!call.ipxnet.isEmpty()) {
        // The same command for all three, by its full path on Z: (a program
        // of that name in the game directory is not run instead); DOSBox-X
        // keeps its programs in Z:\SYSTEM.
        QString ipxnet = call.ipxnet;
        const QString rootPath = QStringLiteral("Z:\\IPXNET.COM ");
        if (call.variant == DosBoxVariant::X && ipxnet.startsWith(rootPath, Qt::CaseInsensitive))
            ipxnet = QStringLiteral("Z:\\SYSTEM\\IPXNET.COM ") + ipxnet.mid(rootPath.size());
        commands << ipxnet;
    }
    commands << call.program + QStringLiteral(" -map D:\\") + call.mapName;
    // Staging quits by --exit alone: it would refuse an "exit" that comes
    // within 1.5 s of its start (a DOS program that fails at once).
    if (!staging)
        commands << QStringLiteral("exit");
    for (const QString& command : commands)
        args << QStringLiteral("-c") << command;
    if (staging)
        args << QStringLiteral("--exit");
    else if (!classic)
        args << QStringLiteral("-exit");
    return args;
}

} // namespace launch
