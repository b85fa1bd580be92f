#include "platform/trash.h"

#include "platform/durablefile.h"
#include "platform/paths.h"
#include "platform/posix/listedheld.h"
#include "platform/posix/posixio.h"

#include <QByteArray>
#include <QDateTime>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The longest name a file system here takes, in bytes.
constexpr qsizetype NameMax = 255;
constexpr char InfoSuffix[] = ".trashinfo";
constexpr qsizetype InfoSuffixSize = sizeof InfoSuffix - 1;

bool makeDirectory(const QByteArray& path)
{
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

// A per-user trash directory must be a real directory of ours, not a link
// or a directory someone else planted.
bool ownDirectory(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype cut = path.lastIndexOf('/');
    return cut <= 0 ? QByteArray("/") : path.left(cut);
}

// The top directory of the file system that holds `dir` (a real path).
QByteArray fileSystemTop(QByteArray dir, dev_t device)
{
    while (dir != "/") {
        const QByteArray parent = parentOf(dir);
        struct stat st {};
        if (::stat(parent.constData(), &st) != 0 || st.st_dev != device)
            break;
        dir = parent;
    }
    return dir;
}

// The name the file is stored under on the `counter`-th try: its own name,
// "-counter" appended after the first, cut (never inside a UTF-8 character)
// so that the info file's name stays within a name's limit.
QByteArray storedName(const QByteArray& base, int counter)
{
    const QByteArray tag = counter == 0 ? QByteArray() : '-' + QByteArray::number(counter);
    qsizetype keep = NameMax - InfoSuffixSize - tag.size();
    if (base.size() <= keep)
        return base + tag;
    while (keep > 0 && (static_cast<unsigned char>(base.at(keep)) & 0xC0) == 0x80)
        --keep;
    return base.left(keep) + tag;
}

void syncDirectoryAt(const QByteArray& path)
{
    const UnixFd dir = openDirectory(path.constData());
    // The file is in the trash either way; a sync that fails only loses
    // the guarantee for a crash in the next moments.
    if (dir.valid())
        (void)syncDirectory(dir.get());
}

// The file to go: its directory, held, and its name there.
struct Leaving {
    int dirFd;
    QByteArray name;
};

// Moves the file into the trash directory `trash`; the info file records it
// as `infoPath` (absolute, or relative to the file system's top).
bool moveInto(const QByteArray& trash, const Leaving& file, const QByteArray& infoPath,
              dev_t device)
{
    const QByteArray files = trash + "/files";
    const QByteArray info = trash + "/info";
    if (!makeDirectory(trash) || !ownDirectory(trash) || !makeDirectory(files) ||
        !makeDirectory(info) || !ownDirectory(files) || !ownDirectory(info))
        return false;
    // Moving into a trash on another file system would be a copy, not a rename.
    struct stat st {};
    if (::stat(files.constData(), &st) != 0 || st.st_dev != device)
        return false;

    const QByteArray content =
        "[Trash Info]\nPath=" + infoPath.toPercentEncoding("/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
        "\n";
    const QByteArray& base = file.name;
    for (int counter = 0; counter < 1000; ++counter) {
        const QByteArray name = storedName(base, counter);
        const QByteArray infoFile = info + '/' + name + InfoSuffix;
        // The info file comes first, created exclusively: it reserves the
        // name. It is on disk before the file moves, so a crash never leaves
        // a trashed file that no trash view knows.
        UnixFd fd = openFile(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        TemporaryName reserved(AT_FDCWD, infoFile.toStdString());
        if (!writeAll(fd.get(), {content.constData(), std::size_t(content.size())}) ||
            ::fsync(fd.get()) != 0 || !fd.close())
            return false;
        const QByteArray trashed = files + '/' + name;
        if (renameNoReplace(file.dirFd, file.name.constData(), AT_FDCWD, trashed.constData())) {
            reserved.keep();
            syncDirectoryAt(info);
            syncDirectoryAt(files);
            (void)syncDirectory(file.dirFd); // in the trash either way, as above
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// The home trash, its missing folders made for the user only.
bool moveIntoHomeTrash(const Leaving& file, const QByteArray& absolute, dev_t device)
{
    const QByteArray home = qgetenv("HOME");
    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (!dataHome.startsWith('/') && home.startsWith('/'))
        dataHome = home + "/.local/share";
    if (!dataHome.startsWith('/'))
        return false;
    // Nothing is made for a trash on another file system than the file's:
    // the nearest folder that exists tells where new ones would be.
    QByteArray existing = dataHome + "/Trash";
    struct stat st {};
    while (::stat(existing.constData(), &st) != 0 && existing != "/")
        existing = parentOf(existing);
    if (st.st_dev != device)
        return false;
    return detail::makeDirectories(dataHome.toStdString()) &&
           moveInto(dataHome + "/Trash", file, absolute, device);
}

} // namespace

TrashOutcome moveToDesktopTrash(const ListedDirectory& dir, const QString& name)
{
    if (!isBareName(name))
        return {TrashOutcome::Failed, makeError(err::BadFileName)};
    if (!dir.isHeld())
        return {TrashOutcome::Failed, dir.openError()};
    const int dirFd = dir.held()->fd.get();
    const Leaving leaving{dirFd, encodeName(name)};
    // Where the directory held lies now, links resolved, so that the file
    // system's top is found and the info file names the real place.
    QByteArray realDir(4096, '\0');
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(dirFd);
    const ssize_t length = ::readlink(self.constData(), realDir.data(), std::size_t(realDir.size()));
    if (length <= 0 || length >= realDir.size() || realDir.front() != '/')
        return {TrashOutcome::Failed, makeError(err::PathFileAccess)};
    realDir.truncate(length);
    const QByteArray absolute = (realDir == "/" ? QByteArray() : realDir) + '/' + leaving.name;
    struct stat file {};
    if (::fstatat(dirFd, leaving.name.constData(), &file, AT_SYMLINK_NOFOLLOW) != 0)
        return {TrashOutcome::Failed, fromErrno(errno)};
    // A file its directory will not let go can neither be trashed nor removed.
    if (::faccessat(dirFd, ".", W_OK | X_OK, 0) != 0)
        return {TrashOutcome::Failed, fromErrno(errno, ErrnoContext::Directory)};

    if (moveIntoHomeTrash(leaving, absolute, file.st_dev))
        return {TrashOutcome::Trashed, {}};

    // The home file system has no trash but the home trash.
    const QByteArray home = qgetenv("HOME");
    struct stat homeStat {};
    if (home.startsWith('/') && ::stat(home.constData(), &homeStat) == 0 &&
        homeStat.st_dev == file.st_dev)
        return {TrashOutcome::NoTrash, {}};

    const QByteArray top = fileSystemTop(realDir, file.st_dev);
    const QByteArray topPrefix = top == "/" ? QByteArray() : top;
    const QByteArray relative = absolute.mid(topPrefix.size() + 1);
    const QByteArray uid = QByteArray::number(::getuid());
    // A shared $topdir/.Trash set up by the administrator: sticky, no link.
    const QByteArray shared = topPrefix + "/.Trash";
    struct stat sharedStat {};
    if (::lstat(shared.constData(), &sharedStat) == 0 && S_ISDIR(sharedStat.st_mode) &&
        (sharedStat.st_mode & S_ISVTX) &&
        moveInto(shared + '/' + uid, leaving, relative, file.st_dev))
        return {TrashOutcome::Trashed, {}};
    if (moveInto(topPrefix + "/.Trash-" + uid, leaving, relative, file.st_dev))
        return {TrashOutcome::Trashed, {}};
    return {TrashOutcome::NoTrash, {}};
}

TrashOutcome moveToDesktopTrash(const QString& path)
{
    const qsizetype cut = path.lastIndexOf(separator());
    const QString name = path.mid(cut + 1);
    if (!isBareName(name))
        return {TrashOutcome::Failed, makeError(err::BadFileName)};
    ListedDirectory dir;
    (void)holdDirectory(cut < 0 ? QStringLiteral(".") : cut == 0 ? QStringLiteral("/")
                                                                : path.left(cut),
                        dir); // a failure is the answer
    return moveToDesktopTrash(dir, name);
}

} // namespace platform
