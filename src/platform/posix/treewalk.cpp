#include "platform/treewalk.h"

#include "platform/paths.h"
#include "platform/posix/posixio.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

struct WalkFolder::Held {
    UnixFd fd;
    struct stat st {};
};

namespace {

qint64 nsOf(const struct timespec& t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::optional<WalkFolder> held(QString path, UnixFd fd, RunTimeError* error)
{
    auto h = std::make_shared<WalkFolder::Held>();
    if (!fd.valid() || ::fstat(fd.get(), &h->st) != 0 || !S_ISDIR(h->st.st_mode)) {
        if (error)
            *error = fromErrno(fd.valid() ? ENOTDIR : errno, ErrnoContext::Directory);
        return std::nullopt;
    }
    h->fd = std::move(fd);
    return WalkFolder(std::move(path), std::move(h));
}

} // namespace

WalkFolder::WalkFolder(QString path, std::shared_ptr<Held> held)
    : m_path(std::move(path)), m_held(std::move(held))
{
}

std::optional<WalkFolder> WalkFolder::openRoot(const QString& path, RunTimeError* error)
{
    return held(cleanDirPath(path),
                openFile(encodeName(path).constData(), O_RDONLY | O_DIRECTORY), error);
}

std::optional<WalkFolder> WalkFolder::openSub(const QString& name, RunTimeError* error) const
{
    return held(joinPath(m_path, name),
                openFileAt(m_held->fd.get(), encodeName(name).constData(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW),
                error);
}

FolderStamp WalkFolder::stamp() const
{
    struct stat st {};
    if (::fstat(m_held->fd.get(), &st) != 0)
        st = m_held->st;
    return {nsOf(st.st_mtim), {quint64(st.st_dev), quint64(st.st_ino)}};
}

bool WalkFolder::list(std::vector<Entry>& out) const
{
    DirHandle dir(m_held->fd.get(), ".");
    if (!dir.valid())
        return false;
    errno = 0;
    while (const dirent* e = dir.next()) {
        Kind kind = Kind::Other;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dir.fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_LNK;
        }
        if (type == DT_REG)
            kind = Kind::File;
        else if (type == DT_DIR)
            kind = Kind::Folder;
        out.push_back({decodeName(QByteArray(e->d_name)), kind});
        errno = 0;
    }
    return errno == 0;
}

std::optional<FileStamp> WalkFolder::fileStamp(const QString& name) const
{
    struct stat st {};
    if (::fstatat(m_held->fd.get(), encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{st.st_size, nsOf(st.st_mtim)};
}

std::optional<QByteArray> WalkFolder::readFile(const QString& name, qint64 cap,
                                               FileStamp& stamp) const
{
    const UnixFd fd = openFileAt(m_held->fd.get(), encodeName(name).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > cap)
        return std::nullopt;
    stamp = {st.st_size, nsOf(st.st_mtim)};
    // A byte more than the stat tells, so that the end shows without growing.
    QByteArray bytes(qsizetype(qMin<qint64>(st.st_size + 1, cap)), Qt::Uninitialized);
    qsizetype have = 0;
    for (;;) {
        if (have == bytes.size()) {
            // Grown since the stat: read on up to the cap.
            if (bytes.size() >= cap)
                return std::nullopt;
            bytes.resize(qMin<qint64>(cap + 1, bytes.size() + 4096));
        }
        const ssize_t got = readSome(fd.get(), bytes.data() + have, std::size_t(bytes.size() - have));
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        have += got;
    }
    if (have > cap)
        return std::nullopt;
    bytes.truncate(have);
    return bytes;
}

std::optional<QString> privateDataFolder(RunTimeError* error)
{
    QByteArray base = qgetenv("XDG_DATA_HOME");
    if (base.isEmpty() || !base.startsWith('/'))
        base = qgetenv("HOME") + "/.local/share";
    const auto fail = [error](int e) -> std::optional<QString> {
        if (error)
            *error = fromErrno(e, ErrnoContext::Directory);
        return std::nullopt;
    };
    // The base folders are the player's; missing ones are made as mkdir -p would.
    for (qsizetype at = base.indexOf('/', 1); at > 0; at = base.indexOf('/', at + 1))
        (void)::mkdir(base.left(at).constData(), 0700);
    if (::mkdir(base.constData(), 0700) != 0 && errno != EEXIST)
        return fail(errno);
    const UnixFd parent = openFile(base.constData(), O_RDONLY | O_DIRECTORY);
    if (!parent.valid())
        return fail(errno);
    if (::mkdirat(parent.get(), "marvolt", 0700) != 0 && errno != EEXIST)
        return fail(errno);
    const UnixFd own = openFileAt(parent.get(), "marvolt", O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    struct stat st {};
    if (!own.valid() || ::fstat(own.get(), &st) != 0)
        return fail(errno);
    if (st.st_uid != ::geteuid())
        return fail(EACCES);
    if ((st.st_mode & 07777) != 0700 && ::fchmod(own.get(), 0700) != 0)
        return fail(errno);
    return decodeName(base + "/marvolt");
}

} // namespace platform
