#include "platform/filebeside.h"

#include "platform/paths.h"
#include "platform/posix/beneath.h"
#include "platform/posix/namesnocase.h"
#include "platform/posix/posixio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

// Finding and reading a file beside another through the open folder, and
// telling whether it may have changed since.
namespace platform {
namespace {

// How long a modification time must lie before the lookup to be trusted.
constexpr qint64 SettledNs = 2'000'000'000;

qint64 mtimeNsOf(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

qint64 nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// At most maxBytes + 1 bytes, so that a file grown past the cap since it was
// looked at is noticed.
std::optional<QByteArray> readCapped(int fd, qsizetype maxBytes)
{
    QByteArray bytes(maxBytes + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = readSome(fd, bytes.data() + got, std::size_t(bytes.size() - got));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    if (got > maxBytes)
        return std::nullopt;
    bytes.truncate(got);
    return bytes;
}

} // namespace

FileBeside readFileBeside(const QString& dir, const QString& name, qsizetype maxBytes)
{
    FileBeside found;
    found.stamps.lookedNs = nowNs();
    const UnixFd dirFd = openDirectory(encodeName(dir).constData());
    struct stat dirSt {};
    if (!dirFd.valid() || ::fstat(dirFd.get(), &dirSt) != 0)
        return found;
    found.stamps.dirMtimeNs = mtimeNsOf(dirSt);

    DirHandle listing(dirFd.get(), ".");
    const QStringList spellings = listing.valid() ? namesNoCase(listing, name) : QStringList();
    for (const QString& spelling : spellings) {
        // A link is followed only while it stays in the folder: a file
        // elsewhere is not shown through one planted beside the other.
        EntryBelow entry;
        if (findEntryBelow(dirFd.get(), encodeName(spelling).toStdString(), entry) !=
                Reach::Found ||
            !entry.exists)
            continue;
        const UnixFd fd = openFileAt(entry.dir.get(), entry.name.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            !sameFile(st, entry.st))
            continue;
        found.stamps.name = spelling;
        found.stamps.size = st.st_size;
        found.stamps.mtimeNs = mtimeNsOf(st);
        if (st.st_size <= maxBytes)
            found.bytes = readCapped(fd.get(), maxBytes);
        break;
    }
    return found;
}

bool fileBesideUnchanged(const QString& dir, const FileBesideStamps& stamps)
{
    if (stamps.lookedNs - stamps.dirMtimeNs < SettledNs ||
        (!stamps.name.isEmpty() && stamps.lookedNs - stamps.mtimeNs < SettledNs))
        return false;
    struct stat st {};
    if (::stat(encodeName(dir).constData(), &st) != 0 || mtimeNsOf(st) != stamps.dirMtimeNs)
        return false;
    if (stamps.name.isEmpty())
        return true;
    return ::stat(encodeName(joinPath(dir, stamps.name)).constData(), &st) == 0 &&
           S_ISREG(st.st_mode) && st.st_size == stamps.size && mtimeNsOf(st) == stamps.mtimeNs;
}

} // namespace platform
