// The game-directory dialog opening at a first start with three game
// installations found (Steam, Heroic, GOG's installer) next to opening it with
// none found, round by round in one run, on a warm CRC cache. Prints both
// medians and their ratio.
//
//   bench_gamedir [rounds]

#include "common/testgrp.h"
#include "ui/frmKonfig.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double medianMs(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    const std::size_t n = ns.size();
    const double mid = n % 2 ? double(ns[n / 2]) : (double(ns[n / 2 - 1]) + double(ns[n / 2])) / 2;
    return mid / 1e6;
}

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void grp(const QString& folder, testgrp::Grp edition)
{
    QDir().mkpath(folder);
    if (!testgrp::writeGrp(folder + "/DUKE3D.GRP", edition.bytes, edition.crc))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(folder));
}

// A home with the three installations.
void stores(const QString& home)
{
    const QString steam = home + "/.local/share/Steam/steamapps";
    write(steam + "/appmanifest_434050.acf", "\"AppState\" { \"installdir\" \"World Tour\" }");
    grp(steam + "/common/World Tour", testgrp::WorldTour);
    write(home + "/.config/heroic/gog_store/installed.json",
          R"({"installed":[{"appName":"1207658730","install_path":")" +
              QFile::encodeName(home + "/Heroic/Duke") + R"("}]})");
    grp(home + "/Heroic/Duke", testgrp::Atomic);
    write(home + "/.local/share/applications/gog_com-Duke_Nukem_3D_Atomic_Edition_1.desktop",
          "[Desktop Entry]\nPath=" + QFile::encodeName(home + "/GOG") + "\n");
    grp(home + "/GOG/data", testgrp::Plutonium);
}

void useHome(const QString& home)
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
}

// Opens the dialog as the first start does (its load runs as it shows) and
// closes it again; returns the nanoseconds until it was shown.
qint64 openDialog(int expectedFound)
{
    QElapsedTimer timer;
    timer.start();
    frmKonfig dialog(QString{});
    dialog.show();
    QCoreApplication::processEvents();
    const qint64 ns = timer.nsecsElapsed();
    const int found = dialog.cboGefunden ? dialog.cboGefunden->count() : 0;
    if (found != expectedFound)
        std::fprintf(stderr, "found %d installations, not %d\n", found, expectedFound);
    dialog.close();
    return ns;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    QTemporaryDir none, three;
    QDir().mkpath(none.path() + "/.config");
    stores(three.path());

    // Warm: the CRCs are in the cache, the files in the page cache.
    useHome(three.path());
    openDialog(3);
    useHome(none.path());
    openDialog(0);

    std::vector<qint64> withNone, withThree;
    for (int i = 0; i < rounds; ++i) {
        useHome(none.path());
        withNone.push_back(openDialog(0));
        useHome(three.path());
        withThree.push_back(openDialog(3));
    }
    const double a = medianMs(withNone), b = medianMs(withThree);
    std::printf("game-directory dialog, none found: %.2f ms, three found: %.2f ms, ratio %.2fx "
                "(goal <= 1.2x)\n",
                a, b, b / a);
    return 0;
}
