// Feeds arbitrary bytes to the map reader, once from memory and once as a
// file, and traps when the two disagree or a map breaks the reader's promises.

#include "maps/mapinfo.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void checkMap(const maps::MapInfo& info)
{
    const bool later = info.version == 8 || info.version == 9;
    check(info.version == 7 || later);
    check(info.sectors <= (later ? 4096 : 1024));
    check(info.walls <= (later ? 16384 : 8192));
    check(info.sprites <= (later ? 16384 : 4096));
    check(info.lines.size() <= std::size_t(info.walls));
    check(info.dukematchStarts + info.coopStarts <= info.sprites);
    check(info.fitsDos == (info.version == 7));
}

// The same bytes as a file, through a descriptor that needs no directory.
std::optional<maps::MapInfo> readAsFile(const uint8_t* data, size_t size)
{
    const int fd = ::memfd_create("fuzzmap", MFD_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    auto info = maps::readMapInfo(QStringLiteral("/proc/self/fd/%1").arg(fd));
    ::close(fd);
    check(done == size);
    return info;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto fromBytes =
        maps::readMapInfo(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const auto fromFile = readAsFile(data, size);
    check(fromBytes.has_value() == fromFile.has_value());
    if (fromBytes) {
        checkMap(*fromBytes);
        check(fromBytes->sectors == fromFile->sectors && fromBytes->walls == fromFile->walls &&
              fromBytes->sprites == fromFile->sprites &&
              fromBytes->lines.size() == fromFile->lines.size() &&
              fromBytes->dukematchStarts == fromFile->dukematchStarts &&
              fromBytes->coopStarts == fromFile->coopStarts);
    }
    return 0;
}
