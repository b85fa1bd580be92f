#pragma once

#include "launch/dosboxvariant.h"
#include "platform/namelist.h"
#include "platform/process.h"

#include <QList>
#include <QString>

#include <optional>

// The programs that can run the game, where they are looked for and in which
// order, and the player's choice among them (Spielprogramm).
//
// The player's own duke3d.exe / commit.exe always wins (see startplan.h).
// After it, in this order:
//   1. a source port in the game directory (eduke32, netduke32, raze,
//      jfduke3d, any letter case; with ".exe" on Windows), where its own
//      guide tells players to put it;
//   2. a source port on PATH;
//   3. on Linux, Raze installed as a Flatpak (org.zdoom.Raze);
//   4. the DOS game through DOSBox (dosboxvariant.h), in this order:
//      DOSBox Staging, then DOSBox-X, then DOSBox 0.74. Marvolt's package
//      brings 0.74 along, so a player who installed another beside it means
//      to use that one. On Linux: "dosbox" on PATH, told apart by asking it
//      (Staging's program has the same name), "dosbox-x" on PATH, then the
//      Flatpaks io.github.dosbox-staging and com.dosbox_x.DOSBox-X; on
//      Windows: DOSBox.exe (Staging's by its version information) and
//      dosbox-x.exe on PATH and in their installers' folders. Only where
//      none of them is installed, the DOSBox that came with the game.
// A program, the DOS program, DOSBox or dosbox.conf found in the game
// directory, which others may share, counts only when it and its folder
// belong to the player or the administrator and nobody else may write them
// (platform::findProgram); what fails that rule is passed over and named.
namespace launch {

// How a program is started.
enum class EngineKind {
    Own,      // the game's own command: -map PATH, working directory the game directory
    EDuke32,  // eduke32
    NetDuke32, // netduke32: eduke32's fork that keeps the old network game
    Raze,     // raze
    JFDuke3D, // jfduke3d (on Linux also "duke3d" on PATH)
    DosBox,   // DOSBox with the game directory's DOS program
};

// Where it was found.
enum class Origin { GameDir, Path, Flatpak, Installed, WithGame, Chosen };

struct Engine {
    QString name; // as shown: "eduke32", "duke3d.exe", "DOSBox", or a chosen file's name
    EngineKind kind = EngineKind::Own;
    Origin origin = Origin::Path;
    // What Spielprogramm holds when this one is chosen: a port's name, "dosbox",
    // a full path; empty for the player's own program, which wins anyway.
    QString stored;
    // The program file (for a Flatpak: the flatpak program), held open where
    // it was checked.
    platform::ProgramLookup program;
    // DosBox: which one it is; for a Flatpak its application id.
    DosBoxIdentity dosBox = {};
    QString flatpakId = {};
};

// The game's own program for a start: commit.exe for a network game, else duke3d.exe.
QString ownProgramName(bool network);
// The game directory's DOS program for a start, upper-cased (DUKE3D.EXE,
// COMMIT.EXE); empty when the directory holds none that counts: it counts
// by the same rule as a program there (platform::findDosProgram), and one
// passed over is noted in `passedOver`.
QString dosProgramIn(const QString& gameDir, bool network,
                     std::optional<platform::PassedOver>* passedOver = nullptr);

// The Flatpak application id of Raze, and where it counts as installed.
inline const QString RazeFlatpakId = QStringLiteral("org.zdoom.Raze");
bool razeFlatpakInstalled();
// Whether the Flatpak `id` is installed, for the player or system-wide.
bool flatpakInstalled(const QString& id);
// A path as flatpak's --filesystem reads it: a backslash takes the next
// character as it is, so a ':' in the path is not read as the mode's.
QString flatpakPath(const QString& path);

// The kind of a program chosen by its path: from its file name (eduke32*,
// netduke32*, raze*, jfduke3d*, dosbox*, any case), on Windows else from its
// version information; Own for anything else.
EngineKind kindOfProgramFile(const QString& path);

// Every DOSBox installed, in the automatic order (Staging, DOSBox-X, 0.74),
// each named with its version; the DOSBox that came with the game is not
// among them.
QList<Engine> installedDosBoxes();

// True for a port's name as Spielprogramm may hold it (any letter case).
bool isKnownPortName(const QString& name);

// The stored choice; empty for "Automatisch". A program's name comes
// trimmed, a path exactly as the profile's line holds it, blanks at its end
// included (hand-edited, or stored by an older build), so that such a path
// is refused (choiceLosesBlanks) rather than taken for another file.
QString storedChoice();
// True for a path that cannot be stored as it is: the profile trims a
// value's blanks, so one that ends (or begins) in a blank would lead to
// another file.
bool choiceLosesBlanks(const QString& path);
// Stores it; false when the profile could not be written.
[[nodiscard]] bool storeChoice(const QString& value);

// Every program that could start a game in the game directory `gameDir`
// (clean, absolute) now, in the automatic order; `network` asks for the
// network launcher (commit.exe) rather than the game. A program chosen by
// path is not among them. What the trust rule passed over on the way is
// added to `passedOver`.
QList<Engine> availableEngines(const QString& gameDir, bool network,
                               QList<platform::PassedOver>* passedOver = nullptr);

// Whether some program could start a game in a game folder: the answer of
// !availableEngines(folder, false).isEmpty(), for many folders at less cost.
// Each folder is listed once for all the names asked (any letter case), and
// a program found there is checked by the same trust rule; it stops at the
// first program found, and what does not depend on the folder (PATH, the
// Raze Flatpak, an installed DOSBox) is looked up once for all folders asked.
class StartableCheck {
public:
    bool canStart(const QString& gameDir);
    // What a listing of a game folder keeps for the check below: the
    // sub-folders and files of the names it asks about.
    static platform::EntryFilter entriesAsked();
    // canStart(gameDir) from a listing of it made with entriesAsked(), for a
    // caller that lists the folder anyway (the finder, for its GRP).
    bool canStart(const QString& gameDir, const platform::NameList& folders,
                  const platform::NameList& files);

private:
    bool startsAnywhere();
    bool dosBoxInstalled();
    std::optional<bool> m_anywhere;
    std::optional<bool> m_dosBox;
};

// The entry for a program chosen by its full path, held as
// platform::holdChosenProgram says (it need not exist: then its error says so).
Engine chosenEngine(const QString& path);

// How the origin reads after a program's name: "aus dem Spielverzeichnis".
QString originText(const Engine& engine);

} // namespace launch
