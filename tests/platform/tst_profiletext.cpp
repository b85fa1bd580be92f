#include "common/testgame.h"
#include "platform/paths.h"
#include "platform/profiletext.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using platform::ProfileText;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void putFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class TestProfileText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windows1252_data();
    void windows1252();
    void everyByteRoundTrips();
    void bufferSize_data();
    void bufferSize();
    void fileNameBytes();
    void userProfile();
};

void TestProfileText::windows1252_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("a umlaut") << QStringLiteral("Ger\u00E4t") << QByteArray("Ger\xE4t");
    QTest::newRow("euro sign") << QStringLiteral("5 \u20AC") << QByteArray("5 \x80");
    QTest::newRow("sharp s") << QStringLiteral("Stra\u00DFe")
                             << QByteArray("Stra\xDF"
                                           "e");
    QTest::newRow("quotes and dash") << QStringLiteral("\u201EJ\u00F6rg\u201C \u2014 \u00C4")
                                     << QByteArray("\x84J\xF6rg\x93 \x97 \xC4");
    QTest::newRow("outside the code page")
        << QStringLiteral("\u4E2D\U0001F600x") << QByteArray("??x");
}

// Text goes into the file as Windows-1252 and comes back the same (a
// character the code page lacks as '?').
void TestProfileText::windows1252()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    TestGame game;
    const QString file = platform::gameFilePath(game.dukeVerz(), QStringLiteral("Duke3d.cfg"));
    QVERIFY(platform::writePrivateProfile(QStringLiteral("Comm Setup"),
                                          QStringLiteral("PlayerName"), text, file));
    QCOMPARE(fileBytes(file), "[Comm Setup]\r\nPlayerName=" + bytes + "\r\n");
    const ProfileText read = platform::readPrivateProfile(
        QStringLiteral("comm setup"), QStringLiteral("playername"), QString(), 0, file);
    QCOMPARE(read.text, platform::fromWindows1252(bytes));
    QCOMPARE(read.count, std::uint32_t(bytes.size()));
    if (!bytes.contains('?'))
        QCOMPARE(read.text, text);

    // Names are converted the same way.
    QVERIFY(platform::writePrivateProfile(text, text, QStringLiteral("v"), file));
    QCOMPARE(platform::readPrivateProfile(text, text, QString(), 10, file).text,
             QStringLiteral("v"));
}

void TestProfileText::everyByteRoundTrips()
{
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString text = platform::fromWindows1252(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(text.at(0x80), QChar(0x20AC));
    QCOMPARE(text.at(0x9F), QChar(0x0178));
    QCOMPARE(text.at(0xE4), QChar(0x00E4));
    QCOMPARE(platform::toWindows1252(text), all);

    // The 32 bytes where Windows-1252 parts from Latin-1, each against its
    // published code point (the five it leaves undefined stay C1 controls).
    const char16_t highHalf[32] = {
        u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
        u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
        u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
        u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};
    for (int i = 0; i < 32; ++i) {
        const QByteArray byte(1, char(0x80 + i));
        const QString expected(QChar(highHalf[i]));
        QCOMPARE(platform::fromWindows1252(byte), expected);
        QCOMPARE(platform::toWindows1252(expected), byte);
    }
}

void TestProfileText::bufferSize_data()
{
    QTest::addColumn<QByteArray>("value"); // as it stands in the file
    QTest::addColumn<uint>("bufferSize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("count");

    QTest::newRow("name field of 11")
        << QByteArray("\"Annabellchen\"") << 11u << QStringLiteral("Annabellch") << 10u;
    QTest::newRow("fits") << QByteArray("7") << 10u << QStringLiteral("7") << 1u;
    QTest::newRow("0 reads it whole")
        << QByteArray(5000, 'x') << 0u << QString(5000, QLatin1Char('x')) << 5000u;
    QTest::newRow("0, at a buffer's edge")
        << QByteArray(255, 'y') << 0u << QString(255, QLatin1Char('y')) << 255u;
    QTest::newRow("cut before NUL") << QByteArray("ab\0cd", 5) << 10u << QStringLiteral("ab") << 5u;
    QTest::newRow("empty value") << QByteArray("") << 10u << QString() << 0u;
}

void TestProfileText::bufferSize()
{
    QFETCH(QByteArray, value);
    QFETCH(uint, bufferSize);
    QFETCH(QString, text);
    QFETCH(uint, count);

    TestGame game;
    const QString file = game.path(QStringLiteral("game/Duke3d.cfg"));
    putFile(file, "[Comm Setup]\r\nPlayerName = " + value + "\r\n");
    const ProfileText read =
        platform::readPrivateProfile(QStringLiteral("Comm Setup"), QStringLiteral("PlayerName"),
                                     QStringLiteral("d"), bufferSize, file);
    QCOMPARE(read.text, text);
    QCOMPARE(read.count, count);

    // A missing key: the default, without its trailing blanks.
    const ProfileText missing =
        platform::readPrivateProfile(QStringLiteral("Comm Setup"), QStringLiteral("Nope"),
                                     QStringLiteral("2  "), bufferSize, file);
    QCOMPARE(missing.text, QStringLiteral("2"));
    QCOMPARE(missing.count, 1u);
}

// A game directory whose name holds blanks, quotes, '$', ';' and a byte that is
// not UTF-8 reaches the system unchanged.
void TestProfileText::fileNameBytes()
{
    TestGame game;
#ifdef _WIN32
    // Names there are UTF-16 and hold no '"'.
    const QByteArray dirBytes = QFile::encodeName(game.root()) + "/Spiel \xC3\xBF 'a $x;";
    QVERIFY(::_wmkdir(platform::decodeName(dirBytes).toStdWString().c_str()) == 0);
#else
    const QByteArray dirBytes = QFile::encodeName(game.root()) + "/Spiel \xFF 'a\" $x;";
    QVERIFY(::mkdir(dirBytes.constData(), 0755) == 0);
#endif
    const QString dukeVerz = platform::decodeName(dirBytes) + QLatin1Char('/');
    const QString file = dukeVerz + QStringLiteral("Commit.dat");
    QVERIFY(platform::writePrivateProfile(QStringLiteral("Commit"), QStringLiteral("NUMPLAYERS"),
                                          QStringLiteral("4"), file));
#ifdef _WIN32
    QCOMPARE(::_waccess(platform::decodeName(dirBytes + "/Commit.dat").toStdWString().c_str(), 0),
             0);
#else
    QCOMPARE(::access((dirBytes + "/Commit.dat").constData(), F_OK), 0);
#endif
    QCOMPARE(platform::readPrivateProfile(QStringLiteral("Commit"), QStringLiteral("NUMPLAYERS"),
                                          QStringLiteral("2"), 10, file)
                 .text,
             QStringLiteral("4"));
}

void TestProfileText::userProfile()
{
    TestGame game;
    QCOMPARE(platform::readProfile(QStringLiteral("Marvolt"), QStringLiteral("Netzwerk"),
                                   QStringLiteral("0"), 10)
                 .text,
             QStringLiteral("0"));
    QVERIFY(platform::writeProfile(QStringLiteral("Marvolt"), QStringLiteral("DukeDir"),
                                   QStringLiteral("/home/j\u00F6rg/duke3d/")));
    QVERIFY(
        platform::writeProfile(QStringLiteral("Marvolt"), QStringLiteral("Netzwerk"), QString()));
    QCOMPARE(game.profile(),
             QByteArray("[Marvolt]\r\nDukeDir=/home/j\xF6rg/duke3d/\r\nNetzwerk=\r\n"));
    const ProfileText dir =
        platform::readProfile(QStringLiteral("Marvolt"), QStringLiteral("DukeDir"), QString(), 255);
    QCOMPARE(dir.text, QStringLiteral("/home/j\u00F6rg/duke3d/"));
    QCOMPARE(dir.count, 18u);
}

QTEST_MAIN(TestProfileText)
#include "tst_profiletext.moc"
