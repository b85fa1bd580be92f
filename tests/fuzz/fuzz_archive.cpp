// Feeds arbitrary bytes to the archive reader as a file: listed, each map
// and text read, every usable entry unpacked into memory. Traps where a
// promise breaks: no more entries than the cap, no read or unpacked file
// beyond its cap, nothing unpacked under a name that is not plain. libarchive
// ending the process (its "No memory" exit) is a finding too: libFuzzer
// reports any exit.

#include "maps/archive.h"

#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Small caps, so that an input reaches them in a fuzzer's time.
constexpr int Entries = 64;
constexpr qint64 EntryBytes = 1024 * 1024, TotalBytes = 4 * 1024 * 1024;

class MemoryTarget : public maps::UnpackTarget {
public:
    std::optional<platform::RunTimeError> addDirectory(const QString& name) override
    {
        check(maps::plainEntryPath(name).has_value());
        check(!m_names.contains(name.toCaseFolded()));
        m_names.insert(name.toCaseFolded());
        return std::nullopt;
    }
    std::optional<platform::RunTimeError> addFile(const QString& name,
                                                  const QByteArray& bytes) override
    {
        check(maps::plainEntryPath(name).has_value());
        check(!m_names.contains(name.toCaseFolded())); // a file is made once
        m_names.insert(name.toCaseFolded());
        check(bytes.size() <= EntryBytes);
        m_total += bytes.size();
        check(m_total <= TotalBytes);
        return std::nullopt;
    }

private:
    QSet<QString> m_names;
    qint64 m_total = 0;
};

QString asFile(const uint8_t* data, size_t size)
{
    static const QByteArray path = [] {
        char dir[] = "/tmp/fuzzarchiveXXXXXX";
        check(::mkdtemp(dir) != nullptr);
        return QByteArray(dir) + "/fuzz.zip";
    }();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    check(fd >= 0);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::close(fd);
    check(done == size);
    return QString::fromLocal8Bit(path);
}

} // namespace

// libarchive asks for exabytes where a hostile archive says so, and copes
// with the NULL it gets: that is no finding, a real growth of memory is
// (libFuzzer's limit on the resident size stays).
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args(*argv, *argv + *argc);
    static char noMallocLimit[] = "-malloc_limit_mb=8796093022208"; // 2^63 bytes
    args.insert(args.begin() + 1, noMallocLimit);
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = asFile(data, size);
    const maps::ArchiveContents contents = maps::listArchive(path, Entries);
    check(contents.entries.size() <= std::size_t(Entries));
    check(!contents.error || contents.entries.empty());
    for (const maps::ArchiveEntry& entry : contents.entries) {
        if (entry.kind == maps::EntryKind::Other || !entry.usable)
            continue;
        const maps::EntryBytes read =
            maps::readArchiveEntry(path, entry.index, entry.name, EntryBytes);
        check(read.bytes.size() <= EntryBytes);
        check(!read.error || read.bytes.isEmpty());
    }
    (void)maps::isZipArchive(path);
    MemoryTarget target;
    maps::ArchiveCaps caps;
    caps.entries = Entries;
    caps.entryBytes = EntryBytes;
    caps.totalBytes = TotalBytes;
    const maps::UnpackResult unpacked = maps::unpackArchive(path, target, {}, caps);
    check(unpacked.written.size() <= Entries);
    return 0;
}
