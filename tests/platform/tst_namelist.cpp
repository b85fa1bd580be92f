#include "common/testgame.h"
#include "platform/namelist.h"
#include "platform/paths.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isMapName(QByteArrayView name)
{
    return name.size() >= 4 && name.last(4).compare(".map", Qt::CaseInsensitive) == 0;
}

bool isShown(QByteArrayView name)
{
    return !name.startsWith('.');
}

QStringList names(const platform::NameList& list)
{
    QStringList out;
    for (qsizetype i = 0; i < list.size(); ++i)
        out.append(list.at(i));
    return out;
}

} // namespace

class tst_NameList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sortsAsTheCaseBlindComparison();
    void onePassSortsEntriesByType();
    void anUnreadableDirectoryLeavesTheListsAlone();
};

// The order the lists have always had: QString::compare without regard to
// case, then by code unit. The fast path for ASCII must agree with it also
// where ASCII meets other text and where case folding reorders punctuation,
// and in names longer than the eight bytes the sort looks at first.
void tst_NameList::sortsAsTheCaseBlindComparison()
{
    const QList<QByteArray> raw{"b.map",
                                "B.MAP",
                                "a.map",
                                "A.map",
                                "_a.map",
                                "Z.map",
                                "[x].map",
                                "a.mapx",
                                "a",
                                "ab",
                                "aB",
                                "AB",
                                "1.map",
                                "10.map",
                                "9.map",
                                "e1l1.map",
                                "E1L1.MAP",
                                "E1L10.map",
                                "\xc3\xa4.map" /* ä */,
                                "\xc3\x84.map" /* Ä */,
                                "\xc3\x9f.map" /* ß */,
                                "ss.map",
                                "\xc3\xa9t\xc3\xa9.map",
                                "ete.map",
                                "\xe2\x84\xaa.map" /* Kelvin */,
                                "k.map",
                                "\xf0\x90\x90\x80.map" /* Deseret capital */,
                                "\xf0\x90\x90\xa8.map" /* its small letter */,
                                "\xef\xbc\xa1.map" /* fullwidth A */,
                                "bad\xff.map",
                                "BAD\xfe.map",
                                "bad.map",
                                "a\x80.map",
                                "A\x80.MAP",
                                "~.map",
                                "abcdefgh.map",
                                "ABCDEFGH.MAP",
                                "abcdefgh1.map",
                                "abcdefgH1.map",
                                "abcdefg_.map",
                                "abcdefg[.map",
                                "abcdefgh\xc3\xa4.map",
                                "abcdefg\xc3\xa4.map",
                                "abcdefg\xff.map",
                                "abcdefg\xe2\x84\xaa.map" /* Kelvin, before z */,
                                "abcdefgz.map",
                                "abcdefg\x01.map",
                                "abcdefg"};
    platform::NameList list;
    std::vector<QByteArray> shuffled(raw.begin(), raw.end());
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (const QByteArray& name : shuffled)
        list.append(name);
    list.sort();

    QStringList expected;
    for (const QByteArray& name : raw)
        expected.append(platform::decodeName(name));
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    QCOMPARE(names(list), expected);
    // Each name keeps its bytes.
    for (const QByteArray& name : raw)
        QCOMPARE(list.bytesAt(list.indexOf(platform::decodeName(name))), QByteArrayView(name));
    QCOMPARE(list.indexOf(QStringLiteral("missing.map")), -1);
}

void tst_NameList::onePassSortsEntriesByType()
{
    TestGame game;
    for (const char* file : {"game/a.map", "game/B.MAP", "game/readme.txt", "game/.hidden.map",
                             "game/map", "game/x.map.bak", "game/sub/inner.map"})
        game.write(QLatin1String(file), "x");
    for (const char* dir : {"game/maps", "game/dir.map", "game/.git", "game/Zeta"})
        game.mkdir(QLatin1String(dir));
#ifdef _WIN32
    // Links there need rights a user lacks, and there are no named pipes in a directory.
    const QStringList dirNames{"dir.map", "maps", "sub", "Zeta"};
    const QStringList mapNames{".hidden.map", "a.map", "B.MAP"};
#else
    const QByteArray dir = QFile::encodeName(game.gameDir());
    QCOMPARE(::symlink("a.map", dir + "/link.map"), 0);        // to a file: a map
    QCOMPARE(::symlink("maps", dir + "/linkdir"), 0);          // to a directory: a directory
    QCOMPARE(::symlink("gone.map", dir + "/dangling.map"), 0); // to nothing: neither
    QCOMPARE(::mkfifo(dir + "/pipe.map", 0600), 0);            // not a regular file
    const QStringList dirNames{"dir.map", "linkdir", "maps", "sub", "Zeta"};
    const QStringList mapNames{".hidden.map", "a.map", "B.MAP", "link.map"};
#endif

    platform::NameList dirs, maps;
    QVERIFY(!platform::readDirectory(game.gameDir(), {isShown, isMapName}, &dirs, &maps));
    dirs.sort();
    maps.sort();
    QCOMPARE(names(dirs), dirNames);
    QCOMPARE(names(maps), mapNames);

    // One kind only: the other list is not touched.
    platform::NameList onlyMaps;
    QVERIFY(!platform::readDirectory(game.gameDir(), {nullptr, isMapName}, nullptr, &onlyMaps));
    QCOMPARE(onlyMaps.size(), mapNames.size());
}

void tst_NameList::anUnreadableDirectoryLeavesTheListsAlone()
{
    TestGame game;
    platform::NameList dirs, maps;
    dirs.append("kept");
    const auto error =
        platform::readDirectory(game.path("game/gone"), {isShown, isMapName}, &dirs, &maps);
    QVERIFY(error);
    QCOMPARE(error->code, platform::err::PathNotFound);
    QCOMPARE(names(dirs), QStringList{"kept"});
}

QTEST_GUILESS_MAIN(tst_NameList)
#include "tst_namelist.moc"
