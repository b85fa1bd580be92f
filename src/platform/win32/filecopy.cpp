#include "platform/filecopy.h"

#include "platform/paths.h"
#include "platform/win32/listedheld.h"
#include "platform/win32/winio.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>
#include <winternl.h>

// Every action here opens each held directory once (win::openHeld: only
// while its path still leads to the folder as listed), opens the entries
// relative to that handle (win::openBelow), and renames and removes through
// the handles it opened: a folder swapped for another or for a junction
// after it was listed is refused, never reached. The path forms hold the
// directories for the one action.
namespace platform {

namespace {

// The copy moves this much per call, as on Linux (see bench_copy).
constexpr DWORD ChunkSize = 128 * 1024;
// The attributes a copy takes over, as Windows' own copy does.
constexpr DWORD CopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

CopyOutcome failed(const RunTimeError& error)
{
    return {CopyOutcome::Failed, error};
}

bool isExists(DWORD error)
{
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

bool setAttributes(HANDLE file, DWORD attributes, const FILE_BASIC_INFO* times = nullptr)
{
    FILE_BASIC_INFO info{};
    if (times)
        info = *times;
    info.CreationTime.QuadPart = 0; // 0 leaves a time as it is
    info.ChangeTime.QuadPart = 0;
    info.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
}

bool deleteByHandle(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition);
}

// Gives the open file the name `name` in the directory `dir`, never replacing
// an entry. Through ntdll: kernel32's FileRenameInfo reads the name as a path
// of its own under Wine 8 and refuses one relative to a directory handle.
bool renameInto(HANDLE file, HANDLE dir, const std::wstring& name)
{
    const std::size_t head = offsetof(FILE_RENAME_INFO, FileName);
    std::vector<char> buffer(head + (name.size() + 1) * sizeof(wchar_t), '\0');
    FILE_RENAME_INFO info{};
    info.ReplaceIfExists = FALSE;
    info.RootDirectory = dir;
    info.FileNameLength = DWORD(name.size() * sizeof(wchar_t));
    std::memcpy(buffer.data(), &info, head);
    std::memcpy(buffer.data() + head, name.c_str(), name.size() * sizeof(wchar_t));
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = ::NtSetInformationFile(file, &io, buffer.data(), ULONG(buffer.size()),
                                                   FileRenameInformation);
    if (status < 0)
        ::SetLastError(::RtlNtStatusToDosError(status));
    return status >= 0;
}

// The source of a copy, opened for reading: a file in `dir` itself, or one a
// link there leads to that lies in `dir` too.
win::Handle openSource(HANDLE dir, const std::wstring& dirPath, const std::wstring& name,
                       RunTimeError& why)
{
    win::Handle file = win::openBelow(dir, name, FILE_READ_DATA | FILE_READ_ATTRIBUTES, FILE_OPEN,
                                      FILE_OPEN_REPARSE_POINT | FILE_SEQUENTIAL_ONLY);
    FILE_ATTRIBUTE_TAG_INFO kind{};
    if (!file.valid() ||
        !::GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &kind, sizeof kind)) {
        why = win::lastError();
        return win::Handle();
    }
    if (kind.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        file = win::openBelow(dir, name, FILE_READ_DATA | FILE_READ_ATTRIBUTES, FILE_OPEN,
                              FILE_SEQUENTIAL_ONLY);
        if (!file.valid() ||
            !::GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &kind, sizeof kind)) {
            why = win::lastError();
            return win::Handle();
        }
        const std::wstring real = win::finalPath(file.get());
        if (real.empty() || !win::isWithin(win::parentOf(real), dirPath)) {
            why = makeError(err::PathFileAccess);
            return win::Handle();
        }
    }
    if (kind.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        why = fromErrno(EISDIR);
        return win::Handle();
    }
    if (kind.FileAttributes & FILE_ATTRIBUTE_DEVICE) {
        why = makeError(err::PathFileAccess);
        return win::Handle();
    }
    return file;
}

bool copyContents(HANDLE from, HANDLE to)
{
    const auto buffer = std::make_unique_for_overwrite<char[]>(ChunkSize);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(from, buffer.get(), ChunkSize, &got, nullptr))
            return false;
        if (got == 0)
            return true;
        for (DWORD done = 0; done < got;) {
            DWORD wrote = 0;
            if (!::WriteFile(to, buffer.get() + done, got - done, &wrote, nullptr))
                return false;
            done += wrote;
        }
    }
}

// A temporary of our own beside the copy's name, hidden; empty when none
// could be made (the last error set).
win::Handle makeTemporary(HANDLE dir, const QString& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring temporary = QStringLiteral(".%1.%2.marvolt-tmp")
                                           .arg(name)
                                           .arg(QRandomGenerator::global()->generate(), 0, 16)
                                           .toStdWString();
        win::Handle file = win::openBelow(
            dir, temporary, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
            FILE_CREATE, FILE_NON_DIRECTORY_FILE, FILE_ATTRIBUTE_HIDDEN);
        if (file.valid() || !isExists(::GetLastError()))
            return file;
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return win::Handle();
}

CopyOutcome copyAs(const ListedDirectory& from, const QString& sourceName,
                   const ListedDirectory& to, const QString& name)
{
    if (!isBareName(name) || !isBareName(sourceName))
        return failed(makeError(err::BadFileName));
    if (!to.isHeld())
        return failed(to.openError());
    if (!from.isHeld())
        return failed(from.openError());
    const win::Handle fromDir = win::openHeld(from);
    const win::Handle toDir = win::openHeld(to);
    const std::wstring fromPath = fromDir.valid() ? win::finalPath(fromDir.get()) : std::wstring();
    if (fromPath.empty() || !toDir.valid())
        return failed(makeError(err::PathFileAccess));
    RunTimeError why;
    const win::Handle source = openSource(fromDir.get(), fromPath, sourceName.toStdWString(), why);
    if (!source.valid())
        return failed(why);
    FILE_BASIC_INFO times{};
    if (!::GetFileInformationByHandleEx(source.get(), FileBasicInfo, &times, sizeof times))
        return failed(win::lastError());

    // The copy goes to a hidden temporary, is flushed, gets the source's
    // time and attributes, and only then takes its name, never replacing one.
    win::Handle target = makeTemporary(toDir.get(), name);
    if (!target.valid())
        return failed(win::lastError(ErrnoContext::Directory));
    const auto giveUp = [&](const RunTimeError& error) {
        // A read-only temporary could not be removed.
        (void)setAttributes(target.get(), FILE_ATTRIBUTE_NORMAL);
        (void)deleteByHandle(target.get());
        return failed(error);
    };
    if (!copyContents(source.get(), target.get()) || !::FlushFileBuffers(target.get()) ||
        !setAttributes(target.get(), times.FileAttributes & CopiedAttributes, &times))
        return giveUp(win::lastError());
    if (!renameInto(target.get(), toDir.get(), name.toStdWString())) {
        const DWORD error = ::GetLastError();
        if (isExists(error)) {
            (void)giveUp({});
            return {CopyOutcome::Exists, {}};
        }
        ::SetLastError(error);
        return giveUp(win::lastError());
    }
    (void)::FlushFileBuffers(target.get()); // the new name with it, where the system does that
    return {CopyOutcome::Copied, {}};
}

// The source of a move by copy, removed through the handle that copied it
// away: a read-only one (every map from a CD) too, as the user asked for it
// to go; its attribute is taken off for the removal and put back when it
// stays.
std::optional<RunTimeError> removeMovedSource(HANDLE source)
{
    if (deleteByHandle(source))
        return std::nullopt;
    const RunTimeError why = win::lastError();
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(source, FileBasicInfo, &basic, sizeof basic) ||
        !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY) ||
        !setAttributes(source, basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY))
        return why;
    if (!deleteByHandle(source)) {
        const RunTimeError stays = win::lastError();
        (void)setAttributes(source, basic.FileAttributes);
        return stays;
    }
    return std::nullopt;
}

MoveOutcome moveAs(const ListedDirectory& from, const QString& sourceName,
                   const ListedDirectory& to, const QString& name)
{
    if (!isBareName(name) || !isBareName(sourceName))
        return {MoveOutcome::Failed, makeError(err::BadFileName)};
    if (!from.isHeld())
        return {MoveOutcome::Failed, from.openError()};
    if (!to.isHeld())
        return {MoveOutcome::Failed, to.openError()};
    const win::Handle fromDir = win::openHeld(from);
    const win::Handle toDir = win::openHeld(to);
    if (!fromDir.valid() || !toDir.valid())
        return {MoveOutcome::Failed, makeError(err::PathFileAccess)};
    // The entry itself, a link not followed: what is renamed or removed.
    // Wine opens no read-only file for writing its attributes (Windows
    // does), but lets its handle change them all the same.
    const std::wstring entry = sourceName.toStdWString();
    win::Handle source =
        win::openBelow(fromDir.get(), entry, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                       FILE_OPEN, FILE_OPEN_REPARSE_POINT);
    if (!source.valid() && ::GetLastError() == ERROR_ACCESS_DENIED)
        source = win::openBelow(fromDir.get(), entry, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN,
                                FILE_OPEN_REPARSE_POINT);
    FILE_ATTRIBUTE_TAG_INFO kind{};
    if (!source.valid() ||
        !::GetFileInformationByHandleEx(source.get(), FileAttributeTagInfo, &kind, sizeof kind))
        return {MoveOutcome::Failed, win::lastError()};
    if (!win::liesIn(source.get(), fromDir.get()))
        return {MoveOutcome::Failed, makeError(err::PathFileAccess)};
    // A file on the same volume is renamed; a link is copied as what it leads to.
    if (!(kind.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        if (renameInto(source.get(), toDir.get(), name.toStdWString()))
            return {MoveOutcome::Moved, {}};
        if (isExists(::GetLastError()))
            return {MoveOutcome::Exists, {}};
        // Another volume, or a name that may not be taken away: the copy
        // gives its own answer, and a source that cannot go stays as well.
    }
    const CopyOutcome copy = copyAs(from, sourceName, to, name);
    if (copy.result != CopyOutcome::Copied)
        return {copy.result == CopyOutcome::Exists ? MoveOutcome::Exists : MoveOutcome::Failed,
                copy.error};
    if (const std::optional<RunTimeError> error = removeMovedSource(source.get()))
        return {MoveOutcome::Moved, *error, true};
    return {MoveOutcome::Moved, {}};
}

// The directory of a file's path, held for one action, and the file's name.
QString heldParent(const QString& path, ListedDirectory& dir)
{
    const PathParts parts = splitPath(path);
    (void)holdDirectory(parts.dir, dir); // a failure is the action's answer
    return parts.name;
}

} // namespace

CopyOutcome copyFileNoReplace(const ListedDirectory& from, const QString& name,
                              const ListedDirectory& to)
{
    return copyAs(from, name, to, name);
}

MoveOutcome moveFileNoReplace(const ListedDirectory& from, const QString& name,
                              const ListedDirectory& to)
{
    return moveAs(from, name, to, name);
}

std::optional<RunTimeError> removeFile(const ListedDirectory& dir, const QString& name)
{
    if (!isBareName(name))
        return makeError(err::BadFileName);
    if (!dir.isHeld())
        return dir.openError();
    const win::Handle held = win::openHeld(dir);
    if (!held.valid())
        return makeError(err::PathFileAccess);
    // The entry itself, a link not followed; never a directory.
    const win::Handle file = win::openBelow(held.get(), name.toStdWString(), DELETE, FILE_OPEN,
                                            FILE_OPEN_REPARSE_POINT | FILE_NON_DIRECTORY_FILE);
    if (!file.valid())
        return win::lastError();
    if (!win::liesIn(file.get(), held.get()))
        return makeError(err::PathFileAccess);
    if (!deleteByHandle(file.get()))
        return win::lastError();
    return std::nullopt;
}

CopyOutcome copyFileNoReplace(const QString& sourcePath, const QString& targetDir,
                              const QString& name)
{
    ListedDirectory from, to;
    (void)holdDirectory(targetDir, to); // a failure is the copy's answer
    const QString sourceName = heldParent(sourcePath, from);
    return copyAs(from, sourceName, to, name);
}

MoveOutcome moveFileNoReplace(const QString& sourcePath, const QString& targetDir,
                              const QString& name)
{
    ListedDirectory from, to;
    (void)holdDirectory(targetDir, to); // a failure is the move's answer
    const QString sourceName = heldParent(sourcePath, from);
    return moveAs(from, sourceName, to, name);
}

CopyOutcome writeFileNoReplace(const ListedDirectory& to, const QString& name,
                               const QByteArray& bytes, qint64 mtimeNs)
{
    if (!isBareName(name))
        return failed(makeError(err::BadFileName));
    if (!to.isHeld())
        return failed(to.openError());
    const win::Handle toDir = win::openHeld(to);
    if (!toDir.valid())
        return failed(makeError(err::PathFileAccess));
    // As a copy: a hidden temporary, flushed, then given its name.
    win::Handle target = makeTemporary(toDir.get(), name);
    if (!target.valid())
        return failed(win::lastError(ErrnoContext::Directory));
    const auto giveUp = [&](const RunTimeError& error) {
        (void)deleteByHandle(target.get());
        return failed(error);
    };
    FILE_BASIC_INFO times{};
    // 100-ns ticks since 1601.
    times.LastWriteTime.QuadPart = mtimeNs / 100 + 116444736000000000LL;
    DWORD done = 0;
    if ((!bytes.isEmpty() &&
         (!::WriteFile(target.get(), bytes.constData(), DWORD(bytes.size()), &done, nullptr) ||
          done != DWORD(bytes.size()))) ||
        !::FlushFileBuffers(target.get()) || !setAttributes(target.get(), 0, &times))
        return giveUp(win::lastError());
    if (!renameInto(target.get(), toDir.get(), name.toStdWString())) {
        const DWORD error = ::GetLastError();
        if (isExists(error)) {
            (void)giveUp({});
            return {CopyOutcome::Exists, {}};
        }
        ::SetLastError(error);
        return giveUp(win::lastError());
    }
    (void)::FlushFileBuffers(target.get());
    return {CopyOutcome::Copied, {}};
}

std::optional<RunTimeError> removeFile(const QString& path)
{
    ListedDirectory dir;
    const QString name = heldParent(path, dir);
    return removeFile(dir, name);
}

} // namespace platform
