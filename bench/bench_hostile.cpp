// What hostile archives cost the map list, each beside a reference in the
// same run:
//   - listing the 12 kB 7z whose header claims 20 million files
//     (tests/fuzz/corpus/archive/many-entries.7z): peak memory (VmHWM) and
//     time against listing an ordinary 7z of 10,000 entries, as many as the
//     cap lets through; and what libarchive alone spends on it (archfloor,
//     the cost before its header was looked at first);
//   - reading the map behind a gigabyte of zeros in one solid block
//     (zeros-before-map.7z): stopped at the cap of 512 MB, against the same
//     read without a cap (libarchive alone, la-read below).
// Each listing runs in a child process of its own, so that its peak is its own.
//
//   bench_hostile [rounds]      (default 3)

#include "common/testarchive.h"
#include "maps/archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The child: one piece of work, then "ms <time> peak <kB>".
int child(const QByteArray& work, const QString& path)
{
    QElapsedTimer t;
    t.start();
    if (work == "list") {
        (void)maps::listArchive(path);
    } else if (work == "read") {
        (void)maps::readArchiveEntry(path, 1, QStringLiteral("SEWER.MAP"));
    } else { // libarchive alone: every header, and the data of the entry "read"
        archive* a = archive_read_new();
        archive_read_support_format_all(a);
        archive_read_open_filename(a, QFile::encodeName(path).constData(), 64 * 1024);
        archive_entry* e = nullptr;
        for (int i = 0; archive_read_next_header(a, &e) == ARCHIVE_OK && i < 10'000; ++i)
            if (work == "la-read" && i == 1) {
                char block[64 * 1024];
                while (archive_read_data(a, block, sizeof block) > 0) {
                }
            }
        archive_read_free(a);
    }
    std::printf("ms %.1f peak %ld\n", double(t.nsecsElapsed()) / 1e6, peakKilobytes());
    return 0;
}

struct Run {
    double ms = 0, peakMb = 0;
};

Run inChild(const char* work, const QString& path, int rounds)
{
    std::vector<double> times, peaks;
    for (int i = 0; i < rounds; ++i) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QString::fromLatin1(work), path});
        p.waitForFinished(300000);
        const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
        if (out.size() == 4) {
            times.push_back(out[1].toDouble());
            peaks.push_back(out[3].toDouble() / 1024);
        }
    }
    return {median(times), median(peaks)};
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 3 && QByteArray(argv[1]) == "--child")
        return child(argv[2], QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString seeds = QStringLiteral(MARVOLT_ARCHIVE_SEEDS);
    QTemporaryDir tmp;
    TestArchive ordinary;
    ordinary.format = TestArchive::Format::SevenZip;
    for (int i = 0; i < 10'000; ++i)
        ordinary.add(QStringLiteral("maps/level%1/L%1.MAP").arg(i).toUtf8(), "m");
    const QString capped = tmp.filePath(QStringLiteral("ordinary.7z"));
    if (!ordinary.write(capped))
        return 1;

    const QString many = seeds + QStringLiteral("/many-entries.7z");
    const QString zeros = seeds + QStringLiteral("/zeros-before-map.7z");
    const Run ours = inChild("list", many, rounds);
    const Run reference = inChild("list", capped, rounds);
    const Run before = inChild("la-list", many, rounds);
    const Run read = inChild("read", zeros, rounds);
    const Run unbounded = inChild("la-read", zeros, rounds);

    std::printf("| work | Marvolt | reference | ratio |\n|---|---|---|---|\n");
    const auto row = [](const char* work, double a, const char* reference, double b,
                        const char* unit) {
        std::printf("| %s | %.1f %s | %s: %.1f %s | %.3f× |\n", work, a, unit, reference, b, unit,
                    a / b);
    };
    row("20-million-entry 7z listed (refused), peak memory", ours.peakMb,
        "an ordinary 10,000-entry 7z listed", reference.peakMb, "MB");
    row("the same, time", ours.ms, "an ordinary 10,000-entry 7z listed", reference.ms, "ms");
    row("the same, peak memory", ours.peakMb, "libarchive alone on it (as before)", before.peakMb,
        "MB");
    row("the same, time", ours.ms, "libarchive alone on it (as before)", before.ms, "ms");
    row("map behind 1 GiB of zeros read (stops at 512 MB)", read.ms,
        "libarchive alone reading it through", unbounded.ms, "ms");
    std::printf("\nMedians of %d rounds, each in a process of its own.\n", rounds);
    return 0;
}
