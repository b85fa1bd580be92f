// What the start of a zip that a port reads itself costs, for an ordinary
// download of 20 MB (a map, art, sounds, music; some 36 MB unpacked), each
// beside the same reference in one run: reading the zip's bytes once.
//   - the map alone read out, as the start checked it before;
//   - the whole zip read through by the check (every entry inflated and counted);
//   - the zip put into a start folder as a hard link, then checked there;
//   - the zip put into a start folder as a copy, then checked there (the
//     runtime folder lies on another file system, or others may write the zip);
//   - the zip unpacked into a start folder instead, as a 7z is.
// Times are medians of interleaved rounds, the page cache warm for all.
//
//   bench_zipcheck [rounds]      (default 7)

#include "maps/archive.h"
#include "platform/regularfile.h"
#include "platform/startfolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Bytes of 4 bits' entropy each: deflate packs them to a little over half,
// about as it packs a download's art and sounds.
QByteArray halfPackable(qsizetype size, QRandomGenerator& random)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; i += 8) {
        const quint64 word = random.generate64();
        for (int b = 0; b < 8 && i + b < size; ++b)
            bytes[i + b] = char('A' + ((word >> (b * 4)) & 0x0f));
    }
    return bytes;
}

bool writeDownload(const QString& path)
{
    QRandomGenerator random(42);
    archive* w = archive_write_new();
    archive_write_set_format_zip(w);
    archive_write_set_bytes_in_last_block(w, 1);
    if (archive_write_open_filename(w, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return false;
    const auto add = [&](const QByteArray& name, const QByteArray& bytes) {
        archive_entry* entry = archive_entry_new();
        archive_entry_copy_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, bytes.size());
        archive_write_header(w, entry);
        archive_write_data(w, bytes.constData(), size_t(bytes.size()));
        archive_entry_free(entry);
    };
    add("SEWER.MAP", halfPackable(600 * 1024, random));
    add("SEWER.TXT", QByteArray(4000, 't'));
    add("GAME.CON", halfPackable(200 * 1024, random));
    for (int i = 0; i < 10; ++i)
        add(QStringLiteral("TILES%1.ART").arg(i, 3, 10, QLatin1Char('0')).toUtf8(),
            halfPackable(2 * 1024 * 1024, random));
    for (int i = 0; i < 33; ++i)
        add(QStringLiteral("sounds/S%1.VOC").arg(i).toUtf8(), halfPackable(400 * 1024, random));
    add("music/THEME.MID", halfPackable(500 * 1024, random));
    archive_write_close(w);
    archive_write_free(w);
    return true;
}

bool anyBase(const QString&)
{
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("runtime"))));
    const QString own = dir.filePath(QStringLiteral("download.zip"));
    const QString shared = dir.filePath(QStringLiteral("shared.zip"));
    if (!writeDownload(own) || !QFile::copy(own, shared) ||
        !QFile::setPermissions(shared, QFile::permissions(shared) | QFile::WriteGroup))
        return 1;
    const maps::ArchiveContents contents = maps::listArchive(own);
    qint64 unpacked = 0;
    for (const maps::ArchiveEntry& entry : contents.entries)
        unpacked += entry.size;
    std::printf("zip: %.1f MB, %zu entries, %.1f MB unpacked\n", double(QFile(own).size()) / 1e6,
                contents.entries.size(), double(unpacked) / 1e6);

    const auto held = [](const QString& path, bool copy) {
        QFile source;
        qint64 size = 0;
        if (!platform::openRegularFile(path, source, size))
            return false;
        platform::StartFolder folder;
        QFile added;
        bool linked = false;
        return !folder.create(&anyBase) &&
               !folder.addFileFrom(QStringLiteral("download.zip"), source, added, &linked) &&
               linked != copy && !maps::checkZipForPort(added, "download.zip", 0, "SEWER.MAP");
    };
    struct Candidate {
        const char* name;
        std::function<bool()> run;
        std::vector<double> ms;
    };
    std::vector<Candidate> candidates = {
        {"reference: the zip's bytes read once",
         [&] {
             QFile file(own);
             return file.open(QIODevice::ReadOnly) && file.readAll().size() > 0;
         },
         {}},
        {"the map alone read out (before)",
         [&] { return !maps::readArchiveEntry(own, 0, "SEWER.MAP").error; },
         {}},
        {"the whole zip checked, held open",
         [&] {
             QFile file(own);
             return file.open(QIODevice::ReadOnly) &&
                    !maps::checkZipForPort(file, "download.zip", 0, "SEWER.MAP");
         },
         {}},
        {"a hard link in a start folder, checked", [&] { return held(own, false); }, {}},
        {"a copy in a start folder, checked", [&] { return held(shared, true); }, {}},
        {"unpacked into a start folder instead",
         [&] {
             platform::StartFolder folder;
             if (folder.create(&anyBase))
                 return false;
             maps::StartFolderTarget target(folder);
             return !maps::unpackArchive(own, target).error;
         },
         {}},
    };
    for (int round = 0; round < rounds; ++round) {
        for (Candidate& candidate : candidates) {
            QElapsedTimer timer;
            timer.start();
            if (!candidate.run()) {
                std::printf("%s failed\n", candidate.name);
                return 1;
            }
            candidate.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    const double reference = median(candidates.front().ms);
    for (const Candidate& candidate : candidates)
        std::printf("%-44s %8.1f ms  %6.2fx\n", candidate.name, median(candidate.ms),
                    median(candidate.ms) / reference);
    return 0;
}
