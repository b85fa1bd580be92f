#include "platform/regularfile.h"

#include "platform/paths.h"
#include "platform/posix/beneath.h"
#include "platform/posix/listedheld.h"
#include "platform/posix/posixio.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

FileStamp stampOf(const struct stat& st)
{
    return FileStamp{st.st_size, qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                     qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

std::optional<FileStamp> stampOf(const char* path)
{
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampOf(st);
}

// The descriptor handed to `file`, which closes it from then on.
bool handOver(UnixFd& fd, QFile& file)
{
    if (!file.open(fd.get(), QIODevice::ReadOnly | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle))
        return false;
    (void)fd.release();
    return true;
}

} // namespace

std::optional<FileStamp> regularFileStamp(const QString& path)
{
    return stampOf(encodeName(path).constData());
}

FolderStamps::FolderStamps(const QString& dir) : m_dir(dir), m_path(encodeName(dir))
{
    if (!m_path.endsWith('/'))
        m_path.append('/');
    m_prefix = m_path.size();
}

std::optional<FileStamp> FolderStamps::of(QByteArrayView name)
{
    m_path.truncate(m_prefix);
    m_path.append(name);
    return stampOf(m_path.constData());
}

bool openRegularFile(const QString& path, QFile& file, qint64& size)
{
    // Below the file's own folder: a link planted there that leads out of it
    // opens nothing.
    const QByteArray bytes = encodeName(path);
    const qsizetype slash = bytes.lastIndexOf('/');
    const UnixFd dir = openDirectory(slash < 0    ? "."
                                     : slash == 0 ? "/"
                                                  : bytes.left(slash).constData());
    EntryBelow entry;
    if (!dir.valid() ||
        findEntryBelow(dir.get(), bytes.mid(slash + 1).toStdString(), entry) != Reach::Found ||
        !entry.exists)
        return false;
    struct stat st {};
    UnixFd fd = openFileAt(entry.dir.get(), entry.name.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !sameFile(st, entry.st) || !handOver(fd, file))
        return false;
    size = st.st_size;
    return true;
}

bool openFileIn(const ListedDirectory& dir, const QString& name, QFile& file, FileStamp& stamp)
{
    const ListedDirectory::Held* held = dir.held();
    if (!held || !isBareName(name))
        return false;
    struct stat st {};
    UnixFd fd = openFileAt(held->fd.get(), encodeName(name).constData(),
                           O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !handOver(fd, file))
        return false;
    stamp = stampOf(st);
    return true;
}

bool openRecordFile(const QString& path, QFile& file, qint64& size)
{
    struct stat st {};
    UnixFd fd = openForReading(encodeName(path).constData(), st);
    if (!fd.valid() || !S_ISREG(st.st_mode) || !handOver(fd, file))
        return false;
    size = st.st_size;
    return true;
}

std::optional<QByteArray> readRecordFile(const QString& path, qint64 limit)
{
    struct stat st {};
    const UnixFd fd = openForReading(encodeName(path).constData(), st);
    if (!fd.valid() || !S_ISREG(st.st_mode) || st.st_size > limit)
        return std::nullopt;
    // One byte beyond the size it had, to see it grow past the limit since.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = readSome(fd.get(), bytes.data() + got, std::size_t(bytes.size() - got));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += qsizetype(n);
    }
    if (got > limit)
        return std::nullopt;
    bytes.truncate(got);
    return bytes;
}

} // namespace platform
