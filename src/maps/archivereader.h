#pragma once

#include "maps/archive.h"
#include "maps/texts.h"
#include "platform/paths.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <archive.h>
#include <archive_entry.h>
#include <array>
#include <optional>

// What the units that read archives share (maps/archive, maps/archivecheck):
// one archive open through libarchive, the calls that read on, an entry as
// described from its header. Not for use beyond those units: libarchive
// stays behind them.
namespace maps::detail {

// A cap in a German message, in whole MiB.
QString megabytes(qint64 bytes);

// libarchive ends the process ("No memory", exit(1)) where a name fails its
// conversion while errno holds ENOMEM, and that errno may be left from any
// call before, a huge allocation an earlier archive asked for among them.
// So errno is cleared before every call that converts a name or reads on:
// what it holds then is that call's own.
void freshErrno();

// archive_read_next_header and archive_read_data_block, errno cleared first.
[[nodiscard]] int nextHeader(archive* a, archive_entry** entry);
[[nodiscard]] int nextBlock(archive* a, const void** block, size_t* length, la_int64_t* offset);

enum class Kind { Zip, SevenZip, Rar };

// One archive open for reading: the file through the platform layer (a
// regular file only), fed to libarchive by callbacks, so that libarchive
// seeks in it as zip and 7z want and opens nothing by name itself. Only
// the format its first bytes name is offered to libarchive, so a 7z is
// read only where its header was looked at first.
class Reader {
public:
    explicit Reader(const QString& path, int maxEntries = MaxArchiveEntries)
        : m_path(path), m_maxEntries(maxEntries)
    {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader()
    {
        if (m_archive)
            archive_read_free(m_archive);
    }

    // The German message when it cannot be opened.
    std::optional<QString> open();

    archive* get() const { return m_archive; }
    // Whether an entry's data is passed over by reading it: libarchive 3.6.2
    // skips wrongly in a solid 7z (after a first file of a multiple of
    // 64 KiB), and a skip in a solid 7z or rar unpacks all the same, against
    // no cap. In a zip it is a seek.
    bool readsToSkip() const { return m_kind != Kind::Zip; }
    QString shownName() const { return platform::splitPath(m_path).name; }
    QString broken() const { return text::ArchiveBroken.arg(shownName()); }

private:
    static la_ssize_t readBlock(archive* a, void* data, const void** block);
    static la_int64_t seek(archive*, void* data, la_int64_t offset, int whence);
    static la_int64_t skip(archive*, void* data, la_int64_t request);

    QString m_path;
    int m_maxEntries;
    Kind m_kind = Kind::Zip;
    QFile m_file;
    qint64 m_size = 0;
    archive* m_archive = nullptr;
    std::array<char, 64 * 1024> m_buffer{};
};

// The entry a header describes, its `index` among the headers; usable only
// for a regular file with a plain name.
// `folded`, when given, gets a usable entry's plain path folded to one letter case.
ArchiveEntry describe(archive_entry* entry, int index, QString* folded = nullptr);

// Reads the current entry's data, at most `cap` bytes and no more than
// `budget` in all; the German message when it is larger or cannot be read.
[[nodiscard]] std::optional<QString> readData(archive* a, const ArchiveEntry& entry, qint64 cap,
                                              qint64& budget, QByteArray& out, qint64 total);

enum class Drained { Done, OverBudget, Broken };

// Reads the current entry's data to its end, keeping none of it, within `budget`.
[[nodiscard]] Drained drain(archive* a, qint64& budget);

} // namespace maps::detail
