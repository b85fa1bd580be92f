// The main window with big directories, each beside a reference in the same run:
//   - the map list of a game directory with 100,000 maps among 200,000 entries
//     (time over the same window with 50 maps) against
//     `find DIR -maxdepth 1 -iname '*.map' | sort -f` and against the floor,
//     mapfloor (one readdir pass keeping *.map in any case, one sort with
//     strcasecmp);
//   - the directory list with 10,000 sub-directories (time over 50 maps) against
//     `find DIR -mindepth 1 -maxdepth 1 -type d | sort -f`;
//   - peak memory (VmHWM) with the 100,000 maps shown against a bare Qt window
//     with a menu and a list;
//   - start-up with 50 maps against that bare window, offscreen and, when
//     DISPLAY is set (scripts/bench.sh starts Xvfb), under X as well.
// The program starts itself as a child that shows one window, waits until
// its lists have painted, prints "shown <VmHWM kB>" and quits; the parent
// times each child from start to exit. Rounds are interleaved so that all
// candidates see the same machine.
//
//   bench_lists [rounds]      (default 5; start-up rows take four times as many)

#include "platform/posix/posixio.h"
#include "ui/frmMain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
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

// Quits once every list in the window has painted its rows.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* window) : QObject(window)
    {
        for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
            if (view->window() != window) // a combo box's popup
                continue;
            view->viewport()->installEventFilter(this);
            m_pending.append(view->viewport());
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_pending.removeOne(watched) && m_pending.isEmpty())
            QTimer::singleShot(0, this, [] {
                std::printf("shown %ld\n", peakKilobytes());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        return false;
    }

private:
    QList<QObject*> m_pending;
};

int child(int argc, char* argv[], bool marvolt)
{
    QApplication app(argc, argv);
    std::unique_ptr<QMainWindow> window;
    if (marvolt) {
        auto main = std::make_unique<frmMain>();
        main->Form_Load();
        window = std::move(main);
    } else {
        window = std::make_unique<QMainWindow>();
        window->menuBar()->addMenu(QStringLiteral("&Datei"))->addAction(QStringLiteral("&Ende"));
        window->setCentralWidget(new QListWidget(window.get()));
        window->resize(291, 330);
    }
    new PaintWatch(window.get());
    window->show();
    return QApplication::exec();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Run {
    double ms = 0;    // wall clock, start to exit
    double cpuMs = 0; // user + system time of the child and everything it waited for
    long peakKb = 0;
};

double childrenCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

Run runChild(const QString& self, const QString& mode, const QProcessEnvironment& env,
             const QString& workDir)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    const double cpuBefore = childrenCpuMs();
    QElapsedTimer t;
    t.start();
    p.start(self, {mode});
    p.waitForFinished(120000);
    Run run{t.nsecsElapsed() / 1e6, childrenCpuMs() - cpuBefore, 0};
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype at = out.indexOf("shown ");
    if (at < 0)
        std::fprintf(stderr, "%s did not show its window\n", qPrintable(mode));
    else
        run.peakKb = out.mid(at + 6).trimmed().toLong();
    return run;
}

// `script` gets `dir` as $1 and `zero` as $0.
Run runShell(const QString& script, const QString& dir, const QString& zero = QStringLiteral("sh"))
{
    QProcess p;
    const double cpuBefore = childrenCpuMs();
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, zero, dir});
    p.waitForFinished(120000);
    return {t.nsecsElapsed() / 1e6, childrenCpuMs() - cpuBefore, 0};
}

// An empty file; its descriptor's owner closes it at once.
void touch(const QString& path)
{
    const platform::UnixFd fd =
        platform::openFile(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0644);
}

// A name of 4 to 11 letters and digits in mixed case, from a fixed sequence.
QString someName(quint32& seed)
{
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
    QString name;
    seed = seed * 1664525u + 1013904223u;
    const int length = 4 + int(seed >> 24) % 8;
    for (int i = 0; i < length; ++i) {
        seed = seed * 1664525u + 1013904223u;
        name.append(QLatin1Char(chars[(seed >> 20) % 64]));
    }
    return name;
}

// A game directory holding `maps` maps and `others` other files (mixed
// letter case, a few near misses) and `dirs` sub-directories; its profile.
void makeGame(const QString& root, const QString& name, int maps, int others, int dirs)
{
    const QString game = root + QLatin1Char('/') + name;
    QDir().mkpath(game);
    quint32 seed = 12345;
    static const char* const mapExts[] = {".map", ".MAP", ".Map"};
    static const char* const otherExts[] = {".txt", ".GRP", ".zip", ".map.bak", "_map", ".CFG"};
    for (int i = 0; i < maps; ++i)
        touch(game + QLatin1Char('/') + someName(seed) + QString::number(i) +
              QLatin1String(mapExts[i % 3]));
    for (int i = 0; i < others; ++i)
        touch(game + QLatin1Char('/') + someName(seed) + QString::number(i) +
              QLatin1String(otherExts[i % 6]));
    for (int i = 0; i < dirs; ++i)
        QDir().mkdir(game + QLatin1Char('/') + someName(seed) + QString::number(i));
    const QString config = root + QStringLiteral("/config-") + name;
    QDir().mkpath(config + QStringLiteral("/marvolt"));
    QFile profile(config + QStringLiteral("/marvolt/profile.ini"));
    if (profile.open(QIODevice::WriteOnly))
        profile.write("[Marvolt]\r\nDukeDir=" + QFile::encodeName(game) +
                      "/\r\nNetzwerk=1\r\nAnzahlSpieler=4\r\n");
}

QProcessEnvironment environmentFor(const QString& root, const QString& game,
                                   const QString& platform)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config-") + game);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return env;
}

// Medians of wall clock and CPU time over a set of runs.
struct Times {
    std::vector<double> wall, cpu, peak;
    void add(const Run& run)
    {
        wall.push_back(run.ms);
        cpu.push_back(run.cpuMs);
        peak.push_back(double(run.peakKb));
    }
    double wallMs() const { return median(wall); }
    double cpuMs() const { return median(cpu); }
    double peakKb() const { return median(peak); }
};

QString ms(double value)
{
    return QString::number(value, 'f', 0) + QStringLiteral(" ms");
}

QString mb(double kb)
{
    return QString::number(kb / 1024.0, 'f', 1) + QStringLiteral(" MB");
}

// One line of the Markdown table: the ratio of wall clock times (of memory for
// the memory row), then the same for CPU time, which a busy machine disturbs less.
void row(const QString& work, const QString& ours, const QString& reference, double ratio,
         double cpuRatio, double goal)
{
    const QString cpu = cpuRatio > 0 ? QString::number(cpuRatio, 'f', 2) + QStringLiteral("×")
                                     : QStringLiteral("–");
    std::printf("| %s | %s | %s | %.2f× | %s | ≤ %.1f× | %s |\n", qPrintable(work),
                qPrintable(ours), qPrintable(reference), ratio, qPrintable(cpu), goal,
                ratio <= goal ? "met" : "missed");
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--child-marvolt")
        return child(argc, argv, true);
    if (argc > 1 && QByteArray(argv[1]) == "--child-bare")
        return child(argc, argv, false);

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + QStringLiteral("/cwd")); // where the children start: empty
    std::fprintf(stderr, "making the directories...\n");
    makeGame(root, QStringLiteral("small"), 50, 0, 0);
    makeGame(root, QStringLiteral("big"), 100000, 100000, 0);
    makeGame(root, QStringLiteral("dirs"), 50, 0, 10000);

    const QString self = QCoreApplication::applicationFilePath();
    const QString marvolt = QStringLiteral("--child-marvolt"),
                  bare = QStringLiteral("--child-bare");
    const QString cwd = root + QStringLiteral("/cwd");
    QStringList platforms{QStringLiteral("offscreen")};
    if (qEnvironmentVariableIsSet("DISPLAY"))
        platforms.append(QStringLiteral("xcb"));
    const QString listPlatform = platforms.last();

    std::printf("| work | Marvolt | reference | ratio | CPU ratio | goal | |\n"
                "|---|---|---|---|---|---|---|\n");

    // The big directories, on the last platform (X when there is one).
    const QString small = QStringLiteral("small"), big = QStringLiteral("big"),
                  dirs = QStringLiteral("dirs");
    Times smallRuns, bigRuns, dirsRuns, bareRuns, findMaps, findDirs, floorMaps;
    const QString floor = QCoreApplication::applicationDirPath() + QStringLiteral("/mapfloor");
    const QString floorScript = QStringLiteral("\"$0\" \"$1\" >/dev/null");
    const QString findMapsScript =
        QStringLiteral("find \"$1\" -maxdepth 1 -iname '*.map' | sort -f >/dev/null");
    const QString findDirsScript =
        QStringLiteral("find \"$1\" -mindepth 1 -maxdepth 1 -type d | sort -f >/dev/null");
    for (int i = 0; i < rounds; ++i) {
        smallRuns.add(runChild(self, marvolt, environmentFor(root, small, listPlatform), cwd));
        bigRuns.add(runChild(self, marvolt, environmentFor(root, big, listPlatform), cwd));
        dirsRuns.add(runChild(self, marvolt, environmentFor(root, dirs, listPlatform), cwd));
        bareRuns.add(runChild(self, bare, environmentFor(root, small, listPlatform), cwd));
        findMaps.add(runShell(findMapsScript, root + QLatin1Char('/') + big));
        floorMaps.add(runShell(floorScript, root + QLatin1Char('/') + big, floor));
        findDirs.add(runShell(findDirsScript, root + QLatin1Char('/') + dirs));
    }
    const double bigExtra = bigRuns.wallMs() - smallRuns.wallMs();
    const double bigExtraCpu = bigRuns.cpuMs() - smallRuns.cpuMs();
    row(QStringLiteral("100,000 maps among 200,000 entries listed (%1)").arg(listPlatform),
        QStringLiteral("+%1 (%2 vs %3 with 50 maps)")
            .arg(ms(bigExtra), ms(bigRuns.wallMs()), ms(smallRuns.wallMs())),
        QStringLiteral("`find -iname '*.map' \\| sort -f`: %1").arg(ms(findMaps.wallMs())),
        bigExtra / findMaps.wallMs(), bigExtraCpu / findMaps.cpuMs(), 1.5);
    row(QStringLiteral("the same, against the floor (%1)").arg(listPlatform),
        QStringLiteral("+%1").arg(ms(bigExtra)),
        QStringLiteral("`mapfloor` (readdir, strcasecmp): %1").arg(ms(floorMaps.wallMs())),
        bigExtra / floorMaps.wallMs(), bigExtraCpu / floorMaps.cpuMs(), 1.5);
    const double dirsExtra = dirsRuns.wallMs() - smallRuns.wallMs();
    const double dirsExtraCpu = dirsRuns.cpuMs() - smallRuns.cpuMs();
    row(QStringLiteral("10,000 sub-directories listed (%1)").arg(listPlatform),
        QStringLiteral("+%1 over 50 maps").arg(ms(dirsExtra)),
        QStringLiteral("`find -type d \\| sort -f`: %1").arg(ms(findDirs.wallMs())),
        dirsExtra / findDirs.wallMs(), dirsExtraCpu / findDirs.cpuMs(), 1.5);
    row(QStringLiteral("peak memory (VmHWM), 100,000 maps shown (%1)").arg(listPlatform),
        mb(bigRuns.peakKb()), QStringLiteral("bare window: %1").arg(mb(bareRuns.peakKb())),
        bigRuns.peakKb() / bareRuns.peakKb(), 0, 1.3);

    // Start-up with a small game directory, on every platform.
    for (const QString& platform : std::as_const(platforms)) {
        const QProcessEnvironment env = environmentFor(root, small, platform);
        Times ours, theirs;
        for (int i = 0; i < 4 * rounds; ++i) {
            theirs.add(runChild(self, bare, env, cwd));
            ours.add(runChild(self, marvolt, env, cwd));
        }
        row(QStringLiteral("start-up, 50 maps (%1)").arg(platform), ms(ours.wallMs()),
            QStringLiteral("bare window: %1").arg(ms(theirs.wallMs())),
            ours.wallMs() / theirs.wallMs(), ours.cpuMs() / theirs.cpuMs(), 1.1);
    }
    std::printf("\nMedians of %d rounds (start-up: %d); the bare window is a QMainWindow with a "
                "menu and a QListWidget.\n",
                rounds, 4 * rounds);
    return 0;
}
