#include "platform/namelist.h"
#include "platform/paths.h"
#include "platform/posix/beneath.h"
#include "platform/posix/listedheld.h"
#include "platform/posix/namesnocase.h"
#include "platform/posix/posixio.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Directory listing and names on a POSIX system: one separator, one root,
// names as bytes, letter case exact.
namespace platform {

QChar separator()
{
    return QLatin1Char('/');
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/');
}

bool isAbsolutePath(const QString& path)
{
    return !path.isEmpty() && isSeparator(path.front());
}

bool isRootPath(const QString& path)
{
    return path == QStringLiteral("/");
}

QString pathRoot(const QString& path)
{
    return isAbsolutePath(path) ? QString(separator()) : QString();
}

// --- look-ups -----------------------------------------------------------------

namespace {
bool statKind(const QByteArray& path, EntryKind kind)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return false;
    switch (kind) {
    case EntryKind::File:
        return S_ISREG(st.st_mode);
    case EntryKind::Directory:
        return S_ISDIR(st.st_mode);
    case EntryKind::Any:
        return true;
    }
    return false;
}

QString orCurrent(const QString& dir)
{
    return dir.isEmpty() ? QStringLiteral(".") : dir;
}
} // namespace

QStringList namesNoCase(DirHandle& dir, const QString& name)
{
    NoCaseSpellings spellings(name);
    while (const dirent* e = dir.next())
        spellings.offer(decodeName(QByteArray(e->d_name)));
    return spellings.take();
}

QStringList entriesNoCase(const QString& dir, const QString& name)
{
    if (!isBareName(name))
        return {};
    const QString in = orCurrent(dir);
    DirHandle d(encodeName(in).constData());
    if (d.valid())
        return namesNoCase(d, name);
    // A directory that cannot be listed still gives the exact spelling.
    struct stat st {};
    if (::lstat(encodeName(joinPath(in, name)).constData(), &st) == 0)
        return {name};
    return {};
}

QString findEntryNoCase(const QString& dir, const QString& name, EntryKind kind)
{
    for (const QString& entry : entriesNoCase(dir, name)) {
        if (statKind(encodeName(joinPath(orCurrent(dir), entry)), kind))
            return entry;
    }
    return {};
}

QString currentDirectory()
{
    std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
    return cwd ? decodeName(QByteArray(cwd.get())) : QString();
}

std::optional<RunTimeError> setCurrentDirectory(const QString& path)
{
    if (path.isEmpty())
        return makeError(err::PathNotFound);
    if (::chdir(encodeName(path).constData()) != 0)
        return fromErrno(errno, ErrnoContext::Directory);
    return std::nullopt;
}

QString resolvedPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const std::unique_ptr<char, decltype(&::free)> real(
        ::realpath(encodeName(path).constData(), nullptr), &::free);
    return real ? decodeName(QByteArray(real.get())) : QString();
}

Qt::CaseSensitivity pathCaseSensitivity()
{
    return Qt::CaseSensitive;
}

std::optional<RunTimeError> makeDirectory(const QString& path)
{
    if (::mkdir(encodeName(path).constData(), 0777) != 0)
        return fromErrno(errno, ErrnoContext::Directory);
    return std::nullopt;
}

std::optional<RunTimeError> removeDirectory(const QString& path)
{
    if (::rmdir(encodeName(path).constData()) != 0)
        return fromErrno(errno, ErrnoContext::RemoveDirectory);
    return std::nullopt;
}

bool isDirectory(const QString& path)
{
    return statKind(encodeName(path), EntryKind::Directory);
}

bool isRegularFile(const QString& path)
{
    return statKind(encodeName(path), EntryKind::File);
}

namespace {
// Whether `path` lies below `dir` by whole components; both in list form.
bool textBelow(const QString& path, const QString& dir)
{
    if (path.size() <= dir.size() || !path.startsWith(dir, pathCaseSensitivity()))
        return false;
    return isRootPath(dir) || isSeparator(path.at(dir.size()));
}
} // namespace

RemovalBelow removeDirectoryBelow(const QString& base, const QString& path)
{
    const QString cleanBase = cleanDirPath(base);
    const QString cleanPath = cleanDirPath(path);
    const UnixFd baseFd = openFile(encodeName(cleanBase).constData(), O_PATH | O_DIRECTORY);
    const bool root = isRootPath(cleanPath);
    const QString parent = root ? cleanPath : parentPath(cleanPath);
    const UnixFd parentFd =
        baseFd.valid() ? openFile(encodeName(parent).constData(), O_PATH | O_DIRECTORY) : UnixFd();
    if (!parentFd.valid()) {
        const int why = errno;
        if (cleanPath.compare(cleanBase, pathCaseSensitivity()) == 0)
            return {RemovalBelow::Base, {}};
        if (!textBelow(cleanPath, cleanBase))
            return {RemovalBelow::Outside, {}};
        return {RemovalBelow::Failed, fromErrno(why, ErrnoContext::RemoveDirectory)};
    }
    if (root) // the root is below nothing
        return {placementOf(parentFd.get(), baseFd.get()) == Placement::Base
                    ? RemovalBelow::Base
                    : RemovalBelow::Outside,
                {}};
    const QByteArray name = encodeName(cleanPath.mid(cleanPath.lastIndexOf(separator()) + 1));
    struct stat entry {
    }, baseStat{};
    if (::fstatat(parentFd.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fstat(baseFd.get(), &baseStat) == 0 && sameFile(entry, baseStat))
        return {RemovalBelow::Base, {}};
    if (placementOf(parentFd.get(), baseFd.get()) == Placement::Outside)
        return {RemovalBelow::Outside, {}};
    if (::unlinkat(parentFd.get(), name.constData(), AT_REMOVEDIR) != 0)
        return {RemovalBelow::Failed, fromErrno(errno, ErrnoContext::RemoveDirectory)};
    return {RemovalBelow::Done, {}};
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

std::optional<RunTimeError> readDirectory(const ListedDirectory& dir, const EntryFilter& keep,
                                          NameList* directories, NameList* files,
                                          NoCaseLookup* lookup)
{
    if (!dir.isHeld())
        return dir.openError();
    DirHandle d(dir.held()->fd.get(), ".");
    if (!d.valid())
        return fromErrno(errno, ErrnoContext::Directory);
    if (directories)
        directories->clear();
    if (files)
        files->clear();
    if (lookup)
        lookup->start();
    const bool wantDirs = directories && keep.directory;
    const bool wantFiles = files && keep.file;
    while (const dirent* e = d.next()) {
        const qsizetype size = qsizetype(std::strlen(e->d_name));
        const QByteArrayView name(e->d_name, size);
        const bool asDir = wantDirs && keep.directory(name);
        const bool asFile = wantFiles && keep.file(name);
        const bool looked = lookup && lookup->matches(name);
        if (!asDir && !asFile && !looked)
            continue;
        unsigned char type = e->d_type;
        if (type != DT_DIR && type != DT_REG) {
            // A link or a file system that does not tell: look it up.
            struct stat st {};
            if (::fstatat(d.fd(), e->d_name, &st, 0) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR && asDir)
            directories->appendTerminated(e->d_name, size);
        else if (type == DT_REG && asFile)
            files->appendTerminated(e->d_name, size);
        if (type == DT_REG && looked)
            lookup->add(name);
    }
    if (directories)
        directories->squeeze();
    if (files)
        files->squeeze();
    return std::nullopt;
}

} // namespace platform
