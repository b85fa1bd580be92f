#include "platform/startfolder.h"

#include "platform/paths.h"
#include "platform/posix/posixio.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

const QString FolderPrefix = QStringLiteral("start-");
constexpr int MaxDepth = 8; // our folders are two levels deep

// Where start folders are made, in the order they are tried.
QStringList bases()
{
    QStringList list;
    const QString runtime = decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (isAbsolutePath(runtime))
        list.append(joinPath(cleanDirPath(runtime), QStringLiteral("marvolt")));
    QString cache = decodeName(qgetenv("XDG_CACHE_HOME"));
    if (!isAbsolutePath(cache)) {
        const QString home = decodeName(qgetenv("HOME"));
        cache = isAbsolutePath(home) ? joinPath(cleanDirPath(home), QStringLiteral(".cache"))
                                     : QString();
    }
    if (!cache.isEmpty())
        list.append(joinPath(cleanDirPath(cache), QStringLiteral("marvolt")));
    return list;
}

// Creates `path` and its missing parents, each for us alone.
bool makeDirectories(const QByteArray& path, int depth = 0)
{
    if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST)
        return true;
    if (errno != ENOENT || depth > MaxDepth)
        return false;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0 || !makeDirectories(path.left(slash), depth + 1))
        return false;
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

constexpr int DirectoryNoLink = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;

// A base directory opened, when it is a real directory (no link) of ours.
UnixFd openBase(const QByteArray& path)
{
    UnixFd fd = openFile(path.constData(), DirectoryNoLink);
    struct stat st {};
    if (fd.valid() && (::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid())) {
        errno = EACCES;
        fd.reset();
    }
    return fd;
}

// The names in the directory open at `dirFd` (read through a descriptor of
// its own, so a link put in the folder's place later is never listed).
std::vector<std::string> entryNames(int dirFd)
{
    std::vector<std::string> names;
    const int own = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 3);
    if (own < 0)
        return names;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Empties the directory: links are removed, never followed.
void removeContents(int dirFd, int depth = 0)
{
    for (const std::string& name : entryNames(dirFd)) {
        if (::unlinkat(dirFd, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM))
            continue;
        if (depth < MaxDepth) {
            const UnixFd sub = openFileAt(dirFd, name.c_str(), DirectoryNoLink);
            if (sub.valid())
                removeContents(sub.get(), depth + 1);
        }
        ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    }
}

bool tryLock(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

} // namespace

struct StartFolder::Held {
    UnixFd dir;
};

StartFolder::StartFolder() : m_held(std::make_unique<Held>()) {}

int StartFolder::lockFd() const
{
    return m_held->dir.get();
}

StartFolder::~StartFolder()
{
    if (!m_held->dir.valid() || m_handedOver)
        return;
    removeContents(m_held->dir.get());
    ::rmdir(encodeName(m_path).constData());
}

std::optional<RunTimeError> StartFolder::create(bool (*acceptable)(const QString& path))
{
    std::optional<RunTimeError> error = makeError(err::PathNotFound);
    for (const QString& base : bases()) {
        if (!acceptable(base))
            continue;
        const QByteArray baseBytes = encodeName(base);
        if (!makeDirectories(baseBytes) || !openBase(baseBytes).valid()) {
            error = fromErrno(errno, ErrnoContext::Directory);
            continue;
        }
        QByteArray name = encodeName(joinPath(base, FolderPrefix + QStringLiteral("XXXXXX")));
        if (!::mkdtemp(name.data())) {
            error = fromErrno(errno, ErrnoContext::Directory);
            continue;
        }
        m_held->dir = openFile(name.constData(), DirectoryNoLink);
        // A removal running at this moment may have taken the new, unlocked
        // folder away: then the folder has no links left. The descriptor stays
        // above the standard three, the only ones a started program can inherit.
        struct stat st {};
        if (!m_held->dir.valid() || !liftAboveStandard(m_held->dir) ||
            !tryLock(m_held->dir.get()) || ::fstat(m_held->dir.get(), &st) != 0 ||
            st.st_nlink == 0) {
            error = makeError(err::PathFileAccess);
            m_held->dir.reset();
            ::rmdir(name.constData());
            continue;
        }
        m_path = decodeName(name);
        return std::nullopt;
    }
    return error;
}

std::optional<RunTimeError> StartFolder::addLink(const QString& name, const QString& target)
{
    if (::symlinkat(encodeName(target).constData(), m_held->dir.get(),
                    encodeName(name).constData()) != 0)
        return fromErrno(errno);
    return std::nullopt;
}

std::optional<RunTimeError> StartFolder::addDirectory(const QString& name)
{
    if (::mkdirat(m_held->dir.get(), encodeName(name).constData(), 0700) != 0)
        return fromErrno(errno, ErrnoContext::Directory);
    return std::nullopt;
}

std::optional<RunTimeError> StartFolder::addFile(const QString& name, const QByteArray& bytes)
{
    UnixFd fd = openFileAt(m_held->dir.get(), encodeName(name).constData(),
                           O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!fd.valid())
        return fromErrno(errno);
    if (!writeAll(fd.get(), {bytes.constData(), size_t(bytes.size())}))
        return fromErrno(errno);
    if (!fd.close())
        return fromErrno(errno);
    return std::nullopt;
}

namespace {

// The first `size` bytes of `from` (or all of it, when it has fewer by now)
// written to `to`, read at their offsets whatever else reads the file.
bool copyBytes(int from, int to, off_t size)
{
    std::vector<char> buffer(1024 * 1024);
    for (off_t at = 0; at < size;) {
        const std::size_t want = std::size_t(std::min<off_t>(size - at, off_t(buffer.size())));
        const ssize_t n = retryOnInterrupt([&] { return ::pread(from, buffer.data(), want, at); });
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!writeAll(to, {buffer.data(), std::size_t(n)}))
            return false;
        at += n;
    }
    return true;
}

} // namespace

std::optional<RunTimeError> StartFolder::addFileFrom(const QString& name, QFile& source,
                                                     QFile& added, bool* linked)
{
    const int from = source.handle();
    struct stat st {};
    if (from < 0 || ::fstat(from, &st) != 0 || !S_ISREG(st.st_mode))
        return makeError(err::PathFileAccess);
    const QByteArray entry = encodeName(name);
    // Only its owner can write it, and that is the player: a second name for
    // the same file is then as safe as a copy, and costs nothing. Another
    // file system (the runtime folder is mostly one in memory) needs the copy.
    const bool oursAlone = st.st_uid == ::geteuid() && !(st.st_mode & (S_IWGRP | S_IWOTH));
    const std::string held = "/proc/self/fd/" + std::to_string(from);
    const bool made = oursAlone && ::linkat(AT_FDCWD, held.c_str(), m_held->dir.get(),
                                            entry.constData(), AT_SYMLINK_FOLLOW) == 0;
    UnixFd fd;
    if (made) {
        fd = openFileAt(m_held->dir.get(), entry.constData(), O_RDONLY | O_NOFOLLOW);
        struct stat got {};
        if (!fd.valid() || ::fstat(fd.get(), &got) != 0 || !sameFile(got, st))
            return makeError(err::PathFileAccess);
    } else {
        fd = openFileAt(m_held->dir.get(), entry.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (!fd.valid() || !copyBytes(from, fd.get(), st.st_size) ||
            ::lseek(fd.get(), 0, SEEK_SET) != 0)
            return fromErrno(errno);
    }
    if (!added.open(fd.get(), QIODevice::ReadOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle))
        return makeError(err::PathFileAccess);
    (void)fd.release(); // the QFile closes it now
    if (linked)
        *linked = made;
    return std::nullopt;
}

struct IncomingFile::Held {
    UnixFd dir; // a descriptor of the folder's own, so the file does not hang on the folder object
    UnixFd file;
    std::string temporary, name;
    bool named = false;
};

IncomingFile::IncomingFile(std::unique_ptr<Held> held) : m_held(std::move(held)) {}

IncomingFile::~IncomingFile()
{
    if (m_held->named)
        return;
    m_held->file.reset();
    ::unlinkat(m_held->dir.get(), m_held->temporary.c_str(), 0);
}

std::optional<RunTimeError> IncomingFile::write(const char* data, qint64 size)
{
    if (!m_held->file.valid())
        return makeError(err::PathFileAccess);
    if (!writeAll(m_held->file.get(), {data, std::size_t(size)}))
        return fromErrno(errno);
    return std::nullopt;
}

std::optional<RunTimeError> IncomingFile::finish()
{
    if (!m_held->file.valid() || m_held->named)
        return makeError(err::PathFileAccess);
    if (!m_held->file.close())
        return fromErrno(errno);
    if (!renameNoReplace(m_held->dir.get(), m_held->temporary.c_str(), m_held->dir.get(),
                         m_held->name.c_str()))
        return fromErrno(errno);
    m_held->named = true;
    return std::nullopt;
}

std::optional<RunTimeError> StartFolder::beginFile(const QString& name,
                                                   std::unique_ptr<IncomingFile>& file)
{
    auto held = std::make_unique<IncomingFile::Held>();
    held->dir = UnixFd(::fcntl(m_held->dir.get(), F_DUPFD_CLOEXEC, 3));
    if (!held->dir.valid())
        return fromErrno(errno);
    held->name = encodeName(name).toStdString();
    // Hidden, and not a name a file of ours gets.
    held->temporary = "." + held->name + ".part";
    held->file = openFileAt(held->dir.get(), held->temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (!held->file.valid())
        return fromErrno(errno);
    file.reset(new IncomingFile(std::move(held)));
    return std::nullopt;
}

struct FolderWatch::Held {
    UnixFd probe;
};

FolderWatch::FolderWatch(const StartFolder& folder) : m_held(std::make_unique<Held>())
{
    // "." through the folder's descriptor: the same folder, a description
    // of its own (a lock taken through one conflicts with another's).
    if (folder.lockFd() >= 0)
        m_held->probe = openFileAt(folder.lockFd(), ".", DirectoryNoLink);
}

FolderWatch::~FolderWatch() = default;

bool FolderWatch::valid() const
{
    return m_held->probe.valid();
}

bool FolderWatch::ended() const
{
    if (!valid() || !tryLock(m_held->probe.get()))
        return !valid();
    // Let go at once: the folder is removed by the next start, as any other.
    ::flock(m_held->probe.get(), LOCK_UN);
    return true;
}

void removeEndedStartFolders()
{
    for (const QString& base : bases()) {
        const UnixFd baseFd = openBase(encodeName(base));
        if (!baseFd.valid())
            continue;
        for (const std::string& name : entryNames(baseFd.get())) {
            if (!decodeName(QByteArray::fromStdString(name)).startsWith(FolderPrefix))
                continue;
            const UnixFd folder = openFileAt(baseFd.get(), name.c_str(), DirectoryNoLink);
            if (!folder.valid() || !tryLock(folder.get()))
                continue; // not a folder of ours, or its program still runs
            removeContents(folder.get());
            ::unlinkat(baseFd.get(), name.c_str(), AT_REMOVEDIR);
        }
    }
}

QString plainPathTo(const QString&, bool (*)(const QString&))
{
    return {};
}

} // namespace platform
