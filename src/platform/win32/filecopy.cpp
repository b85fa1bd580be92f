#include "platform/filecopy.h"

#include "platform/paths.h"
#include "platform/win32/winio.h"

#include <QRandomGenerator>

#include <cerrno>

namespace platform {

using win::wide;

namespace {

CopyOutcome failed(const RunTimeError& error)
{
    return {CopyOutcome::Failed, error};
}

// Whether the copy's data is on the disk: flushed through a handle of its
// own. A copy of a read-only file is read-only too, as Windows' own copy
// makes it, and cannot be opened for writing: the attribute is taken off the
// temporary (ours, in the target directory) for the flush and put back after
// it. (Under Wine a read-only file cannot even be opened to change its
// attributes through a handle, so this goes by the temporary's name.)
bool flushCopy(const std::wstring& path)
{
    const DWORD copied = ::GetFileAttributesW(path.c_str());
    if (copied == INVALID_FILE_ATTRIBUTES)
        return false;
    const bool readOnly = copied & FILE_ATTRIBUTE_READONLY;
    if (readOnly && !::SetFileAttributesW(path.c_str(), copied & ~FILE_ATTRIBUTE_READONLY))
        return false;
    const win::Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || !::FlushFileBuffers(file.get()))
        return false;
    return !readOnly || ::SetFileAttributesW(path.c_str(), copied);
}

// The source of a move by copy, removed: a read-only one (every map from a
// CD) too, as the user asked for it to go; its attribute is taken off for the
// removal and put back when it stays.
std::optional<RunTimeError> removeMovedSource(const QString& path)
{
    const std::wstring file = wide(path);
    if (::DeleteFileW(file.c_str()))
        return std::nullopt;
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_READONLY) ||
        !::SetFileAttributesW(file.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        ::SetLastError(error);
        return win::lastError();
    }
    if (!::DeleteFileW(file.c_str())) {
        const RunTimeError why = win::lastError();
        ::SetFileAttributesW(file.c_str(), attributes);
        return why;
    }
    return std::nullopt;
}

} // namespace

CopyOutcome copyFileNoReplace(const QString& sourcePath, const QString& targetDir,
                              const QString& name)
{
    if (!isBareName(name))
        return failed(makeError(err::BadFileName));
    const DWORD dirAttributes = win::attributesOf(wide(targetDir));
    if (dirAttributes == INVALID_FILE_ATTRIBUTES)
        return failed(win::lastError(ErrnoContext::Directory));
    if (!(dirAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return failed(fromErrno(ENOTDIR, ErrnoContext::Directory));
    const DWORD attributes = win::attributesOf(wide(sourcePath));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failed(win::lastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return failed(fromErrno(EISDIR));
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return failed(makeError(err::PathFileAccess));

    // The copy (with the source's time and attributes) goes to a hidden
    // temporary, is flushed, and only then takes its name, never replacing one.
    const std::wstring finalPath = wide(joinPath(targetDir, name));
    std::wstring temporary;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary =
            wide(joinPath(targetDir, QStringLiteral(".%1.%2.marvolt-tmp")
                                         .arg(name)
                                         .arg(QRandomGenerator::global()->generate(), 0, 16)));
        if (::CopyFileExW(wide(sourcePath).c_str(), temporary.c_str(), nullptr, nullptr, nullptr,
                          COPY_FILE_FAIL_IF_EXISTS))
            break;
        if (::GetLastError() != ERROR_FILE_EXISTS)
            return failed(win::lastError());
        temporary.clear();
    }
    if (temporary.empty())
        return failed(makeError(err::FileAlreadyExists));
    const auto giveUp = [&](const RunTimeError& error) {
        ::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(temporary.c_str());
        return failed(error);
    };
    if (!flushCopy(temporary))
        return giveUp(win::lastError());
    if (!::MoveFileExW(temporary.c_str(), finalPath.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            (void)giveUp({});
            return {CopyOutcome::Exists, {}};
        }
        ::SetLastError(error);
        return giveUp(win::lastError());
    }
    return {CopyOutcome::Copied, {}};
}

MoveOutcome moveFileNoReplace(const QString& sourcePath, const QString& targetDir,
                              const QString& name)
{
    if (!isBareName(name))
        return {MoveOutcome::Failed, makeError(err::BadFileName)};
    const DWORD attributes = win::attributesOf(wide(sourcePath));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {MoveOutcome::Failed, win::lastError()};
    // A file on the same volume is renamed; a link is copied as what it leads to.
    if (!(attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        const DWORD dirAttributes = win::attributesOf(wide(targetDir));
        if (dirAttributes == INVALID_FILE_ATTRIBUTES || !(dirAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return {MoveOutcome::Failed, fromErrno(ENOTDIR, ErrnoContext::Directory)};
        if (::MoveFileExW(wide(sourcePath).c_str(), wide(joinPath(targetDir, name)).c_str(),
                          MOVEFILE_WRITE_THROUGH))
            return {MoveOutcome::Moved, {}};
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            return {MoveOutcome::Exists, {}};
        // Another volume, or a name that may not be taken away: the copy
        // gives its own answer, and a source that cannot go stays as well.
    }
    const CopyOutcome copy = copyFileNoReplace(sourcePath, targetDir, name);
    if (copy.result != CopyOutcome::Copied)
        return {copy.result == CopyOutcome::Exists ? MoveOutcome::Exists : MoveOutcome::Failed,
                copy.error};
    if (const std::optional<RunTimeError> error = removeMovedSource(sourcePath))
        return {MoveOutcome::Moved, *error, true};
    return {MoveOutcome::Moved, {}};
}

// Declared where the listed directory's actions use it (listeddir.cpp).
CopyOutcome writeNewFileAt(const QString& targetDir, const QString& name, const QByteArray& bytes,
                           qint64 mtimeNs);

CopyOutcome writeNewFileAt(const QString& targetDir, const QString& name, const QByteArray& bytes,
                           qint64 mtimeNs)
{
    // As the copy above: a hidden temporary, flushed, then given its name.
    const std::wstring finalPath = wide(joinPath(targetDir, name));
    std::wstring temporary;
    win::Handle file;
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        temporary =
            wide(joinPath(targetDir, QStringLiteral(".%1.%2.marvolt-tmp")
                                         .arg(name)
                                         .arg(QRandomGenerator::global()->generate(), 0, 16)));
        file = win::Handle(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid() && ::GetLastError() != ERROR_FILE_EXISTS)
            return failed(win::lastError());
    }
    if (!file.valid())
        return failed(makeError(err::FileAlreadyExists));
    const auto giveUp = [&](const RunTimeError& error) {
        file = win::Handle();
        ::DeleteFileW(temporary.c_str());
        return failed(error);
    };
    // 100-ns ticks since 1601.
    const quint64 ticks = quint64(mtimeNs / 100 + 116444736000000000LL);
    const FILETIME written{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
    DWORD done = 0;
    if ((!bytes.isEmpty() &&
         (!::WriteFile(file.get(), bytes.constData(), DWORD(bytes.size()), &done, nullptr) ||
          done != DWORD(bytes.size()))) ||
        !::SetFileTime(file.get(), nullptr, nullptr, &written) || !::FlushFileBuffers(file.get()))
        return giveUp(win::lastError());
    file = win::Handle();
    if (!::MoveFileExW(temporary.c_str(), finalPath.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            ::DeleteFileW(temporary.c_str());
            return {CopyOutcome::Exists, {}};
        }
        ::SetLastError(error);
        return giveUp(win::lastError());
    }
    return {CopyOutcome::Copied, {}};
}

std::optional<RunTimeError> removeFile(const QString& path)
{
    if (!::DeleteFileW(wide(path).c_str()))
        return win::lastError();
    return std::nullopt;
}

} // namespace platform
