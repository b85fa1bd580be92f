// Feeds arbitrary bytes to the map reader, once from memory and once as a
// file, and traps when the two disagree or a map breaks the reader's promises.

#include "maps/mapinfo.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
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

// The same bytes as a file. The reader follows no link out of the map's
// folder, so it is a plain file in a folder of our own (made once).
std::optional<maps::MapInfo> readAsFile(const uint8_t* data, size_t size)
{
    static const QByteArray path = [] {
        char dir[] = "/tmp/fuzzmapXXXXXX";
        check(::mkdtemp(dir) != nullptr);
        return QByteArray(dir) + "/FUZZ.MAP";
    }();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::close(fd);
    check(done == size);
    return maps::readMapInfo(QString::fromLocal8Bit(path));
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
