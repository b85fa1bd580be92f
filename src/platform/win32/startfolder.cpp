#include "platform/startfolder.h"

#include "platform/paths.h"
#include "platform/win32/winio.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <io.h>
#include <vector>

// Start folders on Windows: below %LOCALAPPDATA%\Marvolt, shown by their
// short (8.3) path where the long one is not plain. The folder is held by an
// open handle that does not let it be deleted; the started program inherits
// the handle, so the folder stays exactly as long as the program runs. A
// game directory without a plain short path is reached through a junction,
// which needs no privilege; a file is copied (a link to a file would need one).
namespace platform {

using win::wide;

namespace {

const QString FolderPrefix = QStringLiteral("start-");
constexpr int MaxDepth = 8;

QString base()
{
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!isAbsolutePath(local))
        return {};
    return joinPath(cleanDirPath(local), QStringLiteral("Marvolt"));
}

QString shortPath(const QString& path)
{
    const std::wstring longPath = wide(path);
    const DWORD size = ::GetShortPathNameW(longPath.c_str(), nullptr, 0);
    if (size == 0)
        return path;
    std::wstring shortened(size, L'\0');
    const DWORD n = ::GetShortPathNameW(longPath.c_str(), shortened.data(), size);
    if (n == 0 || n >= size)
        return path;
    shortened.resize(n);
    return QString::fromStdWString(shortened);
}

// Empties the directory: junctions and links are removed, never followed.
void removeContents(const QString& dir, int depth = 0)
{
    const std::wstring pattern = wide(joinPath(dir, QStringLiteral("*")));
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring_view name(found.cFileName);
        if (name == L"." || name == L"..")
            continue;
        const QString path = joinPath(dir, win::fromWide(found.cFileName));
        const std::wstring entry = wide(path);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
            ::SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ::DeleteFileW(entry.c_str());
            continue;
        }
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && depth < MaxDepth)
            removeContents(path, depth + 1);
        ::RemoveDirectoryW(entry.c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// The folder opened so that nobody can delete it while the handle is open.
win::Handle holdFolder(const QString& path)
{
    return win::Handle(::CreateFileW(
        wide(path).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

} // namespace

// The hold as a C run-time descriptor, which the program start hands on.
struct StartFolder::Held {
    int fd = -1;
    ~Held()
    {
        if (fd >= 0)
            ::_close(fd);
    }
};

StartFolder::StartFolder() : m_held(std::make_unique<Held>()) {}

int StartFolder::lockFd() const
{
    return m_held->fd;
}

StartFolder::~StartFolder()
{
    if (m_held->fd < 0 || m_handedOver)
        return;
    ::_close(m_held->fd);
    m_held->fd = -1;
    removeContents(m_path);
    ::RemoveDirectoryW(wide(m_path).c_str());
}

std::optional<RunTimeError> StartFolder::create(bool (*acceptable)(const QString& path))
{
    const QString longBase = base();
    if (longBase.isEmpty())
        return makeError(err::PathNotFound);
    if (!::CreateDirectoryW(wide(longBase).c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS)
        return win::lastError(ErrnoContext::Directory);
    const QString where = shortPath(longBase);
    if (!acceptable(where))
        return makeError(err::PathNotFound);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            FolderPrefix + QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16);
        const QString path = joinPath(where, name);
        if (!::CreateDirectoryW(wide(path).c_str(), nullptr)) {
            if (::GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return win::lastError(ErrnoContext::Directory);
        }
        win::Handle hold = holdFolder(path);
        if (!hold.valid()) {
            ::RemoveDirectoryW(wide(path).c_str());
            return makeError(err::PathFileAccess);
        }
        const int fd = ::_open_osfhandle(intptr_t(hold.get()), _O_RDONLY);
        if (fd < 0)
            return makeError(err::PathFileAccess);
        (void)hold.release();
        m_held->fd = fd;
        m_path = path;
        return std::nullopt;
    }
    return makeError(err::FileAlreadyExists);
}

std::optional<RunTimeError> StartFolder::addLink(const QString& name, const QString& target)
{
    const std::wstring entry = wide(joinPath(m_path, name));
    if (isDirectory(target)) {
        const QString real = resolvedPath(target);
        // Without it the start cannot go on: the game directory's own path
        // never goes on DOSBox's command line.
        if (!win::makeJunction(entry, wide(real.isEmpty() ? target : real)))
            return makeError(err::NoJunction);
        return std::nullopt;
    }
    if (!::CopyFileW(wide(target).c_str(), entry.c_str(), TRUE))
        return win::lastError();
    return std::nullopt;
}

std::optional<RunTimeError> StartFolder::addDirectory(const QString& name)
{
    if (!::CreateDirectoryW(wide(joinPath(m_path, name)).c_str(), nullptr))
        return win::lastError(ErrnoContext::Directory);
    return std::nullopt;
}

std::optional<RunTimeError> StartFolder::addFile(const QString& name, const QByteArray& bytes)
{
    const win::Handle file(::CreateFileW(wide(joinPath(m_path, name)).c_str(), GENERIC_WRITE, 0,
                                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return win::lastError();
    DWORD written = 0;
    if (!::WriteFile(file.get(), bytes.constData(), DWORD(bytes.size()), &written, nullptr) ||
        written != DWORD(bytes.size()))
        return win::lastError();
    return std::nullopt;
}

std::optional<RunTimeError> StartFolder::addFileFrom(const QString& name, QFile& source,
                                                     QFile& added, bool* linked)
{
    // Always a copy: a hard link is made by a path, not by the handle held,
    // and who else may write a file is a matter of its access list here.
    const HANDLE from =
        source.handle() < 0 ? INVALID_HANDLE_VALUE : HANDLE(::_get_osfhandle(source.handle()));
    LARGE_INTEGER size{};
    if (from == INVALID_HANDLE_VALUE || ::GetFileType(from) != FILE_TYPE_DISK ||
        !::GetFileSizeEx(from, &size))
        return makeError(err::PathFileAccess);
    win::Handle copy(::CreateFileW(wide(joinPath(m_path, name)).c_str(),
                                   GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy.valid())
        return win::lastError();
    // The bytes it had when it was opened, each read at its offset.
    std::vector<char> buffer(1024 * 1024);
    for (LONGLONG at = 0; at < size.QuadPart;) {
        OVERLAPPED where{};
        where.Offset = DWORD(at);
        where.OffsetHigh = DWORD(at >> 32);
        const DWORD want = DWORD(qMin<LONGLONG>(size.QuadPart - at, LONGLONG(buffer.size())));
        DWORD got = 0;
        if (!::ReadFile(from, buffer.data(), want, &got, &where)) {
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            return win::lastError();
        }
        if (got == 0)
            break;
        DWORD written = 0;
        if (!::WriteFile(copy.get(), buffer.data(), got, &written, nullptr) || written != got)
            return win::lastError();
        at += got;
    }
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(copy.get(), start, nullptr, FILE_BEGIN))
        return win::lastError();
    const int fd = ::_open_osfhandle(intptr_t(copy.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return makeError(err::PathFileAccess);
    (void)copy.release();
    if (!added.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        return makeError(err::PathFileAccess);
    }
    if (linked)
        *linked = false;
    return std::nullopt;
}

struct IncomingFile::Held {
    win::Handle file;
    QString temporary, name; // full paths below the folder
    bool named = false;
};

IncomingFile::IncomingFile(std::unique_ptr<Held> held) : m_held(std::move(held)) {}

IncomingFile::~IncomingFile()
{
    if (m_held->named)
        return;
    m_held->file.reset();
    ::DeleteFileW(wide(m_held->temporary).c_str());
}

std::optional<RunTimeError> IncomingFile::write(const char* data, qint64 size)
{
    if (!m_held->file.valid())
        return makeError(err::PathFileAccess);
    while (size > 0) {
        const DWORD want = DWORD(qMin<qint64>(size, 1 << 20));
        DWORD written = 0;
        if (!::WriteFile(m_held->file.get(), data, want, &written, nullptr) || written == 0)
            return win::lastError();
        data += written;
        size -= written;
    }
    return std::nullopt;
}

std::optional<RunTimeError> IncomingFile::finish()
{
    if (!m_held->file.valid() || m_held->named)
        return makeError(err::PathFileAccess);
    if (!::FlushFileBuffers(m_held->file.get()))
        return win::lastError();
    m_held->file.reset();
    // Without MOVEFILE_REPLACE_EXISTING: an entry of that name stays as it is.
    if (!::MoveFileExW(wide(m_held->temporary).c_str(), wide(m_held->name).c_str(), 0))
        return win::lastError();
    m_held->named = true;
    return std::nullopt;
}

std::optional<RunTimeError> StartFolder::beginFile(const QString& name,
                                                   std::unique_ptr<IncomingFile>& file)
{
    auto held = std::make_unique<IncomingFile::Held>();
    held->name = joinPath(m_path, name);
    held->temporary = joinPath(m_path, QStringLiteral(".") + name + QStringLiteral(".part"));
    held->file = win::Handle(::CreateFileW(wide(held->temporary).c_str(), GENERIC_WRITE, 0, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held->file.valid())
        return win::lastError();
    file.reset(new IncomingFile(std::move(held)));
    return std::nullopt;
}

struct FolderWatch::Held {
    QString path;
};

FolderWatch::FolderWatch(const StartFolder& folder) : m_held(std::make_unique<Held>())
{
    if (folder.lockFd() >= 0)
        m_held->path = folder.path();
}

FolderWatch::~FolderWatch() = default;

bool FolderWatch::valid() const
{
    return !m_held->path.isEmpty();
}

bool FolderWatch::ended() const
{
    if (!valid())
        return true;
    // Opening it for deletion fails while a program holds it (as
    // removeEndedStartFolders finds); a folder gone has ended too.
    win::Handle probe(::CreateFileW(
        wide(m_held->path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return probe.valid() || ::GetLastError() == ERROR_FILE_NOT_FOUND ||
           ::GetLastError() == ERROR_PATH_NOT_FOUND;
}

void removeEndedStartFolders()
{
    const QString where = base();
    if (where.isEmpty())
        return;
    const std::wstring pattern = wide(joinPath(where, FolderPrefix + QStringLiteral("*")));
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue; // not a folder of ours
        const QString path = joinPath(where, win::fromWide(found.cFileName));
        // Opening it for deletion fails while a program holds it. Closed
        // again before the folder is emptied: Wine lists a directory only
        // where nobody holds it for deletion.
        win::Handle probe(::CreateFileW(
            wide(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
            nullptr));
        if (!probe.valid())
            continue;
        probe.reset();
        removeContents(path);
        ::RemoveDirectoryW(wide(path).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

QString plainPathTo(const QString& dir, bool (*acceptable)(const QString& path))
{
    const QString shortened = cleanDirPath(shortPath(dir));
    return isDirectory(shortened) && acceptable(shortened) ? shortened : QString();
}

} // namespace platform
