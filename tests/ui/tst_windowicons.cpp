// The window icons: sharp at the 16 px of a title bar, whole at 256 px, and
// the main window's icon the very picture installed for the desktop's menu.
#include "common/listrows.h"
#include "common/testgame.h"
#include "ui/frmAbout.h"
#include "ui/frmKonfig.h"
#include "ui/frmKopie.h"
#include "ui/frmMain.h"
#include "ui/frmNewDir.h"
#include "ui/listboxes.h"

#include <QIcon>
#include <QImage>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using MakeWindow = std::function<std::unique_ptr<QWidget>(const TestGame&)>;

QImage iconImage(const QWidget& window, int size)
{
    return window.windowIcon()
        .pixmap(QSize(size, size))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// Pixels that are neither drawn nor clear: the blur of a drawing scaled down.
int halfClearPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            count += alpha != 0 && alpha != 255;
        }
    return count;
}

int drawnPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) == 255;
    return count;
}

} // namespace

Q_DECLARE_METATYPE(MakeWindow)

class tst_WindowIcons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sharpSmallWholeLarge_data();
    void sharpSmallWholeLarge();
    void mainIconIsTheInstalledIcon();
    void directoryListFolders();
};

void tst_WindowIcons::sharpSmallWholeLarge_data()
{
    QTest::addColumn<MakeWindow>("make");
    QTest::newRow("main window") << MakeWindow(
        [](const TestGame&) -> std::unique_ptr<QWidget> { return std::make_unique<frmMain>(); });
    QTest::newRow("game directory")
        << MakeWindow([](const TestGame& game) -> std::unique_ptr<QWidget> {
               return std::make_unique<frmKonfig>(game.dukeVerz());
           });
    QTest::newRow("map handler") << MakeWindow(
        [](const TestGame& game) -> std::unique_ptr<QWidget> {
            platform::ListedDirectory listed;
            (void)platform::holdDirectory(game.gameDir(), listed);
            return std::make_unique<frmKopie>(listed, game.dukeVerz());
        });
    QTest::newRow("new directory")
        << MakeWindow([](const TestGame& game) -> std::unique_ptr<QWidget> {
               return std::make_unique<frmNewDir>(game.gameDir());
           });
    QTest::newRow("about") << MakeWindow(
        [](const TestGame&) -> std::unique_ptr<QWidget> { return std::make_unique<frmAbout>(); });
}

void tst_WindowIcons::sharpSmallWholeLarge()
{
    QFETCH(MakeWindow, make);
    TestGame game;
    const std::unique_ptr<QWidget> window = make(game);

    const QImage small = iconImage(*window, 16);
    QCOMPARE(small.size(), QSize(16, 16));
    QCOMPARE(halfClearPixels(small), 0);
    QVERIFY2(drawnPixels(small) > 16 * 16 / 8, "the 16 px icon is nearly empty");

    const QImage large = iconImage(*window, 256);
    QCOMPARE(large.size(), QSize(256, 256));
    QVERIFY2(drawnPixels(large) > 256 * 256 / 8, "the 256 px icon is nearly empty");
}

void tst_WindowIcons::mainIconIsTheInstalledIcon()
{
    TestGame game;
    frmMain main;
    for (const int size : {16, 256}) {
        const QImage installed(
            QStringLiteral(MARVOLT_ICON_PNGS "/%1/" MARVOLT_APP_ID ".png").arg(size));
        QVERIFY2(!installed.isNull(), "the installed icon was not built");
        QCOMPARE(iconImage(main, size), installed.convertToFormat(QImage::Format_ARGB32));
    }
}

void tst_WindowIcons::directoryListFolders()
{
    // The open directory and its ancestors show an open folder, the
    // sub-directories a closed one; both sharp at 16 px, and not blown up
    // (blurred) where the row has room for more.
    TestGame game;
    game.mkdir(QStringLiteral("game/MAPS"));
    DirListBox list;
    QVERIFY(!list.setPath(game.gameDir()));
    const auto folder = [&](const QString& text) {
        return qvariant_cast<QIcon>(itemNamed(&list, text).data(Qt::DecorationRole));
    };
    QList<QImage> images;
    for (const QIcon& icon : {folder(QStringLiteral("game")), folder(QStringLiteral("MAPS"))}) {
        QCOMPARE(icon.actualSize(QSize(24, 24)), QSize(16, 16));
        const QImage image =
            icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(16, 16));
        QCOMPARE(halfClearPixels(image), 0);
        QVERIFY2(drawnPixels(image) > 16 * 16 / 4, "the folder is nearly empty");
        images.append(image);
    }
    QVERIFY2(images[0] != images[1], "the open and the closed folder look alike");
}

QTEST_MAIN(tst_WindowIcons)
#include "tst_windowicons.moc"
