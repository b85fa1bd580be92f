#pragma once

#include "platform/runtimeerror.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Finding and starting another program. The game and its network launcher are
// started and left alone: the start hands over a program name, an argument
// list and a working directory, and only learns whether the start failed.
namespace platform {

// A program file held open since it was checked (the system's own kind of
// hold, made and read only by this layer).
struct HeldFile;

// Why a file of a folder that others may share was passed over: the rule
// below (a program, the DOS program, DOSBox, dosbox.conf).
enum class Distrust {
    Link,           // the entry is a link, not the file itself
    FileOwner,      // the file belongs to another user
    FileWritable,   // others may change the file
    FolderOwner,    // its folder belongs to another user
    FolderWritable, // others may put files into its folder, or swap them
    EveryoneWrites, // everyone may change the file and its folder: a drive
                    // that gives every file to everyone (FAT, NTFS with umask=000)
    // A folder on the way from the root down to the file's folder (or a link
    // there) that another user owns, or may exchange an entry of: the whole
    // game folder could be traded for another between the check and the start.
    PathOwner,
    PathWritable,
};
struct PassedOver {
    QString path; // the file passed over
    Distrust why;
    QString folder = {}; // PathOwner, PathWritable: the folder (or link) on the way
};
// Why, and the remedy, in German: "<path> wurde übergangen: ...".
QString passedOverText(const PassedOver& passed);

// Where a program was found, or why not.
struct ProgramLookup {
    QString path;                      // the program's full path when found
    std::optional<RunTimeError> error; // set when no usable program was found
    // For a program found in the working directory (a game directory that
    // others may share): the very file that was checked, held open, so that
    // the start runs it and nothing put under its name since.
    std::shared_ptr<const HeldFile> held = nullptr;
    // A file under the name that the trust rule passed over (the first one).
    std::optional<PassedOver> passedOver = std::nullopt;
    // A program chosen by its path (holdChosenProgram): what others may
    // change of it, which the window warns of. The start then runs the held
    // file through its descriptor.
    std::optional<Distrust> exposed = std::nullopt;
    QString exposedFolder = {}; // for PathOwner, PathWritable: the folder on the way
    bool script = false;        // the file starts with "#!"
};

// Looks `name` up: first in `workingDir`, where the name matches without regard
// to letter case (a DOS game directory holds DUKE3D.EXE), then in the
// directories of PATH under its exact spelling. In the working directory only
// a trusted file counts (isTrustedFile), the entry itself, not a link: others
// may put files there. Only an executable regular file counts, and not a DOS or Windows program
// (one that starts with "MZ"): such a game directory may hold its DOS DUKE3D.EXE while a script of
// that name on PATH starts the game. Errors: ProgramNotFound when there is no file of that name,
// NotExecutable when the only ones found may not be run, NotAProgram when one was a DOS or Windows
// program. With PathOnly the working directory is passed over (the change into the game directory
// failed, so whatever directory we are in is no game's). WorkingDirOnly looks nowhere else.
enum class Search { WorkingDirThenPath, PathOnly, WorkingDirOnly };
[[nodiscard]] ProgramLookup findProgram(const QString& name, const QString& workingDir,
                                        Search search = Search::WorkingDirThenPath);

// findProgram(name, dir, Search::WorkingDirOnly) for a caller that lists `dir`
// once to look for several names: `spellings` are the entries of `dir` that
// spell the name in some letter case, in entriesNoCase()'s order. The rule and
// the outcome are findProgram's.
[[nodiscard]] ProgramLookup findProgramAmong(const QString& dir, const QStringList& spellings);

// The first of `names` that findProgram(name, {}, Search::PathOnly) finds,
// for a caller that only needs to know whether one of them is there: PATH is
// read once for all, and each name looked for as findProgram looks. The
// error, when none is found, is the most telling one of all the names.
[[nodiscard]] ProgramLookup findFirstOnPath(const QStringList& names);

// The program file at `path`, chosen by the player: opened once, checked
// from that handle and held for the start. Errors: ProgramNotFound (no
// regular file there), ForeignProgram (it belongs to neither the player nor
// the administrator), NotExecutable, NotAProgram (a DOS or Windows program).
// Where others may change it or its folder, `exposed` says so, and the start
// runs the held file by its descriptor instead of by its path.
[[nodiscard]] ProgramLookup holdChosenProgram(const QString& path);
// What the window says when such a program is chosen (`exposed` set).
QString exposedProgramText(const ProgramLookup& program);

// The game directory's DOS program `name` (any letter case): it counts only
// by the rule below, checked and held as findProgram does; the DOS check is
// made on the held file. Errors: ProgramNotFound (none, or one passed over:
// see `passedOver`), NotAProgram (the file is no DOS program).
[[nodiscard]] ProgramLookup findDosProgram(const QString& name, const QString& dir);
// The same among `spellings` of the name that a listing of `dir` found (as
// for findProgramAmong).
[[nodiscard]] ProgramLookup findDosProgramAmong(const QString& dir, const QStringList& spellings);

// DOSBox, as installed: on PATH, and on Windows also in the folder its
// installer makes under the program files.
[[nodiscard]] ProgramLookup findDosBox();
// Every DOSBox installed as a program file: on Linux "dosbox" and
// "dosbox-x" on PATH; on Windows DOSBox.exe and dosbox-x.exe on PATH, in the
// folders their installers make under the program files ("DOSBox-0.74-3",
// "DOSBox Staging", "DOSBox-X") and in C:\DOSBox-X. Which one each is, is
// for the caller to tell (launch/dosboxvariant.h). Only what was found.
[[nodiscard]] QList<ProgramLookup> findDosBoxes();
// Where DOSBox comes from on this system, as the message that asks for it says.
QString dosBoxSource();
// The file a program called `name` is on PATH: on Windows with ".exe".
QString programFileName(const QString& name);

// The rule for what a folder that others may share holds (a program, a
// DOSBox setting), as git trusts a repository only from its owner and
// OpenSSH's StrictModes a key file: it counts only when it and its folder
// belong to the player or to the administrator and nobody else may write
// them; a link there counts as nothing.
// The bytes of the trusted regular file `name` (exact spelling, not a link) of
// the directory `dir`, up to `maxSize` bytes; nothing when it is missing, not
// trusted (then `passedOver` says why), larger or unreadable.
std::optional<QByteArray> readTrustedFile(const QString& dir, const QString& name, qint64 maxSize,
                                          PassedOver* passedOver = nullptr);

// The product name in a Windows program's version information; empty where
// there is none (and on systems that run no Windows program).
QString programProductName(const QString& path);

// True when the regular file at `path` is a DOS program: it starts with "MZ"
// and is not a Windows program (no "PE" or "NE" header behind the DOS stub).
bool isDosProgram(const QString& path);
// The same for a file already open for reading.
bool isDosProgram(QIODevice& file);

// Starts the program `name` (looked up with findProgram, `search` as there) with `arguments`,
// each handed to it as one argument exactly as given (no shell between), in
// `workingDir`. The program runs in a session of its own, with standard input
// from /dev/null, standard output and error shared with ours (on /dev/null
// where we have none, or only a close-on-exec descriptor under that number,
// which is some file of ours, not our output), and no other file descriptor
// of ours. Nothing waits for it and no zombie stays behind.
// Errors: ProgramNotFound, NotExecutable, NotAProgram (a DOS/Windows program
// or another file the system cannot run), WorkingDirMissing, or what the
// system reported.
[[nodiscard]] std::optional<RunTimeError> startProgram(const QString& name,
                                                       const QStringList& arguments,
                                                       const QString& workingDir,
                                                       Search search = Search::WorkingDirThenPath);

// Starts the program found by findProgram the same way: the held file when
// there is one, else the file at its path.
[[nodiscard]] std::optional<RunTimeError> startProgramFile(const ProgramLookup& program,
                                                           const QStringList& arguments,
                                                           const QString& workingDir,
                                                           int inheritFd = -1);

// Starts the program at `path` the same way. When
// `inheritFd` is a descriptor above 2, the program gets it too, as the one descriptor
// of ours beyond the standard three: a lock held on it lasts as long as the program.
// A descriptor of 0, 1 or 2 cannot be handed on that way: the start is refused
// (PathFileAccess) rather than made without it.
[[nodiscard]] std::optional<RunTimeError> startProgramFile(const QString& path,
                                                           const QStringList& arguments,
                                                           const QString& workingDir,
                                                           int inheritFd = -1);

// How a DOSBox's start-up code splits the one string a Windows program gets
// into its arguments: DOSBox 0.74 is built with SDL 1.2, whose rules are its
// own (a quote after a backslash never ends an argument, and a quoted one
// cannot end in a backslash); Staging and DOSBox-X with SDL2, which splits it
// as CommandLineToArgvW does. Elsewhere a program gets its arguments as they are.
enum class DosBoxCommandLine { Sdl12, Sdl2 };

// Starts DOSBox (as found) the way startProgramFile starts a program,
// `inheritFd` the same. Each argument reaches DOSBox whole as DOSBox reads
// its command line (`rules`). An argument those rules cannot carry is refused
// (BadFileName) rather than sent changed; under SDL 1.2's, a command for
// DOSBox's shell (after "-c") that ends in a backslash gets one blank after
// it, which the shell drops.
[[nodiscard]] std::optional<RunTimeError> startDosBox(const ProgramLookup& program,
                                                      DosBoxCommandLine rules,
                                                      const QStringList& arguments,
                                                      const QString& workingDir, int inheritFd);

} // namespace platform
