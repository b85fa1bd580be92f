// The window "Spielprogramm" as the player meets it through the main window's
// menu: what it lists, how keys move through it and store the choice or
// leave it, a program picked by its path, and the next start going by it.
#include "common/maincontrols.h"
#include "common/openmain.h"
#include "common/testgame.h"
#include "launch/fakeprogram.h"
#include "launch/startplan.h"
#include "launch/portstandin.h"
#include "platform/paths.h"
#include "ui/frmMain.h"
#include "ui/frmSpielprogramm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

// A game directory with a map and EDuke32 beside the game data, PATH
// pointing at the empty <root>/bin, and a profile that names the game
// directory, followed by `more`.
class World {
public:
    explicit World(const QByteArray& more = {}) : path(game.path(QStringLiteral("bin")))
    {
        game.mkdir(QStringLiteral("bin"));
        game.write(QStringLiteral("game/DUKE3D.GRP"), "grp");
        game.write(QStringLiteral("game/E1L1.MAP"), "map");
        port(QStringLiteral("game/eduke32"));
        game.setProfileNamingGame(more);
    }

    // A source-port stand-in at `relative`, recording into <root>/rec-<its file name>.
    // Returns the program file's path (on Windows with ".exe").
    QString port(const QString& relative, fake::PortFlavour flavour = fake::PortFlavour::EDuke32)
    {
        game.mkdir(relative.section(QLatin1Char('/'), 0, -2));
        const QString file = game.path(relative);
        fake::writePort(file, record(relative.section(QLatin1Char('/'), -1)), flavour);
#ifdef _WIN32
        return file + QStringLiteral(".exe");
#else
        return file;
#endif
    }
    QString record(const QString& name) const
    {
        return game.path(QStringLiteral("rec-") + name);
    }

    // The value of Spielprogramm in the profile; "(none)" when there is no such line.
    QByteArray stored() const
    {
        for (const QByteArray& line : game.profile().split('\n')) {
            if (line.startsWith("Spielprogramm="))
                return line.mid(14).trimmed(); // as the start reads it
        }
        return "(none)";
    }

    TestGame game;
    fake::PathGuard path;
};

bool openWindow(frmMain& main, ModalDriver& driver, std::function<void(frmSpielprogramm*)> inWindow)
{
    return openModal<frmSpielprogramm>(named<QAction>(main, "menSpielprogramm"), driver,
                                       std::move(inWindow));
}

QStringList entries(const frmSpielprogramm* d)
{
    QStringList texts;
    for (int row = 0; row < d->lstProgramme->count(); ++row)
        texts.append(d->lstProgramme->item(row)->text());
    return texts;
}

QString highlighted(const frmSpielprogramm* d)
{
    const QListWidgetItem* item = d->lstProgramme->currentItem();
    return item ? item->text() : QString();
}

// A key with its modifiers in one int, for tables.
void press(QWidget* window, int combined)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, Qt::Key(combined & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
}

} // namespace

class tst_FrmSpielprogramm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuAndLook();
    void keys_data();
    void keys();
    void pickedByPath();
    void failedWriteKeepsTheWindowOpen();
    void listsWhatCouldStart();
    void ownProgramStoresAutomatisch();
    void nextStartRunsTheChoice();
    void trustShownAndWarned();
    void dosBoxesNamedAndPinned();
};

void tst_FrmSpielprogramm::menuAndLook()
{
    World world;
    auto main = openMain();
    auto* menSpielprogramm = named<QAction>(*main, "menSpielprogramm");
    QCOMPARE(menSpielprogramm->text(), QStringLiteral("Spiel&programm wählen"));
    // In the Datei menu right after the game directory's item, in its group.
    const QList<QAction*> datei = main->menuBar()->actions().constFirst()->menu()->actions();
    const qsizetype at = datei.indexOf(named<QAction>(*main, "menDukeVerz"));
    QVERIFY(at > 0 && at + 2 < datei.size());
    QVERIFY(datei.at(at - 1)->isSeparator());
    QCOMPARE(datei.at(at + 1), menSpielprogramm);
    QVERIFY(datei.at(at + 2)->isSeparator());
    QSet<QString> menuKeys;
    for (const QAction* action : datei)
        if (!action->isSeparator())
            menuKeys.insert(QKeySequence::mnemonic(action->text()).toString());
    QCOMPARE(menuKeys.size(), datei.size() - 3); // three separators

    ModalDriver driver;
    const bool opened = openWindow(*main, driver, [&](frmSpielprogramm* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Spielprogramm"));
        QVERIFY(
            !(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY((main->frameGeometry().center() - d->frameGeometry().center()).manhattanLength() <=
                2);
        QCOMPARE(entries(d).value(0), QStringLiteral("Automatisch"));
        QCOMPARE(highlighted(d), QStringLiteral("Automatisch")); // nothing stored
        QTRY_COMPARE(QApplication::focusWidget(), d->lstProgramme);
        QCOMPARE(d->cmdDurchsuchen->text(), QStringLiteral("&Durchsuchen…"));
        QCOMPARE(d->cmdOk->text(), QStringLiteral("&OK"));
        QCOMPARE(d->cmdAbbruch->text(), QStringLiteral("&Abbruch"));
        QVERIFY(d->cmdOk->isDefault());
        // Every access key once in the window, and each one reaches its control.
        QStringList keys;
        for (const QString& text : {d->labProgramme->text(), d->cmdDurchsuchen->text(),
                                    d->cmdOk->text(), d->cmdAbbruch->text()})
            keys.append(QKeySequence::mnemonic(text).toString());
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), keys.size());
        QTest::keyClick(d->lstProgramme, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d->cmdDurchsuchen);
        QCOMPARE(d->labProgramme->buddy(), d->lstProgramme);
        QCOMPARE(QKeySequence::mnemonic(d->labProgramme->text()),
                 QKeySequence(QStringLiteral("Alt+P")));
        QTest::keyClick(d->cmdDurchsuchen, Qt::Key_P, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), d->lstProgramme);
    });
    QVERIFY(opened);
}

// Keys only: the arrows move, Enter and Alt+O store the highlighted entry,
// Esc, Alt+A and Enter on Abbruch leave the profile as it was.
void tst_FrmSpielprogramm::keys_data()
{
    QTest::addColumn<QByteArray>("before"); // Spielprogramm line, if any
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("after"); // Spielprogramm; null: the profile unchanged

    const int alt = int(Qt::AltModifier);
    const QByteArray port("eduke32");
    QTest::newRow("down, Enter") << QByteArray() << QList<int>{Qt::Key_Down, Qt::Key_Return} << true
                                 << port;
    QTest::newRow("down, keypad Enter")
        << QByteArray() << QList<int>{Qt::Key_Down, Qt::Key_Enter | int(Qt::KeypadModifier)} << true
        << port;
    QTest::newRow("down, Alt+O") << QByteArray() << QList<int>{Qt::Key_Down, Qt::Key_O | alt}
                                 << true << port;
    QTest::newRow("down, Esc") << QByteArray() << QList<int>{Qt::Key_Down, Qt::Key_Escape} << false
                               << QByteArray();
    QTest::newRow("down, Alt+A") << QByteArray() << QList<int>{Qt::Key_Down, Qt::Key_A | alt}
                                 << false << QByteArray();
    QTest::newRow("down, Enter on Abbruch")
        << QByteArray() << QList<int>{Qt::Key_Down, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}
        << false << QByteArray();
    QTest::newRow("stored port, up, Enter: Automatisch")
        << QByteArray("Spielprogramm=eduke32") << QList<int>{Qt::Key_Up, Qt::Key_Return} << true
        << QByteArray("");
    QTest::newRow("stored in another case, Enter")
        << QByteArray("Spielprogramm= EDuke32 ") << QList<int>{Qt::Key_Return} << true << port;
    QTest::newRow("stored port not found, Enter keeps it")
        << QByteArray("Spielprogramm=raze") << QList<int>{Qt::Key_Return} << true
        << QByteArray("raze");
    QTest::newRow("stored port not found, Esc")
        << QByteArray("Spielprogramm=raze") << QList<int>{Qt::Key_Up, Qt::Key_Escape} << false
        << QByteArray();
}

void tst_FrmSpielprogramm::keys()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<int>, keys);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, after);

    World world(before.isEmpty() ? QByteArray() : before + "\r\n");
    auto main = openMain();
    const QByteArray profile = world.game.profile();
    ModalDriver driver;
    const bool opened = openWindow(*main, driver, [&](frmSpielprogramm* d) {
        QTRY_COMPARE(QApplication::focusWidget(), d->lstProgramme);
        for (const int key : keys)
            press(d, key);
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(d->result() == QDialog::Accepted, accepted);
    });
    QVERIFY(opened);
    QCOMPARE(driver.messages(), QStringList());
    if (after.isNull())
        QCOMPARE(world.game.profile(), profile);
    else
        QCOMPARE(world.stored(), after);
}

// "Durchsuchen" adds the program picked by its path (here one with a blank
// in it) and highlights it; OK stores the full path, which the window lists
// and highlights when it opens again.
void tst_FrmSpielprogramm::pickedByPath()
{
    World world;
    const QString picked = world.port(QStringLiteral("Mein Spiel/eduke32 neu"));
    auto main = openMain();
    ModalDriver driver;
    int listed = 0;
    bool opened = openWindow(*main, driver, [&](frmSpielprogramm* d) {
        QTRY_COMPARE(QApplication::focusWidget(), d->lstProgramme);
        listed = int(d->lstProgramme->count());
        bool asked = false;
        d->pickProgram = [&] { // the file dialog cancelled
            asked = true;
            return QString();
        };
        QTest::keyClick(d->lstProgramme, Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(asked);
        QCOMPARE(d->lstProgramme->count(), listed);
        QCOMPARE(highlighted(d), QStringLiteral("Automatisch"));

        d->pickProgram = [&] { return picked; };
        QTest::keyClick(d->lstProgramme, Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(d->lstProgramme->count(), listed + 1);
        QCOMPARE(d->lstProgramme->currentRow(), listed);
        QVERIFY2(highlighted(d).contains(QStringLiteral("eduke32 neu")),
                 qPrintable(highlighted(d)));
        // The list has the focus again: Enter confirms rather than browsing anew.
        QCOMPARE(QApplication::focusWidget(), d->lstProgramme);
        QTest::keyClick(d->lstProgramme, Qt::Key_Return);
        QTRY_VERIFY(!d->isVisible());
    });
    QVERIFY(opened);
    QCOMPARE(world.stored(), platform::encodeName(picked));

    opened = openWindow(*main, driver, [&](frmSpielprogramm* d) {
        QTRY_COMPARE(QApplication::focusWidget(), d->lstProgramme);
        QCOMPARE(d->lstProgramme->count(), listed + 1);
        QCOMPARE(d->lstProgramme->currentRow(), listed);
        QVERIFY2(highlighted(d).contains(QStringLiteral("eduke32 neu")),
                 qPrintable(highlighted(d)));
        // Picked again, it is not listed twice.
        QTest::keyClick(d->lstProgramme, Qt::Key_Home);
        d->pickProgram = [&] { return picked; };
        QTest::keyClick(d->lstProgramme, Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(d->lstProgramme->currentRow(), listed);
        QCOMPARE(d->lstProgramme->count(), listed + 1);
        QTest::keyClick(d->lstProgramme, Qt::Key_Escape);
        QTRY_VERIFY(!d->isVisible());
    });
    QVERIFY(opened);
    QCOMPARE(driver.messages(), QStringList());
}

// A profile that cannot be written: a German message, and the window stays
// open so that Abbruch can still leave it.
void tst_FrmSpielprogramm::failedWriteKeepsTheWindowOpen()
{
    World world;
    auto main = openMain();
    QVERIFY(QFile::remove(world.game.profilePath()));
    QVERIFY(QDir().mkdir(world.game.profilePath()));
    ModalDriver driver;
    const bool opened = openWindow(*main, driver, [&](frmSpielprogramm* d) {
        QTRY_COMPARE(QApplication::focusWidget(), d->lstProgramme);
        QTest::keyClick(d->lstProgramme, Qt::Key_Down);
        QTest::keyClick(d->lstProgramme, Qt::Key_Return);
        QTRY_COMPARE(driver.messages().size(), 1);
        QVERIFY2(driver.messages().constFirst().startsWith(
                     QStringLiteral("Die Einstellung kann nicht gespeichert werden in\n") +
                     world.game.profilePath()),
                 qPrintable(driver.messages().constFirst()));
        QVERIFY(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Rejected));
    });
    QVERIFY(opened);
}

// Every program that could start the game now, in the order a start tries
// them, each with where it was found.
void tst_FrmSpielprogramm::listsWhatCouldStart()
{
    World world;
    world.port(QStringLiteral("bin/raze"), fake::PortFlavour::Raze);
    auto main = openMain();
    ModalDriver driver;
    const bool opened = openWindow(*main, driver, [&](frmSpielprogramm* d) {
        const QStringList shown = entries(d);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(0), QStringLiteral("Automatisch"));
        QVERIFY2(shown.at(1).startsWith(QStringLiteral("eduke32")) &&
                     shown.at(1).contains(QStringLiteral("Spielverzeichnis")),
                 qPrintable(shown.at(1)));
        QVERIFY2(shown.at(2).startsWith(QStringLiteral("raze")) &&
                     shown.at(2).contains(QStringLiteral("PATH")),
                 qPrintable(shown.at(2)));
    });
    QVERIFY(opened);
}

// The player's own program starts before any choice: it is listed, says so,
// and choosing it stores Automatisch.
void tst_FrmSpielprogramm::ownProgramStoresAutomatisch()
{
    World world("Spielprogramm=eduke32\r\n");
    fake::writeProgram(world.game.path(QStringLiteral("game/duke3d.exe")), world.record("duke3d"));
    auto main = openMain();
    ModalDriver driver;
    const bool opened = openWindow(*main, driver, [&](frmSpielprogramm* d) {
        const QStringList shown = entries(d);
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown.at(1).startsWith(QStringLiteral("duke3d.exe")) &&
                     shown.at(1).contains(QStringLiteral("Automatisch")),
                 qPrintable(shown.at(1)));
        QVERIFY2(highlighted(d).startsWith(QStringLiteral("eduke32")), qPrintable(highlighted(d)));
        QTest::keyClick(d->lstProgramme, Qt::Key_Up);
        QTest::keyClick(d->lstProgramme, Qt::Key_Return);
        QTRY_VERIFY(!d->isVisible());
    });
    QVERIFY(opened);
    QCOMPARE(world.stored(), QByteArray(""));
}

// The entry chosen by keys is the one the next start runs.
void tst_FrmSpielprogramm::nextStartRunsTheChoice()
{
    World world;
    world.port(QStringLiteral("bin/raze"), fake::PortFlavour::Raze);
    auto main = openMain();
    ModalDriver driver;
    const bool opened = openWindow(*main, driver, [&](frmSpielprogramm* d) {
        QTest::keyClick(d->lstProgramme, Qt::Key_End);
        QTest::keyClick(d->lstProgramme, Qt::Key_Return);
        QTRY_VERIFY(!d->isVisible());
    });
    QVERIFY(opened);
    QCOMPARE(world.stored(), QByteArray("raze"));
    QTest::mouseClick(named<QPushButton>(*main, "cmdSpielStarten"), Qt::LeftButton);
    QTRY_VERIFY(fake::hasRecord(world.record(QStringLiteral("raze"))));
    QCOMPARE(fake::starts(world.record(QStringLiteral("eduke32"))), 0);
    QCOMPARE(driver.messages(), QStringList());
}

// What the trust rule passed over in the game directory is named below the
// list, with why and the remedy; a program picked where others may change it
// is added with a warning; a path that ends in a blank is refused, as the
// profile would store another file's path.
void tst_FrmSpielprogramm::trustShownAndWarned()
{
#ifdef _WIN32
    QSKIP("mode bits of POSIX; Windows' access lists are tried in tst_wintrust");
#else
    World world;
    const QString passed = world.game.path(QStringLiteral("game/eduke32"));
    QVERIFY(QFile::setPermissions(passed, QFile::Permissions(0x7777)));
    const QString shared = world.port(QStringLiteral("shared/raze"));
    QVERIFY(QFile::setPermissions(world.game.path(QStringLiteral("shared")),
                                  QFile::Permissions(0x7777)));
    const QString blank = world.port(QStringLiteral("mine/eduke32 "));
    auto main = openMain();
    ModalDriver driver;
    int listed = 0;
    const bool opened = openWindow(*main, driver, [&](frmSpielprogramm* d) {
        QVERIFY(d->labUebergangen && d->labUebergangen->isVisible());
        const QString says = d->labUebergangen->text();
        QVERIFY2(says.contains(QStringLiteral("\"%1\" wurde übergangen: andere Benutzer dürfen "
                                              "die Datei ändern. Abhilfe: chmod go-w \"%1\"")
                                   .arg(passed)),
                 qPrintable(says));
        // Nothing overlaps: the buttons stay below the text.
        QVERIFY(d->labUebergangen->geometry().bottom() < d->cmdOk->geometry().top());
        QVERIFY(d->cmdOk->geometry().bottom() < d->height());
        QVERIFY(!entries(d).join(u'|').contains(QStringLiteral("aus dem Spielverzeichnis")));
        listed = int(d->lstProgramme->count());

        d->pickProgram = [&] { return blank; };
        QTest::keyClick(d->lstProgramme, Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(driver.messages().size(), 1);
        QCOMPARE(d->lstProgramme->count(), listed);

        d->pickProgram = [&] { return shared; };
        d->cmdDurchsuchen->click();
        QTRY_COMPARE(d->lstProgramme->count(), listed + 1);
        QTRY_COMPARE(driver.messages().size(), 2);
        QTest::keyClick(d->lstProgramme, Qt::Key_Return);
        QTRY_VERIFY(!d->isVisible());
    });
    QVERIFY(opened);
    QVERIFY2(
        driver.messages().value(0).startsWith(
            QStringLiteral("Der Pfad \"%1\" beginnt oder endet mit einem Leerzeichen").arg(blank)),
        qPrintable(driver.messages().value(0)));
    QVERIFY2(driver.messages().value(1).startsWith(
                 QStringLiteral("Achtung: andere Benutzer dürfen ihren Ordner ändern (\"%1\").")
                     .arg(shared)),
             qPrintable(driver.messages().value(1)));
    // The stand-in port is a script: the window says it runs through /dev/fd.
    QVERIFY2(driver.messages().value(1).contains(
                 QStringLiteral("Das Programm ist ein Skript: es wird über seine geöffnete Datei "
                                "(/dev/fd/...) gestartet und sieht darum nicht seinen eigenen "
                                "Namen und Ordner.")),
             qPrintable(driver.messages().value(1)));
    QCOMPARE(world.stored(), platform::encodeName(shared));
#endif
}

QTEST_MAIN(tst_FrmSpielprogramm)
// The three DOSBoxes, each named with what it is, in the automatic order
// (Staging, DOSBox-X, 0.74); pinning one makes the next start run it. The
// stand-ins answer the version probe as each of them does.
void tst_FrmSpielprogramm::dosBoxesNamedAndPinned()
{
#ifdef _WIN32
    QSKIP("Linux's DOSBoxes: on Windows their version information names them");
#else
    World world;
    QByteArray dos(0x40, '\0');
    dos[0] = 'M';
    dos[1] = 'Z';
    world.game.write(QStringLiteral("game/DUKE3D.EXE"), dos);
    fake::writeProgram(world.game.path(QStringLiteral("bin/dosbox")), world.record("dosbox"));
    QFile x(world.game.path(QStringLiteral("bin/dosbox-x")));
    QVERIFY(x.open(QIODevice::WriteOnly));
    x.write("#!/bin/sh\necho 'DOSBox-X version 2026.08.02 SDL2' >&2\nexit 1\n");
    x.close();
    QVERIFY(x.setPermissions(fake::Executable));
    fake::writeProgram(world.game.path(QStringLiteral("bin/flatpak")), world.record("flatpak"));
    QVERIFY(QDir().mkpath(qEnvironmentVariable("XDG_DATA_HOME") +
                          QStringLiteral("/flatpak/app/io.github.dosbox-staging")));
    auto main = openMain();
    ModalDriver driver;
    const bool opened = openWindow(*main, driver, [&](frmSpielprogramm* d) {
        const QStringList shown = entries(d);
        QCOMPARE(shown.mid(2), (QStringList{
                                   QStringLiteral("DOSBox Staging als Flatpak (io.github.dosbox-staging)"),
                                   QStringLiteral("DOSBox-X 2026.08.02 aus dem Suchpfad (PATH)"),
                                   QStringLiteral("DOSBox 0.74-3 aus dem Suchpfad (PATH)"),
                               }));
        d->lstProgramme->setCurrentRow(3);
        QTest::keyClick(d->lstProgramme, Qt::Key_Return);
        QTRY_VERIFY(!d->isVisible());
    });
    QVERIFY(opened);
    QCOMPARE(world.stored(), QByteArray("dosbox-x"));
    const launch::StartRequest request{world.game.dukeVerz(), 0, QStringLiteral("3"),
                                       world.game.gameDir(), QStringLiteral("E1L1.MAP")};
    const launch::StartPlan plan = launch::planStart(request);
    QVERIFY(plan.throughDosBox());
    QCOMPARE(launch::describePlan(plan),
             QStringLiteral("Startet DUKE3D.EXE in DOSBox-X 2026.08.02 aus dem Suchpfad (PATH)"));
#endif
}

#include "tst_frmspielprogramm.moc"
