#pragma once

#include "launch/netzwerkspiel.h"
#include "maps/archivemaps.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Starting the game on the selected map: alone (duke3d.exe) or, with the
// network switch on, through the network launcher (commit.exe) after its
// Commit.dat has been given the player count and the connection type.
namespace launch {

struct FetchedMap;

// What the main window hands over for one start.
struct StartRequest {
    QString dukeVerz;   // the game directory (ends in a separator, or empty)
    int netzwerk = 0;   // state of chkNetzwerk (0, 1, 2); anything but 0 is on
    QString anzahlText; // text of edAnzahl
    QString dirPath;    // path of the directory list Dir1
    QString fileName;   // the file selected in File1, empty when none
    // The selected map when it lies in an archive of the listed directory
    // (fileName is then the row's text, not a file).
    std::optional<maps::ArchiveMap> archiveMap = std::nullopt;
    // A network start: the game hosted or joined, as chosen.
    std::optional<NetzSpiel> netzSpiel = std::nullopt;
    QString playerName = {}; // text of edName: a port's -name
    // A join: the host's map, found or fetched before the start (mapshare.h);
    // it takes the place of the selected one.
    std::shared_ptr<FetchedMap> joinedMap = nullptr;
};

// The program and its arguments for a request.
struct Command {
    QString program;
    QStringList arguments;
};
Command commandFor(const StartRequest& request);

// Runs the start. Every step runs even after a failed one; the last error is
// remembered (a later success does not clear it). Returns the text of the one
// message box to show: the current directory, "->" and the remembered error's
// text; nothing when all went well. A game to host whose port cannot be
// opened is refused before anything is written or started, with its own text.
[[nodiscard]] std::optional<QString> Startaktion(const StartRequest& request);

// What a start that went well was made on, for whoever keeps a record of
// the starts (the collection's list of recently played maps).
struct StartedMap {
    QString mapPath;     // a loose map, absolute
    QString archivePath; // or the archive that holds it, and its place in it
    QString archiveEntry;
    int archiveIndex = 0;
    QString mapName;
    QString engine; // the program that ran, as shown
    bool network = false;
};
class StartLog {
public:
    virtual ~StartLog() = default;
    virtual void started(const StartedMap& map) = 0;
};
// Every start that went well is told to `log` (none: to nobody).
void setStartLog(StartLog* log);

// The same with the plan worked out when the start was asked for (startplan.h).
struct StartPlan;
[[nodiscard]] std::optional<QString> Startaktion(const StartRequest& request,
                                                 const StartPlan& plan);

} // namespace launch
