// Settings that cannot be saved, met through the real windows: one clear
// German message per file and run (not one per keystroke), nothing written
// where it does not belong, nothing lost, and the window goes on working.
#include "common/testgame.h"
#include "common/tmpfsmount.h"
#include "common/unprivileged.h"
#include "common/wineskips.h"
#include "ui/frmMain.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Prefix = QStringLiteral("Die Einstellung kann nicht gespeichert werden in\n");
const QByteArray Cfg = "[Setup]\r\nScreenMode = 2\r\n[Comm Setup]\r\nPlayerName = \"Anna\"\r\n";

std::unique_ptr<frmMain> loadedMain(const TestGame& game, const QByteArray& more = {})
{
    game.setProfileNamingGame("Netzwerk=1\r\n" + more);
    auto main = std::make_unique<frmMain>();
    main->Form_Load();
    main->show();
    return main;
}

QStringList entriesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

enum Setup { DirNotWritable, ReadOnlyFile, IsADirectory, LinkOutside, DanglingLink, TooLarge };

// Sparse here; on Windows, where a file that large would take the space,
// just past the 16 MB a settings file may have.
#ifdef _WIN32
constexpr qint64 TooLargeSize = qint64(17) * 1000 * 1000;
#else
constexpr qint64 TooLargeSize = qint64(200) * 1000 * 1000 * 1000;
#endif

} // namespace

class tst_WriteFailures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void playerNameNotSaved_data();
    void playerNameNotSaved();
    void fullDiskDuringAProfileWrite();
};

void tst_WriteFailures::playerNameNotSaved_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("reason");
#ifndef _WIN32 // closed there by access lists, not by mode bits
    QTest::newRow("game directory not writable")
        << int(DirNotWritable)
        << QStringLiteral("Die Datei oder ihr Verzeichnis ist schreibgeschützt.");
#endif
    QTest::newRow("Duke3d.cfg read-only")
        << int(ReadOnlyFile)
        << QStringLiteral("Die Datei oder ihr Verzeichnis ist schreibgeschützt.");
    QTest::newRow("Duke3d.cfg is a directory")
        << int(IsADirectory) << QStringLiteral("Die Datei kann nicht geschrieben werden.");
#ifndef _WIN32 // no links there that a user may make
    QTest::newRow("link to a file outside")
        << int(LinkOutside)
        << QStringLiteral("Die Datei ist ein Verweis auf eine Datei außerhalb des "
                          "Spielverzeichnisses; dorthin wird nicht geschrieben.");
    QTest::newRow("dangling link")
        << int(DanglingLink)
        << QStringLiteral("Die Datei ist ein Verweis auf eine Datei, die es nicht gibt; über ihn "
                          "wird keine Datei angelegt.");
#endif
    QTest::newRow(TooLargeSize > qint64(1) << 32 ? "200 GB, sparse" : "17 MB")
        << int(TooLarge)
        << QStringLiteral("Die Datei ist größer als 16 MB und damit keine Einstellungsdatei; sie "
                          "bleibt unverändert.");
}

void tst_WriteFailures::playerNameNotSaved()
{
    QFETCH(int, setup);
    QFETCH(QString, reason);

    const auto body = [&] {
        TestGame game;
        const QString cfg = game.path(QStringLiteral("game/Duke3d.cfg"));
#ifndef _WIN32
        const QByteArray cfgBytes = QFile::encodeName(cfg);
#endif
        const QString outside = game.path(QStringLiteral("home/.profile"));
        const QString autostart = game.path(QStringLiteral("home/.config/autostart/evil.desktop"));
        game.write(QStringLiteral("home/.profile"), "PATH=$HOME/bin:$PATH\n");
        game.mkdir(QStringLiteral("home/.config/autostart"));
        switch (Setup(setup)) {
        case DirNotWritable:
            game.write(QStringLiteral("game/Duke3d.cfg"), Cfg);
            QCOMPARE(::chmod(QFile::encodeName(game.gameDir()).constData(), 0555), 0);
            break;
        case ReadOnlyFile:
            game.write(QStringLiteral("game/Duke3d.cfg"), Cfg);
#ifdef _WIN32 // the file's read-only attribute
            QVERIFY(QFile::setPermissions(cfg, QFile::ReadOwner));
            if (underWine() && QFile(cfg).open(QIODevice::ReadWrite))
                QSKIP("Wine keeps the read-only attribute in the Unix mode bits, which the "
                      "superuser writes past");
#else
            QCOMPARE(::chmod(cfgBytes.constData(), 0444), 0);
#endif
            break;
        case IsADirectory:
            game.mkdir(QStringLiteral("game/Duke3d.cfg"));
            break;
#ifndef _WIN32
        case LinkOutside:
            QCOMPARE(::symlink("../home/.profile", cfgBytes.constData()), 0);
            break;
        case DanglingLink:
            QCOMPARE(::symlink("../home/.config/autostart/evil.desktop", cfgBytes.constData()), 0);
            break;
#else
        case LinkOutside:
        case DanglingLink:
            QFAIL("no such row on Windows");
#endif
        case TooLarge:
            game.write(QStringLiteral("game/Duke3d.cfg"), Cfg);
            QVERIFY(QFile::resize(cfg, TooLargeSize));
            break;
        }
        const QStringList gameEntries = entriesOf(game.gameDir());

        ModalDriver driver;
        auto main = loadedMain(game);
        auto* edName = main->findChild<QLineEdit*>(QStringLiteral("edName"));
        QVERIFY(edName);
        edName->clear();
        QTest::keyClicks(edName, "Bert");
        QTRY_COMPARE(driver.messages().size(), 1);
        QCOMPARE(driver.messages().first(), Prefix + cfg + QStringLiteral("\n\n") + reason);
        QTest::keyClicks(edName, "ram");
        QCOMPARE(edName->text(), QStringLiteral("Bertram")); // the box goes on working
        QTest::qWait(50);
        QCOMPARE(driver.messages().size(), 1); // once per run, not per keystroke

        // Nothing was written anywhere.
        QCOMPARE(entriesOf(game.gameDir()), gameEntries);
        QCOMPARE(game.read(QStringLiteral("home/.profile")), QByteArray("PATH=$HOME/bin:$PATH\n"));
        QVERIFY(!QFileInfo::exists(autostart));
        if (setup == DirNotWritable || setup == ReadOnlyFile) {
#ifdef _WIN32
            QFile::setPermissions(cfg, QFile::ReadOwner | QFile::WriteOwner);
#else
            ::chmod(cfgBytes.constData(), 0644);
#endif
            QCOMPARE(game.read(QStringLiteral("game/Duke3d.cfg")), Cfg);
        }
        if (setup == TooLarge)
            QCOMPARE(QFileInfo(cfg).size(), TooLargeSize);
#ifndef _WIN32
        ::chmod(QFile::encodeName(game.gameDir()).constData(), 0755);
#endif
        Q_UNUSED(outside);
    };
    // Root writes past mode bits: the directory case runs as an ordinary user.
    if (setup == DirNotWritable)
        QVERIFY(asUnprivilegedUser(body));
    else
        body();
}

// The user's profile on a full disk: the old profile stays whole, no
// temporary is left, the message comes once, and the next write after
// space is freed goes through.
void tst_WriteFailures::fullDiskDuringAProfileWrite()
{
    TestGame game;
    game.mkdir(QStringLiteral("config"));
#ifdef _WIN32
    QSKIP("no small volume to fill can be made for a test on Windows");
#endif
    TmpfsMount disk(game.path(QStringLiteral("config")), QStringLiteral("size=64k"));
    if (!disk.mounted())
        QSKIP("no 64 KiB tmpfs could be mounted (needs root and a machine that allows mounts)");
    ModalDriver driver;
    auto main = loadedMain(game, "AnzahlSpieler=4\r\n");
    const QByteArray before = game.profile();
    // Fill what is left of the disk.
    QFile filler(game.path(QStringLiteral("config/filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    auto* chk = main->findChild<QCheckBox*>(QStringLiteral("chkNetzwerk"));
    QTest::mouseClick(chk, Qt::LeftButton);
    QTRY_COMPARE(driver.messages(), QStringList{Prefix + game.profilePath() +
                                                QStringLiteral("\n\nDer Datenträger ist voll.")});
    QVERIFY(game.profile() == before);
    QCOMPARE(entriesOf(game.path(QStringLiteral("config/marvolt"))),
             QStringList{QStringLiteral("profile.ini")});
    QTest::mouseClick(chk, Qt::LeftButton);
    QCOMPARE(driver.messages().size(), 1);

    QVERIFY(QFile::remove(game.path(QStringLiteral("config/filler"))));
    QTest::mouseClick(chk, Qt::LeftButton);
    QVERIFY(game.profile().contains("Netzwerk=0\r\n"));
    QCOMPARE(driver.messages().size(), 1);
}

QTEST_MAIN(tst_WriteFailures)
#include "tst_writefailures.moc"
