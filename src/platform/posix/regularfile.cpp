#include "platform/regularfile.h"

#include "platform/paths.h"
#include "platform/posixio.h"

#include <sys/stat.h>

namespace platform {

std::optional<FileStamp> regularFileStamp(const QString& path)
{
    struct stat st {};
    if (::stat(encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{st.st_size, qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

bool openRegularFile(const QString& path, QFile& file, qint64& size)
{
    struct stat st {};
    UnixFd fd = openForReading(encodeName(path).constData(), st);
    if (!fd.valid() || !S_ISREG(st.st_mode))
        return false;
    if (!file.open(fd.get(), QIODevice::ReadOnly | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle))
        return false;
    (void)fd.release(); // the QFile closes it now
    size = st.st_size;
    return true;
}

} // namespace platform
