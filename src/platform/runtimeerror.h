#pragma once

#include <QString>

namespace platform {

// A failure of a file-system or process call, as the user gets to see it: a
// number the program can test and a short German text of our own wording.
// The numbers follow the classic BASIC run-time error numbers, so that 75
// stays the path/file access error the windows test for.
struct RunTimeError {
    int code = 0;
    QString message;

    bool operator==(const RunTimeError&) const = default;
};

namespace err {
inline constexpr int BadFileName = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int DeviceIO = 57;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int PermissionDenied = 70;
inline constexpr int DeviceNotReady = 71;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
// Program start (no classic number fits; ours, above the classic range).
inline constexpr int ProgramNotFound = 1001;
inline constexpr int NotExecutable = 1002;
inline constexpr int NotAProgram = 1003;
inline constexpr int WorkingDirMissing = 1004;
inline constexpr int NoGameDirectory = 1005;
inline constexpr int NeedsDosBox = 1006;
// A source port asked for what it does not do (texts name the port: launch).
inline constexpr int PortNetwork = 1007;
inline constexpr int PortMapName = 1008; // a map name a port would read as an option
// DOSBox's C: could not be made: no junction to the game directory (Windows).
inline constexpr int NoJunction = 1009;
// A folder's path leads elsewhere than when it was listed (texts name it: maps).
inline constexpr int FolderChanged = 1010;
// A program chosen by its path that belongs to another user.
inline constexpr int ForeignProgram = 1011;
} // namespace err

// The error with our text for one of the numbers above.
[[nodiscard]] RunTimeError makeError(int code);

// The error for an operating-system errno value. `context` picks the number
// where one errno means different things: EEXIST on a file is "already exists",
// ENOTEMPTY/EBUSY on a directory removal are the access error 75.
enum class ErrnoContext { File, Directory, RemoveDirectory };
[[nodiscard]] RunTimeError fromErrno(int errnoValue, ErrnoContext context = ErrnoContext::File);

} // namespace platform
