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

// Whether the file's data is on the disk: a handle of its own, flushed.
bool flushFile(const std::wstring& path)
{
    const win::Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() && ::FlushFileBuffers(file.get());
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
    if (!flushFile(temporary))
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
    if (const std::optional<RunTimeError> error = removeFile(sourcePath))
        return {MoveOutcome::Moved, *error, true};
    return {MoveOutcome::Moved, {}};
}

std::optional<RunTimeError> removeFile(const QString& path)
{
    if (!::DeleteFileW(wide(path).c_str()))
        return win::lastError();
    return std::nullopt;
}

} // namespace platform
