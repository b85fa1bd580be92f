#include "platform/trash.h"

#include "platform/posixio.h"

#include <QDateTime>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool makeDirectory(const QByteArray& path)
{
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

// A per-user trash directory must be a real directory of ours, not a link
// someone else planted.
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

// Moves `path` into the trash directory `trash`; the info file records it as
// `infoPath` (absolute, or relative to the file system's top).
bool moveInto(const QByteArray& trash, const QByteArray& path, const QByteArray& infoPath,
              dev_t device)
{
    // Moving into a trash on another file system would be a copy, not a rename.
    struct stat st {};
    if (::stat(parentOf(trash).constData(), &st) != 0 || st.st_dev != device)
        return false;
    const QByteArray files = trash + "/files";
    const QByteArray info = trash + "/info";
    if (!makeDirectory(trash) || !makeDirectory(files) || !makeDirectory(info))
        return false;
    if (::stat(files.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != device)
        return false;

    const QByteArray content =
        "[Trash Info]\nPath=" + infoPath.toPercentEncoding("/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
        "\n";
    const QByteArray base = path.mid(path.lastIndexOf('/') + 1);
    for (int counter = 0; counter < 1000; ++counter) {
        const QByteArray name = counter == 0 ? base : base + '-' + QByteArray::number(counter);
        const QByteArray infoFile = info + '/' + name + ".trashinfo";
        // The info file comes first, created exclusively: it reserves the name.
        UnixFd fd = openFile(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        TemporaryName reserved(AT_FDCWD, infoFile.toStdString());
        if (!writeAll(fd.get(), content.toStdString()) || !fd.close())
            return false;
        const QByteArray trashed = files + '/' + name;
        if (renameNoReplace(AT_FDCWD, path.constData(), AT_FDCWD, trashed.constData())) {
            reserved.keep();
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

bool moveToDesktopTrash(const QByteArray& path)
{
    const qsizetype cut = path.lastIndexOf('/');
    const QByteArray base = path.mid(cut + 1);
    if (base.isEmpty() || base == "." || base == "..")
        return false;
    // The directory with links resolved, so that the file system's top is
    // found and the info file names the real place.
    const QByteArray dir = cut < 0 ? QByteArray(".") : cut == 0 ? QByteArray("/") : path.left(cut);
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(dir.constData(), nullptr),
                                                           &std::free);
    if (!real)
        return false;
    const QByteArray realDir(real.get());
    const QByteArray absolute = (realDir == "/" ? QByteArray() : realDir) + '/' + base;
    struct stat file {};
    if (::lstat(absolute.constData(), &file) != 0)
        return false;

    const QByteArray home = qgetenv("HOME");
    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (!dataHome.startsWith('/') && home.startsWith('/'))
        dataHome = home + "/.local/share";
    if (dataHome.startsWith('/')) {
        makeDirectory(dataHome);
        if (moveInto(dataHome + "/Trash", absolute, absolute, file.st_dev))
            return true;
    }

    // The home file system has no trash but the home trash.
    struct stat homeStat {};
    if (home.startsWith('/') && ::stat(home.constData(), &homeStat) == 0 &&
        homeStat.st_dev == file.st_dev)
        return false;

    const QByteArray top = fileSystemTop(realDir, file.st_dev);
    const QByteArray topPrefix = top == "/" ? QByteArray() : top;
    const QByteArray relative = absolute.mid(topPrefix.size() + 1);
    const QByteArray uid = QByteArray::number(::getuid());
    // A shared $topdir/.Trash set up by the administrator: sticky, no link.
    const QByteArray shared = topPrefix + "/.Trash";
    struct stat sharedStat {};
    if (::lstat(shared.constData(), &sharedStat) == 0 && S_ISDIR(sharedStat.st_mode) &&
        (sharedStat.st_mode & S_ISVTX)) {
        const QByteArray trash = shared + '/' + uid;
        if (makeDirectory(trash) && ownDirectory(trash) &&
            moveInto(trash, absolute, relative, file.st_dev))
            return true;
    }
    const QByteArray trash = topPrefix + "/.Trash-" + uid;
    return makeDirectory(trash) && ownDirectory(trash) &&
           moveInto(trash, absolute, relative, file.st_dev);
}

} // namespace platform
