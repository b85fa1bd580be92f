#include "launch/startplan.h"

#include "install/grpfile.h"
#include "launch/archivestart.h"
#include "launch/texts.h"
#include "maps/archive.h"
#include "platform/paths.h"

#include <algorithm>

namespace launch {

namespace {

bool isPort(const Engine& engine)
{
    return engine.kind != EngineKind::DosBox && !engine.stored.isEmpty();
}

// True when the route runs a program, which then gets the map.
bool runsSomething(const StartPlan& plan)
{
    switch (plan.route) {
    case Route::Direct:
    case Route::Port:
    case Route::DosBox:
        return plan.engine && !plan.engine->program.error;
    default:
        return false;
    }
}

StartPlan planRoute(const StartRequest& request)
{
    StartPlan plan;
    plan.network = request.netzwerk != 0;
    if (platform::isAbsolutePath(request.dukeVerz) && platform::isDirectory(request.dukeVerz))
        plan.gameDir = platform::cleanDirPath(request.dukeVerz);
    plan.mapArgument = platform::joinPath(request.dirPath, request.fileName);
    if (request.archiveMap) {
        const QString archive = platform::joinPath(request.dirPath, request.archiveMap->archive);
        plan.archivePath = platform::isAbsolutePath(archive)
                               ? archive
                               : platform::joinPath(platform::currentDirectory(), archive);
        plan.archiveEntry = request.archiveMap->entry;
        plan.archiveIndex = request.archiveMap->index;
        plan.mapName = request.archiveMap->entry.section(u'/', -1);
        plan.mapLookup = maps::plainEntryPath(plan.archiveEntry)
                             .value_or(QStringList{plan.archiveEntry})
                             .join(u'/');
        plan.mapArgument.clear();
    } else if (!request.fileName.isEmpty()) {
        plan.mapPath = platform::isAbsolutePath(plan.mapArgument)
                           ? plan.mapArgument
                           : platform::joinPath(platform::currentDirectory(), plan.mapArgument);
        const platform::PathParts parts = platform::splitPath(plan.mapPath);
        plan.mapDir = parts.dir;
        plan.mapName = parts.name;
        plan.mapLookup = parts.name;
    }

    const QList<Engine> engines = availableEngines(plan.gameDir, plan.network, &plan.passedOver);
    plan.dosBoxCould = std::any_of(engines.begin(), engines.end(), [](const Engine& engine) {
        return engine.kind == EngineKind::DosBox;
    });
    // The player's own program wins, whatever was chosen.
    if (!engines.isEmpty() && engines.first().stored.isEmpty()) {
        plan.engine = engines.first();
        plan.route = plan.engine->kind == EngineKind::Own ? Route::Direct : Route::Port;
        return plan;
    }
    if (plan.gameDir.isEmpty())
        return plan;

    const QString choice = storedChoice();
    if (choiceLosesBlanks(choice)) {
        plan.route = Route::ChosenWithBlanks;
        plan.chosen = choice;
        return plan;
    }
    std::optional<Engine> port, dosbox;
    bool portChosen = false;
    if (platform::isAbsolutePath(choice)) {
        Engine chosen = chosenEngine(choice);
        if (chosen.program.error && chosen.program.error->code == platform::err::ProgramNotFound) {
            plan.route = Route::ChosenMissing;
            plan.chosen = choice;
            return plan;
        }
        // A choice that fails its check is started by nothing else: the
        // start says why.
        if (chosen.kind == EngineKind::Own || chosen.program.error) {
            plan.engine = std::move(chosen);
            plan.route = Route::Port;
            return plan;
        }
        if (chosen.kind == EngineKind::DosBox)
            dosbox = std::move(chosen);
        else
            port = std::move(chosen);
        portChosen = port.has_value();
    } else {
        // A DOSBox pinned by its kind, or any DOSBox.
        const std::optional<DosBoxVariant> pinned = pinnedDosBox(choice);
        const bool dosboxChosen =
            pinned || choice.compare(AnyDosBoxChoice, Qt::CaseInsensitive) == 0;
        // An unknown name counts as no choice.
        portChosen = !dosboxChosen && isKnownPortName(choice);
        for (const Engine& engine : engines) {
            if (engine.kind == EngineKind::DosBox) {
                if (!dosbox && (!pinned || engine.dosBox.variant == *pinned))
                    dosbox = engine;
            } else if (!port && !dosboxChosen && isPort(engine) &&
                       (!portChosen || engine.stored.compare(choice, Qt::CaseInsensitive) == 0)) {
                port = engine;
            }
        }
        // A port chosen by its name that is not installed: the start says so.
        if (portChosen && !port) {
            port =
                Engine{choice.toLower(), EngineKind::EDuke32, Origin::Path, choice.toLower(), {}};
            port->program.error = platform::makeError(platform::err::ProgramNotFound);
        }
        // So is a pinned DOSBox that is not installed, where another is.
        if (pinned && !dosbox && plan.dosBoxCould) {
            const DosBoxIdentity identity{*pinned, {}};
            dosbox = Engine{dosBoxDisplayName(identity), EngineKind::DosBox, Origin::Path,
                            dosBoxChoice(*pinned), {}, identity};
            dosbox->program.error = platform::makeError(platform::err::ProgramNotFound);
        }
    }

    if (port && !plan.network) {
        plan.engine = std::move(port);
        plan.route = Route::Port;
        return plan;
    }
    std::optional<platform::PassedOver> dosPassed;
    plan.dosProgram = dosProgramIn(plan.gameDir, plan.network, &dosPassed);
    if (plan.dosProgram.isEmpty() && dosPassed && !port) {
        plan.route = Route::DosProgramRefused;
        plan.dosProgramPassedOver = dosPassed;
        return plan;
    }
    const bool canDos = !plan.dosProgram.isEmpty() && dosbox;
    // A network game with a port: only where DOSBox cannot start the DOS
    // launcher instead, or the port was chosen, is the port named (and not started).
    if (port && (portChosen || !canDos)) {
        plan.engine = std::move(port);
        plan.route = Route::PortNetworkRefused;
        return plan;
    }
    if (!plan.dosProgram.isEmpty()) {
        plan.route = canDos ? Route::DosBox : Route::NoDosBox;
        if (canDos)
            plan.engine = std::move(dosbox);
    }
    return plan;
}

// The largest map of any version is below 2 MB; what lies beyond is no map's.
constexpr qint64 MaxMapInfoBytes = 4 * 1024 * 1024;

bool hasMap(const StartPlan& plan)
{
    return plan.fromArchive() || !plan.mapPath.isEmpty();
}

// What only a port loads among the archive's own files: its CONs, art and DEFs.
QStringList portOnlyFiles(const StartPlan& plan)
{
    QStringList files;
    for (const QString& name : archiveExtras(plan)) {
        const QString suffix = name.section(u'.', -1).toLower();
        if (name.contains(u'.') && (suffix == u"con" || suffix == u"art" || suffix == u"def"))
            files.append(name);
    }
    return files;
}

QString whyAPort(const StartPlan& plan)
{
    if (plan.fromArchive()) {
        const QStringList files = portOnlyFiles(plan);
        if (!files.isEmpty())
            return text::PortVorDosBoxDateien.arg(platform::splitPath(plan.archivePath).name,
                                                  files.join(QStringLiteral(", ")));
    }
    const std::optional<maps::MapInfo> info = plannedMapInfo(plan);
    if (info && !info->fitsDos)
        return text::PortVorDosBoxVersion.arg(plan.mapName, QString::number(info->version));
    return {};
}

} // namespace

std::optional<maps::MapInfo> plannedMapInfo(const StartPlan& plan)
{
    if (!plan.fromArchive())
        return plan.mapPath.isEmpty() ? std::nullopt : maps::readMapInfo(plan.mapPath);
    const ArchiveMapBytes read = archiveMapBytes(plan, MaxMapInfoBytes);
    if (read.error)
        return std::nullopt;
    return maps::readMapInfo(QByteArrayView(read.bytes));
}

StartPlan planStart(const StartRequest& request)
{
    StartPlan plan = planRoute(request);
    // Only a map start that runs something looks at the GRP; a size that no
    // shareware has is told by the folder alone.
    plan.sharewareMap = hasMap(plan) && !plan.gameDir.isEmpty() && runsSomething(plan) &&
                        install::holdsShareware(plan.gameDir);
    plan.portReadsArchive = portReadsArchive(plan);
    // A port comes before DOSBox in the automatic order anyway; the tip says
    // when the map needs one.
    if (plan.route == Route::Port && plan.dosBoxCould && runsSomething(plan) &&
        plan.engine->origin != Origin::Chosen && storedChoice().isEmpty() && hasMap(plan))
        plan.portFirstReason = whyAPort(plan);
    return plan;
}

QString dosProgramRefusal(const StartPlan& plan)
{
    if (!plan.dosProgramPassedOver)
        return {};
    return text::DosProgrammAbgelehnt.arg(platform::splitPath(plan.dosProgramPassedOver->path).name,
                                          platform::passedOverText(*plan.dosProgramPassedOver));
}

namespace {

QString describeRoute(const StartPlan& plan)
{
    switch (plan.route) {
    case Route::Direct: {
        const QString own = ownProgramName(plan.network);
        if (!plan.engine)
            return text::NichtGefunden.arg(own);
        return text::Startet.arg(own, originText(*plan.engine));
    }
    case Route::Port: {
        const Engine& engine = *plan.engine;
        if (engine.program.error)
            return engine.name + QStringLiteral(": ") + engine.program.error->message;
        return text::Startet.arg(engine.name, originText(engine));
    }
    case Route::PortNetworkRefused:
        return text::NetzwerkNurPort.arg(text::PortNetwork.arg(plan.engine->name));
    case Route::DosBox:
        if (plan.engine->program.error)
            return plan.engine->name + QStringLiteral(": ") + plan.engine->program.error->message;
        return text::StartetInDosBox.arg(plan.dosProgram, plan.engine->name,
                                         originText(*plan.engine));
    case Route::NoDosBox:
        return text::BrauchtDosBox.arg(plan.dosProgram, platform::dosBoxSource());
    case Route::ChosenMissing:
        return text::ProgrammFehlt.arg(plan.chosen);
    case Route::ChosenWithBlanks:
        return text::ProgrammMitLeerzeichen.arg(plan.chosen);
    case Route::DosProgramRefused:
        return dosProgramRefusal(plan);
    }
    return {};
}

} // namespace

QString describePlan(const StartPlan& plan)
{
    QString text = describeRoute(plan);
    if (plan.fromArchive() && plan.engine &&
        (plan.route == Route::Direct || plan.route == Route::Port || plan.route == Route::DosBox)) {
        const QString archive = platform::splitPath(plan.archivePath).name;
        if (plan.portReadsArchive)
            text += u'\n' + text::ArchivDirekt.arg(plan.engine->name, plan.mapName, archive);
        else
            text += u'\n' + (plan.throughDosBox() ? text::ArchivNurKarte : text::ArchivEntpackt)
                                .arg(plan.mapName, archive);
    }
    if (!plan.portFirstReason.isEmpty())
        text += QStringLiteral("\n") + plan.portFirstReason;
    if (plan.sharewareMap)
        text += QStringLiteral("\n\n") + text::SharewareHinweis;
    for (const platform::PassedOver& passed : plan.passedOver) {
        // The refusal names its file already.
        if (plan.dosProgramPassedOver && passed.path == plan.dosProgramPassedOver->path)
            continue;
        text += QStringLiteral("\n\n") + platform::passedOverText(passed);
    }
    return text;
}

} // namespace launch
