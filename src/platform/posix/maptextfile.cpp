#include "maps/maptext.h"
#include "platform/paths.h"
#include "platform/posix/beneath.h"
#include "platform/posix/posixio.h"

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <time.h>

// Finding and reading the text file beside a map, and telling whether it
// may have changed since.
namespace maps {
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

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The names in the directory that spell `name` in another letter case (or
// the same), the map's own spelling of the extension first.
QStringList namesNoCase(int dirFd, const QString& name, const QString& preferred)
{
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return {};
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(copy));
    if (!dir) {
        ::close(copy);
        return {};
    }
    QStringList names;
    bool hasPreferred = false;
    while (const dirent* e = ::readdir(dir.get())) {
        const QString entry = platform::decodeName(QByteArray(e->d_name));
        if (entry == preferred)
            hasPreferred = true;
        else if (entry.compare(name, Qt::CaseInsensitive) == 0)
            names.append(entry);
    }
    std::sort(names.begin(), names.end());
    if (hasPreferred)
        names.prepend(preferred);
    return names;
}

// At most MaxMapTextBytes + 1 bytes, so that a file grown past the limit
// since it was looked at is noticed.
std::optional<QByteArray> readCapped(int fd)
{
    QByteArray bytes(MaxMapTextBytes + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            platform::readSome(fd, bytes.data() + got, std::size_t(bytes.size() - got));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    if (got > MaxMapTextBytes)
        return std::nullopt;
    bytes.truncate(got);
    return bytes;
}

} // namespace

MapTextLookup readMapTextBeside(const QString& mapPath)
{
    MapTextLookup found;
    found.source.lookedNs = nowNs();
    const platform::PathParts place = platform::splitPath(mapPath);
    if (place.name.isEmpty())
        return found;
    const platform::UnixFd dir =
        platform::openDirectory(platform::encodeName(place.dir).constData());
    struct stat dirSt {};
    if (!dir.valid() || ::fstat(dir.get(), &dirSt) != 0)
        return found;
    found.source.dirMtimeNs = mtimeNsOf(dirSt);

    const QString preferred = mapTextNameFor(place.name);
    for (const QString& name : namesNoCase(dir.get(), preferred, preferred)) {
        // A link is followed only while it stays in the map's folder: a text
        // file elsewhere is not shown through one planted beside the map.
        platform::EntryBelow entry;
        if (platform::findEntryBelow(dir.get(), platform::encodeName(name).toStdString(),
                                     entry) != platform::Reach::Found ||
            !entry.exists)
            continue;
        const platform::UnixFd fd = platform::openFileAt(
            entry.dir.get(), entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            !platform::sameFile(st, entry.st))
            continue;
        found.source.name = name;
        found.source.size = st.st_size;
        found.source.mtimeNs = mtimeNsOf(st);
        if (st.st_size <= MaxMapTextBytes) {
            if (const auto bytes = readCapped(fd.get()))
                found.text = readMapText(*bytes);
        }
        break;
    }
    return found;
}

bool mapTextUnchanged(const QString& mapPath, const MapTextSource& source)
{
    if (source.lookedNs - source.dirMtimeNs < SettledNs ||
        (!source.name.isEmpty() && source.lookedNs - source.mtimeNs < SettledNs))
        return false;
    const platform::PathParts place = platform::splitPath(mapPath);
    struct stat st {};
    if (::stat(platform::encodeName(place.dir).constData(), &st) != 0 ||
        mtimeNsOf(st) != source.dirMtimeNs)
        return false;
    if (source.name.isEmpty())
        return true;
    return ::stat(platform::encodeName(platform::joinPath(place.dir, source.name)).constData(),
                  &st) == 0 &&
           S_ISREG(st.st_mode) && st.st_size == source.size && mtimeNsOf(st) == source.mtimeNs;
}

} // namespace maps
