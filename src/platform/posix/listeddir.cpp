#include "platform/listeddir.h"

#include "platform/paths.h"
#include "platform/posix/listedheld.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

std::optional<RunTimeError> holdDirectory(const QString& path, ListedDirectory& out)
{
    out = ListedDirectory();
    out.m_path = path;
    auto held = std::make_shared<ListedDirectory::Held>();
    held->fd = openDirectory(encodeName(path).constData());
    if (!held->fd.valid() || ::fstat(held->fd.get(), &held->st) != 0) {
        out.m_error = fromErrno(errno, ErrnoContext::Directory);
        return out.m_error;
    }
    out.m_held = std::move(held);
    return std::nullopt;
}

bool isUnchanged(const ListedDirectory& dir)
{
    const ListedDirectory::Held* held = dir.held();
    struct stat now {};
    return held && ::stat(encodeName(dir.path()).constData(), &now) == 0 &&
           sameFile(now, held->st);
}

std::optional<DirectoryId> idOf(const ListedDirectory& dir)
{
    const ListedDirectory::Held* held = dir.held();
    if (!held)
        return std::nullopt;
    return DirectoryId{quint64(held->st.st_dev), quint64(held->st.st_ino)};
}

bool holdsNameNoCase(const ListedDirectory& dir, const QString& name)
{
    const ListedDirectory::Held* held = dir.held();
    if (!held || !isBareName(name))
        return false;
    DirHandle d(held->fd.get(), ".");
    struct stat st {};
    while (const dirent* e = d.next()) {
        if (decodeName(QByteArray(e->d_name)).compare(name, Qt::CaseInsensitive) == 0 &&
            ::fstatat(held->fd.get(), e->d_name, &st, 0) == 0)
            return true;
    }
    return false;
}

} // namespace platform
