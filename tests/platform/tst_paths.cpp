#include "common/testgame.h"
#include "platform/paths.h"

#include <QTest>

using platform::decodeName;

class TestPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bareName_data();
    void bareName();
    void caseBlindLookup_data();
    void caseBlindLookup();
    void split_data();
    void split();
    void clean_data();
    void clean();
    void nameBytes_data();
    void nameBytes();
};

void TestPaths::bareName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bare");
    QTest::newRow("plain") << "arena.map" << true;
    QTest::newRow("dots inside") << "..arena.." << true;
    QTest::newRow("non-UTF-8 bytes") << decodeName("karte-\xff.map") << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("separator") << "maps/arena.map" << false;
    QTest::newRow("trailing separator") << "maps/" << false;
    QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"))
                         << false;
}

void TestPaths::bareName()
{
    QFETCH(QString, name);
    QFETCH(bool, bare);
    QCOMPARE(platform::isBareName(name), bare);
}

void TestPaths::caseBlindLookup_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("file"); // what findEntryNoCase gives for a regular file
    QTest::newRow("exact only") << QStringList{"duke3d.cfg"} << "duke3d.cfg"
                                << QStringList{"duke3d.cfg"} << "duke3d.cfg";
    QTest::newRow("other case only")
        << QStringList{"DUKE3D.CFG"} << "duke3d.cfg" << QStringList{"DUKE3D.CFG"} << "DUKE3D.CFG";
    QTest::newRow("exact first, then sorted")
        << QStringList{"duke3d.CFG", "Duke3d.cfg", "DUKE3D.CFG", "duke3d.cfg"} << "duke3d.cfg"
        << QStringList{"duke3d.cfg", "DUKE3D.CFG", "Duke3d.cfg", "duke3d.CFG"} << "duke3d.cfg";
    QTest::newRow("sorted without the exact one")
        << QStringList{"duke3d.Cfg", "DUKE3D.cfg", "Duke3D.CFG"} << "duke3d.cfg"
        << QStringList{"DUKE3D.cfg", "Duke3D.CFG", "duke3d.Cfg"} << "DUKE3D.cfg";
    QTest::newRow("a directory is passed over for a file")
        << QStringList{"DUKE3D.CFG/", "Duke3d.cfg"} << "duke3d.cfg"
        << QStringList{"DUKE3D.CFG", "Duke3d.cfg"} << "Duke3d.cfg";
    QTest::newRow("none") << QStringList{"other.cfg"} << "duke3d.cfg" << QStringList{} << "";
    QTest::newRow("no bare name") << QStringList{"sub/duke3d.cfg"} << "sub/duke3d.cfg"
                                  << QStringList{} << "";
}

// Several spellings of one name: the same one is chosen every time, whatever
// order the directory lists them in.
void TestPaths::caseBlindLookup()
{
    QFETCH(QStringList, present);
    QFETCH(QString, asked);
    QFETCH(QStringList, order);
    QFETCH(QString, file);
    if (present.size() > 1 && platform::pathCaseSensitivity() == Qt::CaseInsensitive)
        QSKIP("this file system holds one spelling of a name only");
    TestGame game;
    game.mkdir("game");
    for (const QString& entry : present) {
        if (entry.endsWith('/'))
            game.mkdir("game/" + entry);
        else
            game.write("game/" + entry, "x");
    }
    QCOMPARE(platform::entriesNoCase(game.gameDir(), asked), order);
    QCOMPARE(platform::findEntryNoCase(game.gameDir(), asked, platform::EntryKind::File), file);
}

// Written with '/', which stands for the system's separator.
void TestPaths::split_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::newRow("file in a folder") << "maps/ROOFTOP.MAP" << "maps" << "ROOFTOP.MAP";
    QTest::newRow("bare name") << "ROOFTOP.MAP" << "." << "ROOFTOP.MAP";
    QTest::newRow("no name") << "maps/" << "maps" << "";
    QTest::newRow("folder cleaned") << "maps//sub/./ROOFTOP.MAP" << "maps/sub" << "ROOFTOP.MAP";
#ifndef _WIN32
    QTest::newRow("at the root") << "/E1L1.MAP" << "/" << "E1L1.MAP";
    QTest::newRow("at the root, joined") << "//E1L1.MAP" << "/" << "E1L1.MAP";
#endif
}

void TestPaths::split()
{
    QFETCH(QString, path);
    QFETCH(QString, dir);
    QFETCH(QString, name);
    const QChar sep = platform::separator();
    const platform::PathParts parts = platform::splitPath(path.replace(u'/', sep));
    QCOMPARE(parts.dir, dir.replace(u'/', sep));
    QCOMPARE(parts.name, name);
}

// Written with '/', which stands for the system's separator. A path already
// clean comes back as it is; anything else is taken apart.
void TestPaths::clean_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("clean");
    QTest::newRow("clean") << "games/duke3d" << "games/duke3d";
    QTest::newRow("names beginning with dots") << "games/.duke/..x/..." << "games/.duke/..x/...";
    QTest::newRow("separator at the end") << "games/duke3d/" << "games/duke3d";
    QTest::newRow("separators doubled") << "games//duke3d" << "games/duke3d";
    QTest::newRow("a dot") << "games/./duke3d" << "games/duke3d";
    QTest::newRow("a dot first") << "./games" << "games";
    QTest::newRow("a dot alone") << "." << ".";
    QTest::newRow("dots only") << "./." << ".";
    QTest::newRow("up") << "games/x/../duke3d" << "games/duke3d";
    QTest::newRow("up at the end") << "games/duke3d/.." << "games";
    QTest::newRow("up from a relative start") << "../maps" << "../maps";
    QTest::newRow("empty") << "" << "";
#ifndef _WIN32
    QTest::newRow("root") << "/" << "/";
    QTest::newRow("absolute, clean") << "/usr/share/games" << "/usr/share/games";
    QTest::newRow("absolute, separators doubled") << "//usr//share/" << "/usr/share";
    QTest::newRow("no climbing above the root") << "/../usr" << "/usr";
#endif
}

void TestPaths::clean()
{
    QFETCH(QString, path);
    QFETCH(QString, clean);
    const QChar sep = platform::separator();
    QCOMPARE(platform::cleanDirPath(path.replace(u'/', sep)), clean.replace(u'/', sep));
}

// A name's bytes and the name shown: valid UTF-8 decoded, every other byte
// kept as a lone surrogate, and back to the same bytes.
void TestPaths::nameBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::newRow("ASCII") << QByteArray("E1L1.MAP") << QStringLiteral("E1L1.MAP");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("two-byte UTF-8") << QByteArray("J\xc3\xb6rg") << QStringLiteral("J\u00f6rg");
    QTest::newRow("three-byte UTF-8") << QByteArray("\xe2\x84\xaa") << QStringLiteral("\u212a");
    QTest::newRow("beyond the BMP")
        << QByteArray("\xf0\x90\x90\x80") << QString::fromUcs4(U"\U00010400");
    QTest::newRow("a Latin-1 byte")
        << QByteArray("J\xf6rg") << QStringLiteral("J") + QChar(0xDCF6) + QStringLiteral("rg");
    QTest::newRow("a raw byte at the end")
        << QByteArray("maps\xff") << QStringLiteral("maps") + QChar(0xDCFF);
    QTest::newRow("UTF-8 cut short") << QByteArray("a\xc3") << QStringLiteral("a") + QChar(0xDCC3);
}

void TestPaths::nameBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QCOMPARE(decodeName(bytes), name);
    QCOMPARE(platform::encodeName(name), bytes);
}

QTEST_MAIN(TestPaths)
#include "tst_paths.moc"
