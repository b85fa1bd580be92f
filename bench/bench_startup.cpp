// Time from process start to the main window shown, against a minimal Qt
// window built in the same tree, side by side in one run. The program starts
// itself in one of two child modes, which print "shown" once their window is
// up and quit; the parent times each child from start to exit.
#include "ui/frmMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
int child(int argc, char* argv[], bool marvolt)
{
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    if (marvolt) {
        auto main = std::make_unique<frmMain>();
        main->Form_Load();
        window = std::move(main);
    } else {
        window = std::make_unique<QWidget>();
        window->resize(291, 330);
    }
    window->show();
    QTimer::singleShot(0, &app, [] {
        std::puts("shown");
        QCoreApplication::quit();
    });
    return QApplication::exec();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timeOnce(const QString& self, const QString& mode, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(self, {mode});
    p.waitForFinished(30000);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!p.readAllStandardOutput().contains("shown"))
        std::fprintf(stderr, "%s did not show its window\n", qPrintable(mode));
    return ms;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--child-marvolt")
        return child(argc, argv, true);
    if (argc > 1 && QByteArray(argv[1]) == "--child-minimal")
        return child(argc, argv, false);

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 20;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("config/marvolt"));
    QDir(dir.path()).mkpath(QStringLiteral("game"));
    for (int i = 0; i < 50; ++i)
        QFile(dir.path() + QStringLiteral("/game/MAP%1.MAP").arg(i)).open(QIODevice::WriteOnly);
    QFile profile(dir.path() + QStringLiteral("/config/marvolt/profile.ini"));
    profile.open(QIODevice::WriteOnly);
    profile.write("[Marvolt]\r\nDukeDir=" + QFile::encodeName(dir.path()) +
                  "/game/\r\nNetzwerk=1\r\nAnzahlSpieler=4\r\n");
    profile.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    if (!env.contains(QStringLiteral("DISPLAY")) &&
        !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> marvolt, minimal;
    for (int i = 0; i < rounds; ++i) { // interleaved, so both see the same machine
        minimal.push_back(timeOnce(self, QStringLiteral("--child-minimal"), env));
        marvolt.push_back(timeOnce(self, QStringLiteral("--child-marvolt"), env));
    }
    const double a = median(marvolt), b = median(minimal);
    std::printf("startup to window shown, median of %d (platform %s):\n", rounds,
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))));
    std::printf("  marvolt main window  %8.1f ms\n  minimal Qt window    %8.1f ms\n  ratio         "
                "       %8.2f\n",
                a, b, a / b);
    return 0;
}
