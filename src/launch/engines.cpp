#include "launch/engines.h"

#include "launch/texts.h"
#include "platform/namelist.h"
#include "platform/paths.h"
#include "platform/profiletext.h"
#include "settings/storedkeys.h"

#include <algorithm>

namespace launch {

namespace {

const QString DosBoxName = QStringLiteral("dosbox");
const QString FlatpakName = QStringLiteral("flatpak");

struct PortName {
    QString name;
    EngineKind kind;
};

// The ports in the order they are looked for.
const QList<PortName>& portNames()
{
    static const QList<PortName> ports = {
        {QStringLiteral("eduke32"), EngineKind::EDuke32},
        {QStringLiteral("netduke32"), EngineKind::NetDuke32},
        {QStringLiteral("raze"), EngineKind::Raze},
        {QStringLiteral("jfduke3d"), EngineKind::JFDuke3D},
    };
    return ports;
}

// Where program files carry no ".exe": a system that runs no Windows program.
bool bareProgramNames()
{
    return platform::programFileName(DosBoxName) == DosBoxName;
}

// On PATH, JFDuke3D is installed as "duke3d" on Linux too; on Windows that
// name is the game's own program.
QList<PortName> pathPortNames()
{
    QList<PortName> ports = portNames();
    if (bareProgramNames())
        ports.append({QStringLiteral("duke3d"), EngineKind::JFDuke3D});
    return ports;
}

// What a Windows program's version information says it is.
std::optional<EngineKind> kindOfProduct(const QString& product)
{
    static const QList<std::pair<QString, EngineKind>> products = {
        {QStringLiteral("JFDuke3D"), EngineKind::JFDuke3D},
        {QStringLiteral("NetDuke32"), EngineKind::NetDuke32},
        {QStringLiteral("EDuke32"), EngineKind::EDuke32},
        {QStringLiteral("Raze"), EngineKind::Raze},
        {QStringLiteral("DOSBox"), EngineKind::DosBox},
        {QStringLiteral("DOSBox Staging"), EngineKind::DosBox},
        {QStringLiteral("DOSBox-X"), EngineKind::DosBox},
    };
    for (const auto& [name, kind] : products) {
        if (product.compare(name, Qt::CaseInsensitive) == 0)
            return kind;
    }
    return std::nullopt;
}

Engine portEngine(const PortName& port, Origin origin, platform::ProgramLookup program)
{
    return {port.name, port.kind, origin, port.name, std::move(program)};
}

} // namespace

QString ownProgramName(bool network)
{
    return network ? QStringLiteral("commit.exe") : QStringLiteral("duke3d.exe");
}

QString dosProgramIn(const QString& gameDir, bool network,
                     std::optional<platform::PassedOver>* passedOver)
{
    const platform::ProgramLookup found =
        platform::findDosProgram(ownProgramName(network), gameDir);
    if (passedOver)
        *passedOver = found.passedOver;
    if (found.error)
        return {};
    return platform::splitPath(found.path).name.toUpper();
}

bool flatpakInstalled(const QString& id)
{
    const QString app = QStringLiteral("flatpak/app/") + id;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!platform::isAbsolutePath(dataHome))
        dataHome = platform::joinPath(qEnvironmentVariable("HOME"), QStringLiteral(".local/share"));
    return platform::isDirectory(platform::joinPath(dataHome, app)) ||
           platform::isDirectory(platform::joinPath(QStringLiteral("/var/lib"), app));
}

bool razeFlatpakInstalled()
{
    return flatpakInstalled(RazeFlatpakId);
}

QString flatpakPath(const QString& path)
{
    QString escaped;
    for (const QChar c : path) {
        if (c == u'\\' || c == u':')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

namespace {

// The automatic order among the DOSBoxes.
int dosBoxRank(DosBoxVariant variant)
{
    switch (variant) {
    case DosBoxVariant::Staging:
        return 0;
    case DosBoxVariant::X:
        return 1;
    case DosBoxVariant::Classic:
        return 2;
    }
    return 2;
}

const QList<std::pair<QString, DosBoxVariant>>& dosBoxFlatpaks()
{
    static const QList<std::pair<QString, DosBoxVariant>> flatpaks = {
        {StagingFlatpakId, DosBoxVariant::Staging},
        {DosBoxXFlatpakId, DosBoxVariant::X},
    };
    return flatpaks;
}

bool dosBoxFlatpakInstalled()
{
    return bareProgramNames() &&
           std::any_of(dosBoxFlatpaks().begin(), dosBoxFlatpaks().end(),
                       [](const auto& flatpak) { return flatpakInstalled(flatpak.first); }) &&
           !platform::findProgram(FlatpakName, {}, platform::Search::PathOnly).error;
}

} // namespace

QList<Engine> installedDosBoxes()
{
    QList<Engine> found;
    for (platform::ProgramLookup& program : platform::findDosBoxes()) {
        const DosBoxIdentity identity = identifyDosBox(program);
        const platform::ProgramLookup onPath = platform::findProgram(
            platform::splitPath(program.path).name, {}, platform::Search::PathOnly);
        const bool fromPath =
            !onPath.error &&
            onPath.path.compare(program.path, platform::pathCaseSensitivity()) == 0;
        found.append({dosBoxDisplayName(identity), EngineKind::DosBox,
                      fromPath ? Origin::Path : Origin::Installed, dosBoxChoice(identity.variant),
                      std::move(program), identity});
    }
    if (bareProgramNames()) {
        for (const auto& [id, variant] : dosBoxFlatpaks()) {
            if (!flatpakInstalled(id))
                continue;
            platform::ProgramLookup flatpak =
                platform::findProgram(FlatpakName, {}, platform::Search::PathOnly);
            if (flatpak.error)
                continue;
            const DosBoxIdentity identity{variant, {}};
            found.append({dosBoxDisplayName(identity), EngineKind::DosBox, Origin::Flatpak,
                          dosBoxChoice(variant), std::move(flatpak), identity, id});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Engine& a, const Engine& b) {
        return dosBoxRank(a.dosBox.variant) < dosBoxRank(b.dosBox.variant);
    });
    return found;
}

EngineKind kindOfProgramFile(const QString& path)
{
    const QString name = platform::splitPath(path).name;
    for (const PortName& port : portNames()) {
        if (name.startsWith(port.name, Qt::CaseInsensitive))
            return port.kind;
    }
    if (name.startsWith(DosBoxName, Qt::CaseInsensitive))
        return EngineKind::DosBox;
    return kindOfProduct(platform::programProductName(path)).value_or(EngineKind::Own);
}

bool isKnownPortName(const QString& name)
{
    const QList<PortName> ports = pathPortNames();
    return std::any_of(ports.begin(), ports.end(), [&name](const PortName& port) {
        return name.compare(port.name, Qt::CaseInsensitive) == 0;
    });
}

QString storedChoice()
{
    // Read as the line holds it: the profile's reader drops the blanks at a
    // value's end, and a path without them leads to another file.
    const QString written =
        platform::readProfileAsWritten(QLatin1String(settings::Spielprogramm.section),
                                       QLatin1String(settings::Spielprogramm.key))
            .value_or(QLatin1String(settings::Spielprogramm.defaultText));
    const QString trimmed = written.trimmed();
    return platform::isAbsolutePath(trimmed) ? written : trimmed;
}

bool choiceLosesBlanks(const QString& path)
{
    return path.trimmed().size() != path.size();
}

bool storeChoice(const QString& value)
{
    return platform::writeProfile(QLatin1String(settings::Spielprogramm.section),
                                  QLatin1String(settings::Spielprogramm.key), value);
}

QList<Engine> availableEngines(const QString& gameDir, bool network,
                               QList<platform::PassedOver>* passedOver)
{
    QList<Engine> engines;
    const auto note = [passedOver](const std::optional<platform::PassedOver>& passed) {
        if (passed && passedOver)
            passedOver->append(*passed);
    };
    const bool haveGameDir = platform::isAbsolutePath(gameDir) && platform::isDirectory(gameDir);

    // The player's own program, which wins; on Windows it may be JFDuke3D,
    // which goes by the same name.
    const QString own = ownProgramName(network);
    for (const platform::Search search :
         {platform::Search::WorkingDirOnly, platform::Search::PathOnly}) {
        if (search == platform::Search::WorkingDirOnly && !haveGameDir)
            continue;
        platform::ProgramLookup found = platform::findProgram(own, gameDir, search);
        if (search == platform::Search::WorkingDirOnly)
            note(found.passedOver);
        if (found.error)
            continue;
        const EngineKind kind =
            kindOfProduct(platform::programProductName(found.path)).value_or(EngineKind::Own);
        const Origin origin =
            search == platform::Search::WorkingDirOnly ? Origin::GameDir : Origin::Path;
        engines.append({own,
                        kind == EngineKind::DosBox ? EngineKind::Own : kind,
                        origin,
                        {},
                        std::move(found)});
        break;
    }

    if (haveGameDir) {
        for (const PortName& port : portNames()) {
            platform::ProgramLookup found = platform::findProgram(
                platform::programFileName(port.name), gameDir, platform::Search::WorkingDirOnly);
            note(found.passedOver);
            if (!found.error)
                engines.append(portEngine(port, Origin::GameDir, std::move(found)));
        }
    }
    for (const PortName& port : pathPortNames()) {
        platform::ProgramLookup found = platform::findProgram(platform::programFileName(port.name),
                                                              {}, platform::Search::PathOnly);
        if (!found.error)
            engines.append(portEngine(port, Origin::Path, std::move(found)));
    }
    if (bareProgramNames() && razeFlatpakInstalled()) {
        platform::ProgramLookup flatpak =
            platform::findProgram(FlatpakName, {}, platform::Search::PathOnly);
        if (!flatpak.error)
            engines.append({QStringLiteral("raze"), EngineKind::Raze, Origin::Flatpak,
                            QStringLiteral("raze"), std::move(flatpak)});
    }

    std::optional<platform::PassedOver> dosPassed;
    const bool haveDosProgram =
        haveGameDir && !dosProgramIn(gameDir, network, &dosPassed).isEmpty();
    note(dosPassed);
    if (haveDosProgram) {
        platform::PassedOver conf{};
        if (!platform::readTrustedFile(gameDir, QStringLiteral("dosbox.conf"), 1024 * 1024,
                                       &conf) &&
            !conf.path.isEmpty())
            note(conf);
        const QList<Engine> installed = installedDosBoxes();
        if (!installed.isEmpty()) {
            engines.append(installed);
        } else {
            // The DOSBox that came with the game, in a folder of its own.
            const QString folder = platform::findEntryNoCase(gameDir, QStringLiteral("DOSBOX"),
                                                             platform::EntryKind::Directory);
            if (!folder.isEmpty()) {
                platform::ProgramLookup withGame = platform::findProgram(
                    platform::programFileName(DosBoxName), platform::joinPath(gameDir, folder),
                    platform::Search::WorkingDirOnly);
                note(withGame.passedOver);
                if (!withGame.error) {
                    const DosBoxIdentity identity = identifyDosBox(withGame);
                    engines.append({dosBoxDisplayName(identity), EngineKind::DosBox,
                                    Origin::WithGame, dosBoxChoice(identity.variant),
                                    std::move(withGame), identity});
                }
            }
        }
    }
    return engines;
}

bool StartableCheck::startsAnywhere()
{
    if (!m_anywhere) {
        // The player's own program and the ports, PATH read once for all.
        QStringList names{ownProgramName(false)};
        for (const PortName& port : pathPortNames())
            names.append(platform::programFileName(port.name));
        m_anywhere = !platform::findFirstOnPath(names).error ||
                     (bareProgramNames() && razeFlatpakInstalled() &&
                      !platform::findProgram(FlatpakName, {}, platform::Search::PathOnly).error);
    }
    return *m_anywhere;
}

bool StartableCheck::dosBoxInstalled()
{
    if (!m_dosBox)
        m_dosBox = !platform::findDosBoxes().isEmpty() || dosBoxFlatpakInstalled();
    return *m_dosBox;
}

namespace {

// The program names a game folder is asked for, in their order: the
// player's own program (also the DOS program's name), then the ports.
const QStringList& folderProgramNames()
{
    static const QStringList names = [] {
        QStringList list{ownProgramName(false)};
        for (const PortName& port : portNames())
            list.append(platform::programFileName(port.name));
        return list;
    }();
    return names;
}

const QString& withGameDosBoxFolder()
{
    static const QString name = QStringLiteral("DOSBOX");
    return name;
}

bool sameNoCase(QByteArrayView entry, const QString& name)
{
    return platform::decodeName(entry.toByteArray()).compare(name, Qt::CaseInsensitive) == 0;
}

bool isFolderProgramName(QByteArrayView entry)
{
    const QStringList& names = folderProgramNames();
    return std::any_of(names.begin(), names.end(),
                       [entry](const QString& name) { return sameNoCase(entry, name); });
}

bool isDosBoxFolderName(QByteArrayView entry)
{
    return sameNoCase(entry, withGameDosBoxFolder());
}

} // namespace

platform::EntryFilter StartableCheck::entriesAsked()
{
    return {isDosBoxFolderName, isFolderProgramName};
}

bool StartableCheck::canStart(const QString& gameDir)
{
    if (startsAnywhere())
        return true;
    if (!platform::isAbsolutePath(gameDir))
        return false;
    // One pass over the folder for every name asked.
    platform::NameList folders, files;
    if (platform::readDirectory(gameDir, entriesAsked(), &folders, &files))
        return false;
    return canStart(gameDir, folders, files);
}

bool StartableCheck::canStart(const QString& gameDir, const platform::NameList& folders,
                              const platform::NameList& files)
{
    if (startsAnywhere())
        return true;
    if (!platform::isAbsolutePath(gameDir))
        return false;
    // Each program the listing found is checked by the trust rule as
    // availableEngines checks it.
    for (const QString& name : folderProgramNames()) {
        const QStringList spellings = platform::spellingsIn(files, name);
        if (!spellings.isEmpty() && !platform::findProgramAmong(gameDir, spellings).error)
            return true;
    }
    const QStringList dosProgram = platform::spellingsIn(files, ownProgramName(false));
    if (dosProgram.isEmpty() || platform::findDosProgramAmong(gameDir, dosProgram).error)
        return false;
    if (dosBoxInstalled())
        return true;
    const QStringList withGame = platform::spellingsIn(folders, withGameDosBoxFolder());
    return !withGame.isEmpty() &&
           !platform::findProgram(platform::programFileName(DosBoxName),
                                  platform::joinPath(gameDir, withGame.front()),
                                  platform::Search::WorkingDirOnly)
                .error;
}

Engine chosenEngine(const QString& path)
{
    Engine engine{platform::splitPath(path).name, kindOfProgramFile(path), Origin::Chosen, path,
                  platform::holdChosenProgram(path)};
    if (engine.kind == EngineKind::DosBox) {
        // Asked only once it has passed its check.
        engine.dosBox = identifyDosBox(engine.program);
        engine.name = dosBoxDisplayName(engine.dosBox);
    }
    return engine;
}

QString originText(const Engine& engine)
{
    switch (engine.origin) {
    case Origin::GameDir:
        return text::AusSpielverzeichnis;
    case Origin::Path:
        return text::AusPath;
    case Origin::Flatpak:
        return text::AlsFlatpak.arg(engine.flatpakId.isEmpty() ? RazeFlatpakId
                                                               : engine.flatpakId);
    case Origin::Installed:
        return text::AusInstallation.arg(
            platform::cleanDirPath(platform::parentPath(engine.program.path)));
    case Origin::WithGame:
        return text::MitDemSpiel;
    case Origin::Chosen:
        return text::AusGewaehltemPfad.arg(engine.program.path);
    }
    return {};
}

} // namespace launch
