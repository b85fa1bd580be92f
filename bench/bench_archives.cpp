// The map list with archives, each beside a reference in the same run:
//   - a folder of 1,000 zips with 5 maps each, listed by the map list the
//     first time, against archfloor (one readdir pass, every archive opened
//     with libarchive and its entry names read);
//   - the same folder visited again (what was read of each archive is kept)
//     against a folder of the same 5,000 maps loose;
//   - peak memory (VmHWM) of the map list showing 100,000 maps inside 20,000
//     zips against 100,000 loose maps.
// Times are medians of interleaved rounds, measured in this process on a
// fresh list each (the page cache warm for both sides); memory in a child
// process per folder.
//
//   bench_archives [rounds]      (default 5)

#include "ui/listboxes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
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

// A zip of `maps` maps of about 2 kB each, named as downloads name them.
void writeZip(const QString& path, int number, int maps)
{
    std::vector<char> out(64 * 1024 + maps * 4096);
    size_t used = 0;
    archive* w = archive_write_new();
    archive_write_set_format_zip(w);
    archive_write_open_memory(w, out.data(), out.size(), &used);
    for (int m = 0; m < maps; ++m) {
        const QByteArray name = QStringLiteral("maps/L%1M%2.MAP").arg(number).arg(m).toUtf8();
        QByteArray bytes(2048, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7 + number * 13 + m) % 251);
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, bytes.size());
        archive_write_header(w, e);
        archive_write_data(w, bytes.constData(), size_t(bytes.size()));
        archive_entry_free(e);
    }
    archive_write_close(w);
    archive_write_free(w);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(out.data(), qint64(used));
}

void makeZips(const QString& dir, int zips, int maps)
{
    QDir().mkpath(dir);
    for (int z = 0; z < zips; ++z)
        writeZip(QStringLiteral("%1/level_pack_%2.zip").arg(dir).arg(z), z, maps);
}

void makeLoose(const QString& dir, int maps)
{
    QDir().mkpath(dir);
    for (int i = 0; i < maps; ++i) {
        QFile file(QStringLiteral("%1/L%2M%3.MAP").arg(dir).arg(i / 5).arg(i % 5));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(2048, 'm'));
    }
}

double listMs(FileListBox& list, const QString& dir)
{
    QElapsedTimer t;
    t.start();
    list.setPath(dir);
    return double(t.nsecsElapsed()) / 1e6;
}

double processMs(const QString& program, const QStringList& arguments)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    p.waitForFinished(120000);
    return double(t.nsecsElapsed()) / 1e6;
}

// The child: the map list showing `dir`, painted; prints its peak memory.
int child(int argc, char* argv[])
{
    QApplication app(argc, argv);
    FileListBox list;
    list.resize(300, 400);
    list.setPath(QString::fromLocal8Bit(argv[2]));
    list.show();
    QApplication::processEvents();
    std::printf("rows %d peak %ld\n", list.count(), peakKilobytes());
    return 0;
}

long childPeak(const QString& self, const QString& dir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(self, {QStringLiteral("--child"), dir});
    p.waitForFinished(300000);
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype at = out.indexOf("peak ");
    std::fprintf(stderr, "%s: %s", qPrintable(dir), out.constData());
    return at < 0 ? 0 : out.mid(at + 5).trimmed().toLong();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 2 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 5;
    QTemporaryDir tmp;
    const QString root = tmp.path();
    std::fprintf(stderr, "making the folders...\n");
    makeZips(root + QStringLiteral("/zips"), 1000, 5);
    makeLoose(root + QStringLiteral("/loose"), 5000);
    makeZips(root + QStringLiteral("/manyzips"), 20000, 5);
    makeLoose(root + QStringLiteral("/manyloose"), 100000);

    const QString zips = root + QStringLiteral("/zips"), loose = root + QStringLiteral("/loose");
    const QString floor = QCoreApplication::applicationDirPath() + QStringLiteral("/archfloor");
    std::vector<double> first, floorRuns, second, looseRuns;
    for (int i = 0; i < rounds; ++i) {
        FileListBox fresh;
        first.push_back(listMs(fresh, zips));
        second.push_back(listMs(fresh, zips));
        floorRuns.push_back(processMs(floor, {zips}));
        FileListBox other;
        looseRuns.push_back(listMs(other, loose));
    }
    const QString self = QCoreApplication::applicationFilePath();
    const long archivePeak = childPeak(self, root + QStringLiteral("/manyzips"));
    const long loosePeak = childPeak(self, root + QStringLiteral("/manyloose"));

    std::printf("| work | Marvolt | reference | ratio | goal |\n|---|---|---|---|---|\n");
    const auto row = [](const char* work, double ours, double theirs, const char* reference,
                        double goal, const char* unit) {
        std::printf("| %s | %.1f %s | %s: %.1f %s | %.2f× | ≤ %.1f× |\n", work, ours, unit,
                    reference, theirs, unit, ours / theirs, goal);
    };
    row("1,000 zips × 5 maps listed, first visit", median(first), median(floorRuns),
        "`archfloor` (libarchive, entry names)", 1.5, "ms");
    row("the same folder again (kept per archive)", median(second), median(looseRuns),
        "5,000 loose maps", 1.5, "ms");
    row("peak memory (VmHWM), 100,000 rows in 20,000 zips", archivePeak / 1024.0,
        loosePeak / 1024.0, "100,000 loose maps", 1.3, "MB");
    std::printf("\nMedians of %d rounds.\n", rounds);
    return 0;
}
