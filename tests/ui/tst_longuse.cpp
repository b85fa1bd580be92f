// A long session in one run: thousands of keystrokes, copies and directory
// changes leave the open descriptors as they were, the live heap where it was
// after the first rounds, and the files exactly as the last action left them.
#include "common/testgame.h"
#include "common/tmpfsmount.h"
#include "maps/mapcopy.h"
#include "ui/frmMain.h"
#include "ui/listboxes.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#include <cstddef>
// The address sanitizer's runtime provides this; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// Bytes the program holds on the heap now (freed memory that AddressSanitizer
// keeps in quarantine does not count).
qint64 liveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return qint64(::mallinfo2().uordblks);
#endif
}

int openDescriptors()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System).size());
}

// Runs `step` `rounds` times; after the first tenth (caches filled) neither
// the descriptors nor the live heap may grow.
void expectSteadyState(int rounds, const std::function<void(int)>& step, const char* what)
{
    const int warmUp = rounds / 10;
    for (int i = 0; i < warmUp; ++i)
        step(i);
    const int fds = openDescriptors();
    const qint64 heap = liveHeapBytes();
    for (int i = warmUp; i < rounds; ++i)
        step(i);
    QCOMPARE(openDescriptors(), fds);
    const qint64 growth = liveHeapBytes() - heap;
    QVERIFY2(growth < 256 * 1024,
             qPrintable(QStringLiteral("%1: the heap grew by %2 bytes").arg(what).arg(growth)));
}

} // namespace

class tst_LongUse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void longSession();
};

void tst_LongUse::longSession()
{
    TestGame game;
    // On tmpfs where we may mount one: every keystroke syncs Duke3d.cfg.
    TmpfsMount quick(game.gameDir(), QStringLiteral("size=16m"));
    game.mkdir(QStringLiteral("game/maps"));
    game.mkdir(QStringLiteral("game/copies"));
    game.write(QStringLiteral("game/maps/arena.map"), QByteArray(20000, 'm'));
    game.write(QStringLiteral("game/Duke3d.cfg"),
               "[Setup]\r\nScreenMode = 2\r\n[Comm Setup]\r\nPlayerName = \"Anna\"\r\n");
    game.setProfileNamingGame("Netzwerk=1\r\n");
    ModalDriver driver;
    frmMain main;
    main.Form_Load();
    main.show();
    auto* edName = main.findChild<QLineEdit*>(QStringLiteral("edName"));
    auto* dir1 = main.findChild<DirListBox*>(QStringLiteral("Dir1"));
    auto* file1 = main.findChild<FileListBox*>(QStringLiteral("File1"));
    QVERIFY(edName && dir1 && file1);

    // 10,000 keystrokes: letters up to the box's ten, then a Backspace.
    edName->clear();
    expectSteadyState(
        10000,
        [edName](int i) {
            if (edName->text().size() == 10)
                QTest::keyClick(edName, Qt::Key_Backspace);
            else
                QTest::keyClick(edName, char('a' + i % 26));
        },
        "typing");
    const QString lastName = edName->text();
    QCOMPARE(lastName.size(), 10);
    QCOMPARE(game.read(QStringLiteral("game/Duke3d.cfg")),
             "[Setup]\r\nScreenMode = 2\r\n[Comm Setup]\r\nPlayerName = \"" + lastName.toLatin1() +
                 "\"\r\n");
    QCOMPARE(QDir(game.gameDir()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Duke3d.cfg")}); // no temporaries left

    // 1,000 copies of a map, each taken away again.
    expectSteadyState(
        1000,
        [&game](int) {
            platform::ListedDirectory from, to;
            QVERIFY(!platform::holdDirectory(game.path(QStringLiteral("game/maps")), from));
            QVERIFY(!platform::holdDirectory(game.path(QStringLiteral("game/copies")), to));
            const maps::CopyOutcome outcome = maps::copyMap(QStringLiteral("arena.map"), from, to);
            QCOMPARE(outcome.result, maps::CopyOutcome::Copied);
            QVERIFY(QFile::remove(game.path(QStringLiteral("game/copies/arena.map"))));
        },
        "copying");
    QCOMPARE(QDir(game.path(QStringLiteral("game/copies")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());

    // 1,000 directory changes in the main window.
    expectSteadyState(
        1000,
        [&](int i) {
            const QString dir =
                game.path(i % 2 ? QStringLiteral("game/maps") : QStringLiteral("game/copies"));
            QVERIFY(!dir1->setPath(dir));
            QCOMPARE(file1->count(), i % 2 ? 1 : 0);
        },
        "changing directories");
    QCOMPARE(driver.messages(), QStringList());
}

QTEST_MAIN(tst_LongUse)
#include "tst_longuse.moc"
