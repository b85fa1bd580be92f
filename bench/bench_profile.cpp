// One durable profile write into a game configuration file of 200 lines, next
// to writing the same bytes with `dd conv=fsync` into the same directory, round
// by round in one run. Prints both medians and their ratio.
//
//   bench_profile [rounds] [directory]
//
// The directory (default: the current one) should be on the disk under test;
// a tmpfs makes every fsync free.

#include "platform/profile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// A Duke3d.cfg as the game's setup program leaves it: CRLF lines, the player
// name near the end.
QByteArray duke3dCfg()
{
    QByteArray cfg;
    int lines = 0;
    auto line = [&](const QByteArray& text) {
        cfg += text + "\r\n";
        ++lines;
    };
    line(";");
    line("; Duke Nukem 3D configuration file");
    line(";");
    line("[Setup]");
    line("SetupVersion = \"1.4\"");
    line("");
    line("[Screen Setup]");
    line("ScreenMode = 2");
    line("ScreenWidth = 640");
    line("ScreenHeight = 480");
    line("Shadows = 1");
    line("Detail = 1");
    line("Tilt = 1");
    line("");
    line("[Sound Setup]");
    line("FXDevice = 0");
    line("MusicDevice = 0");
    line("NumVoices = 16");
    line("MixRate = 22050");
    line("");
    line("[KeyDefinitions]");
    // The key table makes up most of the file.
    for (int i = 0; lines < 186; ++i)
        line("\"Action_" + QByteArray::number(i) + "\" = \"Key" + QByteArray::number(i % 40) +
             "\" \"Kpad" + QByteArray::number(i % 10) + "\"");
    line("");
    line("[Comm Setup]");
    line("ComPort = 2");
    line("IrqNumber = ~");
    line("UartAddress = ~");
    line("PortSpeed = 9600");
    line("ShowStats = 1");
    line("PlayerName = \"Duke\"");
    line("RTSName = \"DUKE.RTS\"");
    line("RemoteRidicule = \"An Ridicule\"");
    line("CommbatMacro#0 = \"An Macro\"");
    line("CommbatMacro#1 = \"Another\"");
    line("");
    line("; end");
    return cfg;
}

QByteArray playerValue(int round)
{
    return "\"Spieler" + QByteArray::number(round) + "\"";
}

double medianMs(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    const std::size_t n = ns.size();
    const double mid = n % 2 ? double(ns[n / 2]) : (double(ns[n / 2 - 1]) + double(ns[n / 2])) / 2;
    return mid / 1e6;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 runDd(const QStringList& args)
{
    QElapsedTimer timer;
    timer.start();
    QProcess dd;
    dd.start(QStringLiteral("dd"), args);
    if (!dd.waitForFinished(60000) || dd.exitStatus() != QProcess::NormalExit ||
        dd.exitCode() != 0) {
        std::fprintf(stderr, "dd failed: %s\n", qPrintable(dd.errorString()));
        return -1;
    }
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 50;
    const QString base = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::currentPath();
    QTemporaryDir dir(base + QStringLiteral("/bench_profile-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a directory in %s\n", qPrintable(base));
        return 1;
    }
    const QString cfgPath = dir.filePath(QStringLiteral("Duke3d.cfg"));
    const QString ddPath = dir.filePath(QStringLiteral("dd.cfg"));
    const QByteArray cfg = duke3dCfg();
    const QByteArray cfgFile = QFile::encodeName(cfgPath);

    // Every round's expected file, written before the measuring starts, so
    // that only the two measured writes leave dirty data behind.
    std::vector<QString> sources;
    for (int i = 0; i < rounds; ++i) {
        QByteArray expected = cfg;
        expected.replace("PlayerName = \"Duke\"", "PlayerName = " + playerValue(i));
        sources.push_back(dir.filePath(QStringLiteral("source%1.cfg").arg(i)));
        if (!writeFile(sources.back(), expected))
            return 1;
    }
    if (!writeFile(cfgPath, cfg) || !writeFile(ddPath, cfg))
        return 1;
    ::sync();

    std::vector<qint64> profileNs, ddNs, startNs;
    for (int i = 0; i < rounds; ++i) {
        const QByteArray value = playerValue(i);
        QElapsedTimer timer;
        timer.start();
        const bool ok = platform::WritePrivateProfileStringA(
            "Comm Setup", "PlayerName", value.constData(), cfgFile.constData());
        profileNs.push_back(timer.nsecsElapsed());
        if (!ok || readFile(cfgPath) != readFile(sources[i])) {
            std::fprintf(stderr, "round %d: the profile write did not give the expected file\n", i);
            return 1;
        }
        const qint64 d = runDd({QStringLiteral("if=") + sources[i], QStringLiteral("of=") + ddPath,
                                QStringLiteral("conv=fsync"), QStringLiteral("status=none")});
        // What starting dd costs by itself (it copies nothing).
        const qint64 s = runDd({QStringLiteral("if=") + sources[i], QStringLiteral("of=/dev/null"),
                                QStringLiteral("count=0"), QStringLiteral("status=none")});
        if (d < 0 || s < 0)
            return 1;
        ddNs.push_back(d);
        startNs.push_back(s);
    }

    const double p = medianMs(profileNs), d = medianMs(ddNs), s = medianMs(startNs);
    std::printf("200-line Duke3d.cfg, %lld bytes, %d rounds, in %s\n", qint64(cfg.size()), rounds,
                qPrintable(dir.path()));
    std::printf("  WritePrivateProfileStringA (temp file, fsync, rename, dir fsync): %8.3f ms\n",
                p);
    std::printf("  dd of=... conv=fsync, started with QProcess:                       %8.3f ms\n",
                d);
    std::printf("  ratio profile write / dd:                                          %8.2f\n",
                d > 0 ? p / d : 0.0);
    std::printf("  (starting dd alone, count=0, no fsync:                             %8.3f ms)\n",
                s);
    return 0;
}
