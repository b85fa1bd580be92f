#include "platform/regularfile.h"

#include "platform/paths.h"
#include "platform/win32/listedheld.h"
#include "platform/win32/winio.h"

#include <fcntl.h>
#include <io.h>

namespace platform {

namespace {

// 100-ns ticks from 1601 to 1970.
constexpr qint64 EpochOffsetTicks = 116444736000000000LL;

} // namespace

std::optional<FileStamp> regularFileStamp(const QString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(win::wide(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return std::nullopt;
    const qint64 ticks = qint64((quint64(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
    FileStamp stamp{qint64((quint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow),
                    (ticks - EpochOffsetTicks) * 100, 0};
    // The change time is had only through a handle, opened for its attributes alone.
    const win::Handle handle(::CreateFileW(win::wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    FILE_BASIC_INFO basic{};
    if (handle.valid() &&
        ::GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &basic, sizeof basic))
        stamp.changedNs = (basic.ChangeTime.QuadPart - EpochOffsetTicks) * 100;
    return stamp;
}

FolderStamps::FolderStamps(const QString& dir) : m_dir(dir) {}

std::optional<FileStamp> FolderStamps::of(QByteArrayView name)
{
    return regularFileStamp(joinPath(m_dir, decodeName(name.toByteArray())));
}

bool openRegularFile(const QString& path, QFile& file, qint64& size)
{
    win::Handle handle(::CreateFileW(win::wide(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER length{};
    if (!handle.valid() || ::GetFileType(handle.get()) != FILE_TYPE_DISK ||
        !::GetFileSizeEx(handle.get(), &length))
        return false;
    // QFile takes a C run-time descriptor, which then owns the handle.
    const int fd = ::_open_osfhandle(intptr_t(handle.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return false;
    (void)handle.release();
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        return false;
    }
    size = length.QuadPart;
    return true;
}

bool openFileIn(const ListedDirectory& dir, const QString& name, QFile& file, FileStamp& stamp)
{
    const win::Handle folder = win::openHeld(dir);
    if (!folder.valid() || !isBareName(name))
        return false;
    // READ_CONTROL: the trust rule reads the owner and access list from this
    // handle. A link there is followed.
    win::Handle handle = win::openBelow(folder.get(), name.toStdWString(),
                                        FILE_READ_DATA | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                        FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle.valid() || ::GetFileType(handle.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(handle.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return false;
    // QFile takes a C run-time descriptor, which then owns the handle.
    const int fd = ::_open_osfhandle(intptr_t(handle.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return false;
    (void)handle.release();
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        return false;
    }
    const qint64 ticks = qint64((quint64(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                info.ftLastWriteTime.dwLowDateTime);
    stamp = {qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
             (ticks - EpochOffsetTicks) * 100, 0};
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(HANDLE(::_get_osfhandle(file.handle())), FileBasicInfo,
                                       &basic, sizeof basic))
        stamp.changedNs = (basic.ChangeTime.QuadPart - EpochOffsetTicks) * 100;
    return true;
}

bool openRecordFile(const QString& path, QFile& file, qint64& size)
{
    // CreateFileW follows links wherever they lead, and a pipe is no disk
    // file: the same open.
    return openRegularFile(path, file, size);
}

std::optional<QByteArray> readRecordFile(const QString& path, qint64 limit)
{
    QFile file;
    qint64 size = 0;
    if (!openRecordFile(path, file, size) || size > limit)
        return std::nullopt;
    // One byte beyond the size it had, to see it grow past the limit since.
    const QByteArray bytes = file.read(size + 1);
    if (bytes.size() > limit || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace platform
