#include "platform/namelist.h"
#include "platform/paths.h"
#include "platform/win32/winio.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

// Directory listing and names on Windows: a backslash (a slash is read as
// one too), roots that are drive letters or shares, names as UTF-16 (held
// as UTF-8 in the name lists), letter case ignored as the file systems do.
namespace platform {

using win::wide;

QChar separator()
{
    return QLatin1Char('\\');
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

QString pathRoot(const QString& path)
{
    // C:\ (a drive's root)
    if (path.size() >= 3 && path.at(0).isLetter() && path.at(0).unicode() < 0x80 &&
        path.at(1) == QLatin1Char(':') && isSeparator(path.at(2)))
        return path.left(2) + separator();
    // \\server\share\ (a share's root)
    if (path.size() >= 2 && isSeparator(path.at(0)) && isSeparator(path.at(1))) {
        qsizetype server = 2;
        while (server < path.size() && !isSeparator(path.at(server)))
            ++server;
        qsizetype share = server + 1;
        while (share < path.size() && !isSeparator(path.at(share)))
            ++share;
        if (server == 2 || server >= path.size() || share == server + 1)
            return {};
        QString root = path.left(share) + separator();
        root.replace(QLatin1Char('/'), separator());
        return root;
    }
    return {};
}

bool isAbsolutePath(const QString& path)
{
    return !pathRoot(path).isEmpty();
}

bool isRootPath(const QString& path)
{
    const QString root = pathRoot(path);
    return !root.isEmpty() && (path.size() == root.size() ||
                               (path.size() + 1 == root.size() && !isSeparator(path.back())));
}

namespace {

QString orCurrent(const QString& dir)
{
    return dir.isEmpty() ? QStringLiteral(".") : dir;
}

bool hasKind(DWORD attributes, EntryKind kind)
{
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    const bool directory = attributes & FILE_ATTRIBUTE_DIRECTORY;
    switch (kind) {
    case EntryKind::File:
        return !directory && !(attributes & FILE_ATTRIBUTE_DEVICE);
    case EntryKind::Directory:
        return directory;
    case EntryKind::Any:
        return true;
    }
    return false;
}

// Calls `each` with every entry of `dir` but "." and ".."; false (errno set)
// when the directory cannot be read.
template <class Each> bool forEachEntry(const QString& dir, Each each)
{
    const std::wstring pattern = wide(joinPath(dir, QStringLiteral("*")));
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                           FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // A drive's root may hold nothing at all, not even "." and "..".
        if (::GetLastError() == ERROR_FILE_NOT_FOUND &&
            hasKind(win::attributesOf(wide(dir)), EntryKind::Directory))
            return true;
        return win::failed();
    }
    do {
        const std::wstring_view name(found.cFileName);
        if (name != L"." && name != L"..")
            each(found);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return true;
}

} // namespace

QStringList entriesNoCase(const QString& dir, const QString& name)
{
    if (!isBareName(name))
        return {};
    NoCaseSpellings spellings(name);
    const bool listed = forEachEntry(orCurrent(dir), [&](const WIN32_FIND_DATAW& e) {
        spellings.offer(win::fromWide(e.cFileName));
    });
    if (!listed && !spellings.hasExact() &&
        win::attributesOf(wide(joinPath(orCurrent(dir), name))) != INVALID_FILE_ATTRIBUTES)
        spellings.markExact();
    return spellings.take();
}

QString findEntryNoCase(const QString& dir, const QString& name, EntryKind kind)
{
    for (const QString& entry : entriesNoCase(dir, name)) {
        if (hasKind(win::attributesOf(wide(joinPath(orCurrent(dir), entry))), kind))
            return entry;
    }
    return {};
}

QString currentDirectory()
{
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring dir(size, L'\0');
    const DWORD n = ::GetCurrentDirectoryW(size, dir.data());
    if (n == 0 || n >= size)
        return {};
    dir.resize(n);
    return QString::fromStdWString(dir);
}

std::optional<RunTimeError> setCurrentDirectory(const QString& path)
{
    if (path.isEmpty())
        return makeError(err::PathNotFound);
    if (!::SetCurrentDirectoryW(wide(path).c_str()))
        return win::lastError(ErrnoContext::Directory);
    return std::nullopt;
}

QString resolvedPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const win::Handle file(::CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
    if (!file.valid())
        return {};
    return QString::fromStdWString(win::finalPath(file.get()));
}

Qt::CaseSensitivity pathCaseSensitivity()
{
    return Qt::CaseInsensitive;
}

std::optional<RunTimeError> makeDirectory(const QString& path)
{
    if (!::CreateDirectoryW(wide(path).c_str(), nullptr))
        return win::lastError(ErrnoContext::Directory);
    return std::nullopt;
}

std::optional<RunTimeError> removeDirectory(const QString& path)
{
    if (!::RemoveDirectoryW(wide(path).c_str()))
        return win::lastError(ErrnoContext::RemoveDirectory);
    return std::nullopt;
}

namespace {

// Whether `path` lies below `dir` by whole components; both in list form.
bool textBelow(const QString& path, const QString& dir)
{
    return path.size() > dir.size() &&
           win::samePath(path.left(dir.size()).toStdWString(), dir.toStdWString()) &&
           (isRootPath(dir) || isSeparator(path.at(dir.size())));
}

bool sameReal(const std::wstring& a, const std::wstring& b)
{
    return !a.empty() && win::samePath(a, b);
}

} // namespace

RemovalBelow removeDirectoryBelow(const QString& base, const QString& path)
{
    // The directory is opened once, itself (a link or junction at its end is
    // not followed), for deletion and shared with nobody who would delete or
    // rename it; what it is and where it lies are read from that handle, and
    // the removal goes through the same handle. A junction swapped in on the
    // way after the check cannot move the removal elsewhere.
    const QString cleanBase = cleanDirPath(base);
    const QString cleanPath = cleanDirPath(path);
    const std::wstring realBase = win::realDirectory(wide(cleanBase));
    const win::Handle dir =
        realBase.empty()
            ? win::Handle()
            : win::Handle(::CreateFileW(wide(cleanPath).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr));
    if (!dir.valid()) {
        const DWORD why = ::GetLastError();
        if (win::samePath(cleanPath.toStdWString(), cleanBase.toStdWString()) ||
            sameReal(win::realDirectory(wide(cleanPath)), realBase))
            return {RemovalBelow::Base, {}};
        if (!textBelow(cleanPath, cleanBase))
            return {RemovalBelow::Outside, {}};
        ::SetLastError(why);
        return {RemovalBelow::Failed, win::lastError(ErrnoContext::RemoveDirectory)};
    }
    FILE_ATTRIBUTE_TAG_INFO kind{};
    if (!::GetFileInformationByHandleEx(dir.get(), FileAttributeTagInfo, &kind, sizeof kind))
        return {RemovalBelow::Failed, win::lastError(ErrnoContext::RemoveDirectory)};
    const std::wstring real = win::finalPath(dir.get());
    if (kind.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link or junction: one that names the game directory is that; any
        // other is not a directory to remove here (as a link is not on Linux).
        if (sameReal(win::realDirectory(wide(cleanPath)), realBase))
            return {RemovalBelow::Base, {}};
        const std::wstring parent = real.substr(0, real.find_last_of(L'\\'));
        if (real.empty() || !win::isWithin(parent, realBase))
            return {RemovalBelow::Outside, {}};
        return {RemovalBelow::Failed, fromErrno(ENOTDIR, ErrnoContext::RemoveDirectory)};
    }
    if (sameReal(real, realBase))
        return {RemovalBelow::Base, {}};
    if (real.empty() || !win::isWithin(real, realBase))
        return {RemovalBelow::Outside, {}};
    if (!(kind.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {RemovalBelow::Failed, fromErrno(ENOTDIR, ErrnoContext::RemoveDirectory)};
    // Removed when the handle closes; a directory that is not empty is refused here.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(dir.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition))
        return {RemovalBelow::Failed, win::lastError(ErrnoContext::RemoveDirectory)};
    return {RemovalBelow::Done, {}};
}

bool isDirectory(const QString& path)
{
    return hasKind(win::attributesOf(wide(path)), EntryKind::Directory);
}

bool isRegularFile(const QString& path)
{
    return hasKind(win::attributesOf(wide(path)), EntryKind::File);
}

std::optional<RunTimeError> readDirectory(const QString& dir, const EntryFilter& keep,
                                          NameList* directories, NameList* files,
                                          NoCaseLookup* lookup)
{
    ListedDirectory held;
    if (auto error = holdDirectory(dir, held))
        return error;
    return readDirectory(held, keep, directories, files, lookup);
}

} // namespace platform
