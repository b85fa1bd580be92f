#include "common/testgame.h"
#include "common/testgrp.h"
#include "install/finder.h"
#include "platform/registry.h"
#include "ui/frmKonfig.h"
#include "ui/listboxes.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <windows.h>

// The game found through the registry, as the stores write it into both of
// its views, in this test's own Wine prefix; Steam's libraries through the
// folder the registry names, Heroic's record in %APPDATA%.
namespace {

const QString GogKey = QStringLiteral("SOFTWARE\\GOG.com\\Games\\1207658730");
const QString MegatonKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 225140");
const QString AnthologyKey = QStringLiteral("SOFTWARE\\3DRealms\\Anthology");
const QString ZoomKey = QStringLiteral("SOFTWARE\\ZOOM PLATFORM\\Duke Nukem 3D - Atomic Edition");
const QString OldGogKey = QStringLiteral("SOFTWARE\\GOG.com\\GOGDUKE3D");
const QString SteamKey = QStringLiteral("SOFTWARE\\Valve\\Steam");

// The keys this test writes, removed again however it ends.
class RegistryKeys {
public:
    ~RegistryKeys()
    {
        for (const auto& [root, key, view] : m_written)
            RegDeleteKeyExW(root, reinterpret_cast<LPCWSTR>(key.utf16()), view, 0);
    }
    bool setString(HKEY root, const QString& key, const QString& name, const QString& value,
                   REGSAM view)
    {
        HKEY handle = nullptr;
        if (RegCreateKeyExW(root, reinterpret_cast<LPCWSTR>(key.utf16()), 0, nullptr, 0,
                            KEY_WRITE | view, nullptr, &handle, nullptr) != ERROR_SUCCESS)
            return false;
        m_written.append({root, key, view});
        const LONG result = RegSetValueExW(
            handle, name.isEmpty() ? nullptr : reinterpret_cast<LPCWSTR>(name.utf16()), 0, REG_SZ,
            reinterpret_cast<const BYTE*>(value.utf16()), DWORD((value.size() + 1) * 2));
        RegCloseKey(handle);
        return result == ERROR_SUCCESS;
    }
    bool setNumber(HKEY root, const QString& key, const QString& name, DWORD value, REGSAM view)
    {
        HKEY handle = nullptr;
        if (RegCreateKeyExW(root, reinterpret_cast<LPCWSTR>(key.utf16()), 0, nullptr, 0,
                            KEY_WRITE | view, nullptr, &handle, nullptr) != ERROR_SUCCESS)
            return false;
        m_written.append({root, key, view});
        const LONG result =
            RegSetValueExW(handle, reinterpret_cast<LPCWSTR>(name.utf16()), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(handle);
        return result == ERROR_SUCCESS;
    }

private:
    struct Written {
        HKEY root;
        QString key;
        REGSAM view;
    };
    QList<Written> m_written;
};

void writeGrp(const TestGame& game, const QString& folder, testgrp::Grp grp)
{
    game.mkdir(folder);
    QVERIFY(testgrp::writeGrp(game.path(folder + "\\DUKE3D.GRP"), grp.bytes, grp.crc));
}

QStringList foundBelow(const TestGame& game)
{
    QStringList lines;
    const QString root = game.root() + '\\';
    for (const install::Installation& i : install::findInstallations())
        if (i.folder.startsWith(root, Qt::CaseInsensitive))
            lines.append(i.folder.mid(root.size()) + " | " + i.title());
    return lines;
}

constexpr REGSAM View64 = KEY_WOW64_64KEY;
constexpr REGSAM View32 = KEY_WOW64_32KEY;

} // namespace

class TestWinFinder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registryValuesInBothViews();
    void registryNamesSteamsFolder();
    void badValuesFindNothing();
    void dialogTakesTheBestByEnter();
};

void TestWinFinder::registryValuesInBothViews()
{
    TestGame game;
    RegistryKeys keys;
    QVERIFY(
        keys.setString(HKEY_LOCAL_MACHINE, GogKey, "path", game.path("GOG Games\\Duke"), View32));
    QVERIFY(keys.setString(HKEY_LOCAL_MACHINE, MegatonKey, "InstallLocation",
                           game.path("Steam\\steamapps\\common\\Duke Nukem 3D"), View64));
    QVERIFY(keys.setString(HKEY_LOCAL_MACHINE, AnthologyKey, "", game.path("Anthology"), View32));
    QVERIFY(keys.setString(HKEY_LOCAL_MACHINE, ZoomKey, "InstallPath", game.path("ZOOM") + '\\',
                           View64));
    writeGrp(game, "GOG Games\\Duke", testgrp::Plutonium);
    writeGrp(game, "Steam\\steamapps\\common\\Duke Nukem 3D\\gameroot", testgrp::Atomic);
    writeGrp(game, "Anthology\\Duke Nukem 3D", testgrp::V13d);
    writeGrp(game, "ZOOM", testgrp::Shareware13);

    // The reader sees each value in the view it was written to, once.
    QCOMPARE(platform::registryStrings(platform::RegistryRoot::LocalMachine, GogKey, "path"),
             QStringList{game.path("GOG Games\\Duke")});

    QCOMPARE(foundBelow(game),
             (QStringList{
                 "Steam\\steamapps\\common\\Duke Nukem 3D\\gameroot | Duke Nukem 3D: Atomic "
                 "Edition (Steam)",
                 "GOG Games\\Duke | Duke Nukem 3D: Plutonium Pak (GOG)",
                 "Anthology\\Duke Nukem 3D | Duke Nukem 3D 1.3D (3D Realms)",
                 "ZOOM | Duke Nukem 3D Shareware 1.3D (ZOOM Platform) – Shareware: spielt keine "
                 "eigenen Karten",
             }));
}

void TestWinFinder::registryNamesSteamsFolder()
{
    TestGame game;
    RegistryKeys keys;
    // Steam writes its folder with slashes, and the libraries' paths escaped.
    QString steam = game.path("Steam");
    steam.replace('\\', '/');
    QVERIFY(keys.setString(HKEY_CURRENT_USER, SteamKey, "SteamPath", steam, View64));
    QString library = game.path("Bibliothek D");
    library.replace("\\", "\\\\");
    game.write("Steam\\steamapps\\libraryfolders.vdf",
               "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + library.toUtf8() +
                   "\"\n\t}\n\t\"2\"\n\t{\n\t\t\"path\"\t\t\"Q:\\\\gone\"\n\t}\n}\n");
    game.write("Bibliothek D\\steamapps\\appmanifest_434050.acf",
               "\"AppState\" { \"installdir\" \"World Tour\" }");
    writeGrp(game, "Bibliothek D\\steamapps\\common\\World Tour", testgrp::WorldTour);
    // Heroic's record in %APPDATA%.
    QString heroic = game.path("Heroic\\Duke");
    heroic.replace("\\", "\\\\");
    game.write("config\\heroic\\gog_store\\installed.json",
               R"({"installed":[{"appName":"1207658730","install_path":")" + heroic.toUtf8() +
                   R"("}]})");
    writeGrp(game, "Heroic\\Duke", testgrp::Atomic);

    QCOMPARE(foundBelow(game),
             (QStringList{
                 "Heroic\\Duke | Duke Nukem 3D: Atomic Edition (GOG über Heroic)",
                 "Bibliothek D\\steamapps\\common\\World Tour | Duke Nukem 3D: 20th Anniversary "
                 "World Tour (Steam)",
             }));
}

void TestWinFinder::badValuesFindNothing()
{
    TestGame game;
    RegistryKeys keys;
    writeGrp(game, "GOG", testgrp::Atomic);
    QVERIFY(keys.setNumber(HKEY_LOCAL_MACHINE, GogKey, "path", 7, View64));
    QVERIFY(keys.setString(HKEY_LOCAL_MACHINE, OldGogKey, "PATH", "GOG", View64)); // relative
    QVERIFY(keys.setString(HKEY_LOCAL_MACHINE, ZoomKey, "InstallPath", game.path("gone"), View32));
    QVERIFY(keys.setString(HKEY_CURRENT_USER, SteamKey, "SteamPath", game.path("GOG"), View64));
    game.write("GOG\\steamapps\\libraryfolders.vdf", "\"libraryfolders\" { \"1\" ");
    QVERIFY(foundBelow(game).isEmpty());
}

void TestWinFinder::dialogTakesTheBestByEnter()
{
    TestGame game;
    RegistryKeys keys;
    QVERIFY(keys.setString(HKEY_LOCAL_MACHINE, GogKey, "path", game.path("GOG"), View64));
    QVERIFY(keys.setString(HKEY_LOCAL_MACHINE, ZoomKey, "InstallPath", game.path("ZOOM"), View32));
    writeGrp(game, "ZOOM", testgrp::Atomic);
    writeGrp(game, "GOG", testgrp::Plutonium);
    frmKonfig dialog(QString{});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.lblGefunden);
    QCOMPARE(dialog.lblGefunden->text(),
             QStringLiteral("Gefunden: Duke Nukem 3D: Atomic Edition (ZOOM Platform)"));
    QCOMPARE(dialog.Dir1->path(), game.path("ZOOM"));
    QTest::keyClick(dialog.cboGefunden, Qt::Key_Down);
    QCOMPARE(dialog.Dir1->path(), game.path("GOG"));
    QTest::keyClick(dialog.cboGefunden, Qt::Key_Up);
    QTest::keyClick(dialog.cboGefunden, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.chosenDukeVerz(), game.path("ZOOM") + '\\');
}

QTEST_MAIN(TestWinFinder)
#include "tst_winfinder.moc"
