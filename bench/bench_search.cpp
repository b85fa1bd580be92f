// The collection's index beside its references, in one run, as ratios:
// - a first index of N loose maps and N/5 maps in N/25 zips against a C floor
//   that walks the tree and reads and hashes every map (indexfloor.c);
// - bringing the unchanged tree up to date (the quick pass the player waits
//   for) against find(1) over it, and the full pass beside it, for its cost;
// - a keystroke's results (the query and the list's rows filled) against the
//   same FTS5 query stepped bare through SQLite's API on the same file, p95;
// - the memory the process holds after indexing N/10 and N maps (flat: it does
//   not grow with the maps).
//
//   bench_search [N [DIR [PHASE]]]   (N = 100000 by default)
// DIR keeps the tree between runs (made when DIR/tree is missing); PHASE
// (index, update or keys) runs that one alone, for a profiler.
#include "common/testarchive.h"
#include "common/testmap.h"
#include "index/indexer.h"
#include "index/mapindex.h"
#include "ui/frmMain.h"
#include "ui/suchmodel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <utime.h>

using namespace collection;

namespace {

QByteArray mapBytes(int i)
{
    TestMap m;
    m.addRoom(0, 0, 512 + i % 997, 4 + i % 5);
    m.addSprites(i % 3, 1405, 0);
    return m.bytes();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void makeTree(const QString& root, int loose)
{
    const time_t then = time(nullptr) - 3600;
    const struct utimbuf times {then, then};
    for (int i = 0; i < loose; ++i) {
        const QString dir = QStringLiteral("%1/d%2").arg(root).arg(i / 1000);
        if (i % 1000 == 0)
            QDir().mkpath(dir);
        const QString path = QStringLiteral("%1/map%2.map").arg(dir).arg(i);
        write(path, mapBytes(i));
        ::utime(QFile::encodeName(path).constData(), &times);
    }
    const QString zips = root + QStringLiteral("/zips");
    QDir().mkpath(zips);
    for (int z = 0; z < loose / 25; ++z) {
        TestArchive zip;
        for (int k = 0; k < 5; ++k)
            zip.add("levels/Z" + QByteArray::number(z) + "_" + QByteArray::number(k) + ".MAP",
                    mapBytes(loose + z * 5 + k));
        const QString path = QStringLiteral("%1/pack%2.zip").arg(zips).arg(z);
        write(path, zip.bytes());
        ::utime(QFile::encodeName(path).constData(), &times);
    }
    for (int d = 0; d <= loose / 1000; ++d)
        ::utime(QFile::encodeName(QStringLiteral("%1/d%2").arg(root).arg(d)).constData(), &times);
    ::utime(QFile::encodeName(zips).constData(), &times);
    ::utime(QFile::encodeName(root).constData(), &times);
}

qint64 msOfProcess(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return t.elapsed();
}

qint64 statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    return 0;
}

qint64 rssKb()
{
    return statusKb("VmRSS:");
}

// The memory child: the main window shown (as Marvolt starts), and with
// "index" the whole tree indexed beside it into a new index. Prints the
// peak (VmHWM) in kB, and for "index" the resident memory after a tenth of
// the maps and after all.
int memoryChild(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    frmMain main;
    main.Form_Load();
    main.show();
    QCoreApplication::processEvents();
    qint64 tenth = 0, all = 0;
    if (mode == QLatin1String("index")) {
        MapIndex::Opened opened = MapIndex::open(QString::fromLocal8Bit(argv[4]));
        const qint64 maps = std::atoll(argv[5]);
        IndexCallbacks callbacks;
        callbacks.progress = [&](qint64 read, qint64) {
            if (!tenth && read >= maps / 10)
                tenth = rssKb();
        };
        const IndexSummary summary =
            updateIndex(*opened.index, {QString::fromLocal8Bit(argv[3])}, callbacks);
        if (summary.error || summary.maps != maps)
            qFatal("memory child: %lld maps", summary.maps);
        all = rssKb();
        QCoreApplication::processEvents();
    }
    std::printf("%lld %lld %lld\n", statusKb("VmHWM:"), tenth, all);
    return 0;
}

// `base` holds the child's profile and its small game directory, as a
// player's first start would have them.
QList<qint64> memoryOf(const QString& base, const QStringList& args)
{
    QDir().mkpath(base + QStringLiteral("/config/marvolt"));
    QDir().mkpath(base + QStringLiteral("/game"));
    for (int i = 0; i < 50; ++i)
        write(base + QStringLiteral("/game/MAP%1.MAP").arg(i), mapBytes(i));
    write(base + QStringLiteral("/config/marvolt/profile.ini"),
          "[Marvolt]\r\nDukeDir=" + QFile::encodeName(base) + "/game/\r\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), base + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--memory-child")} + args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        qFatal("memory child failed");
    QList<qint64> kb;
    for (const QByteArray& n : p.readAllStandardOutput().trimmed().split(' '))
        kb << n.toLongLong();
    return kb;
}

double p95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[std::size_t(double(v.size() - 1) * 0.95)];
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 2 && qstrcmp(argv[1], "--memory-child") == 0)
        return memoryChild(argc, argv);
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    const QString base = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    const QString phase = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const auto runs = [&](const char* name) { return phase.isEmpty() || phase == QLatin1String(name); };
    const QString tree = base + QStringLiteral("/tree");
    const QString data = base + QStringLiteral("/data");
    QDir().mkpath(data);
    if (!QFileInfo::exists(tree)) {
        QDir().mkpath(tree);
        std::printf("making %d loose maps and %d in %d zips...\n", n, n / 5, n / 25);
        std::fflush(stdout);
        makeTree(tree, n);
    }
    const QString floor = QCoreApplication::applicationDirPath() + QStringLiteral("/indexfloor");
    (void)msOfProcess(floor, {tree}); // the tree in the cache for both

    // Memory after a tenth of the maps, for flatness.
    qint64 rssTenth = 0;
    qint64 bestIndex = -1, bestFloor = -1, rssAfter = 0;
    const qint64 rssBefore = rssKb();
    const bool indexing = runs("index") || !QFileInfo::exists(data + QStringLiteral("/karten.db"));
    for (int round = 0; round < (indexing ? 2 : 0); ++round) {
        QFile::remove(data + QStringLiteral("/karten.db"));
        QFile::remove(data + QStringLiteral("/karten.db-wal"));
        QFile::remove(data + QStringLiteral("/karten.db-shm"));
        const qint64 floorMs = msOfProcess(floor, {tree});
        MapIndex::Opened opened = MapIndex::open(data);
        IndexCallbacks callbacks;
        callbacks.progress = [&](qint64 read, qint64) {
            if (!rssTenth && read >= n / 10)
                rssTenth = rssKb();
        };
        QElapsedTimer t;
        t.start();
        const IndexSummary summary = updateIndex(*opened.index, {tree}, callbacks);
        const qint64 indexMs = t.elapsed();
        if (summary.error || summary.maps != n + n / 5)
            qFatal("index: %lld maps", summary.maps);
        rssAfter = std::max(rssAfter, rssKb());
        bestIndex = bestIndex < 0 ? indexMs : std::min(bestIndex, indexMs);
        bestFloor = bestFloor < 0 ? floorMs : std::min(bestFloor, floorMs);
    }
    if (indexing)
        std::printf("first index: %lld ms, C floor %lld ms: %.2fx (goal <= 2)\n", bestIndex,
                    bestFloor, double(bestIndex) / double(bestFloor));

    MapIndex::Opened opened = MapIndex::open(data);
    qint64 bestUpdate = -1, bestFind = -1;
    for (int round = 0; round < (runs("update") ? 3 : 0); ++round) {
        const qint64 findMs = msOfProcess(QStringLiteral("find"), {tree});
        QElapsedTimer t;
        t.start();
        const IndexSummary summary = updateIndex(*opened.index, {tree}, {});
        const qint64 updateMs = t.elapsed();
        if (summary.reread != 0)
            qFatal("unchanged tree read again: %lld", summary.reread);
        bestUpdate = bestUpdate < 0 ? updateMs : std::min(bestUpdate, updateMs);
        bestFind = bestFind < 0 ? findMs : std::min(bestFind, findMs);
    }
    if (runs("update")) {
        std::printf("unchanged update: %lld ms, find %lld ms: %.2fx (goal <= 1.2)\n", bestUpdate,
                    bestFind, double(bestUpdate) / double(bestFind));
        // The full pass the background runs after (every file's stamp): no
        // one waits for it, so it only stands beside the quick one.
        QElapsedTimer t;
        t.start();
        const IndexSummary full = updateIndex(*opened.index, {tree}, {}, nullptr, Pass::Full);
        if (full.reread != 0)
            qFatal("unchanged tree read again in the full pass: %lld", full.reread);
        std::printf("full pass afterwards (in the background): %lld ms\n", t.elapsed());
    }
    if (!runs("keys"))
        return 0;

    // Keystrokes: every prefix of a few words, as typed.
    QStringList typed;
    for (const QString& word : {QStringLiteral("map12345"), QStringLiteral("levels"),
                                QStringLiteral("z77_3"), QStringLiteral("d42"),
                                QStringLiteral("pack1999")})
        for (qsizetype i = 1; i <= word.size(); ++i)
            typed << word.left(i);
    SuchModel model;
    std::vector<double> ours, bare;
    Stmt raw(opened.index->db(), "SELECT rowid FROM maptext WHERE maptext MATCH ?");
    for (int round = 0; round < 5; ++round)
        for (const QString& text : typed) {
            Query q;
            q.text = text;
            QElapsedTimer t;
            t.start();
            model.setQuery(opened.index.get(), q);
            ours.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            raw.bind(ftsQuery(text));
            qint64 rows = 0;
            while (raw.row())
                ++rows;
            raw.reset();
            bare.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    std::printf("keystroke p95: %.2f ms, bare FTS5 %.2f ms: %.2fx (goal <= 1.5)\n", p95(ours),
                p95(bare), p95(ours) / p95(bare));
    std::printf("keystroke worst: %.2f ms\n", *std::max_element(ours.begin(), ours.end()));
    if (indexing)
        std::printf("in this process: %lld kB before, %lld kB after %d maps, %lld kB after %d\n",
                rssBefore, rssTenth, n / 10, rssAfter, n + n / 5);

    // Memory beside the main window's own, each in a child of its own: the
    // window shown, and the window shown while the whole tree is indexed.
    const QString fresh = base + QStringLiteral("/memory");
    QDir(fresh).removeRecursively();
    QDir().mkpath(fresh);
    const QList<qint64> window = memoryOf(fresh, {QStringLiteral("window")});
    const QList<qint64> beside =
        memoryOf(fresh, {QStringLiteral("index"), tree, fresh, QString::number(n + n / 5)});
    std::printf("memory: main window %lld kB peak; indexing beside it %lld kB peak: %.2fx "
                "(goal <= 1.3); %lld kB after %d maps, %lld kB after %d: %.2fx (flat: about 1)\n",
                window.value(0), beside.value(0),
                double(beside.value(0)) / double(qMax<qint64>(1, window.value(0))),
                beside.value(1), n / 10, beside.value(2), n + n / 5,
                double(beside.value(2)) / double(qMax<qint64>(1, beside.value(1))));
    return 0;
}
