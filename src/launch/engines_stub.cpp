// TEMPORARY stand-ins for the engines' and the start plan's units (see
// engines_stub.h), so that the windows build and run before those land. They
// return fixed data; only the stored choice is real.
#include "launch/dosboxstart.h"

namespace {
// The DOSBox unit's plan, read before its names are taken by the new one.
int currentRoute(const launch::StartRequest& request)
{
    return static_cast<int>(launch::planStart(request).route);
}
} // namespace

#include "launch/engines_stub.h"
#include "platform/paths.h"
#include "platform/profiletext.h"
#include "settings/storedkeys.h"

#include <QFileInfo>

namespace launch {

bool razeFlatpakInstalled()
{
    return false;
}

EngineKind kindOfProgramFile(const QString&)
{
    return EngineKind::Own;
}

QString storedChoice()
{
    return platform::readProfilePath(QLatin1String(settings::Spielprogramm.section),
                                     QLatin1String(settings::Spielprogramm.key), 0)
        .text.trimmed();
}

bool storeChoice(const QString& value)
{
    return platform::writeProfilePath(QLatin1String(settings::Spielprogramm.section),
                                      QLatin1String(settings::Spielprogramm.key), value);
}

QList<Engine> availableEngines(const QString& gameDir, bool)
{
    Engine engine;
    engine.name = QStringLiteral("eduke32");
    engine.kind = EngineKind::EDuke32;
    engine.origin = Origin::GameDir;
    engine.stored = QStringLiteral("eduke32");
    engine.program.path = platform::joinPath(gameDir, engine.name);
    return {engine};
}

Engine chosenEngine(const QString& path)
{
    Engine engine;
    engine.name = QFileInfo(path).fileName();
    engine.origin = Origin::Chosen;
    engine.stored = path;
    engine.program.path = path;
    return engine;
}

QString originText(const Engine& engine)
{
    switch (engine.origin) {
    case Origin::GameDir:
        return QStringLiteral("aus dem Spielverzeichnis");
    case Origin::Path:
        return QStringLiteral("aus PATH");
    case Origin::Flatpak:
        return QStringLiteral("als Flatpak");
    case Origin::Installed:
        return QStringLiteral("aus seinem Installationsordner");
    case Origin::WithGame:
        return QStringLiteral("mit dem Spiel geliefert");
    case Origin::Chosen:
        return QStringLiteral("aus %1").arg(QFileInfo(engine.stored).absolutePath());
    }
    return {};
}

StartPlan planStart(const StartRequest& request)
{
    StartPlan plan;
    plan.route = static_cast<Route>(currentRoute(request));
    plan.network = request.netzwerk != 0;
    if (platform::isAbsolutePath(request.dukeVerz))
        plan.gameDir = platform::cleanDirPath(request.dukeVerz);
    if (!request.fileName.isEmpty()) {
        plan.mapPath = platform::joinPath(request.dirPath, request.fileName);
        plan.mapDir = platform::cleanDirPath(request.dirPath);
        plan.mapName = request.fileName;
    }
    return plan;
}

QString describePlan(const StartPlan&)
{
    return QStringLiteral("Startet eduke32 aus dem Spielverzeichnis");
}

std::optional<QString> Startaktion(const StartRequest& request, const StartPlan&)
{
    return Startaktion(request);
}

} // namespace launch
