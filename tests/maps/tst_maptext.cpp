// What the text file beside a map says, read as players' text files are
// really written: DOS templates, box-drawing tables, labels in any spelling.
#include "common/readcount.h"
#include "common/testgame.h"
#ifdef _WIN32
#include "windows/wine.h"
#endif
#include "maps/maptext.h"
#include "platform/paths.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using maps::MapText;

namespace {

// The shown fields joined, so that a table row can name all of them at once.
QStringList fieldsOf(const std::optional<MapText>& text)
{
    if (!text)
        return {QStringLiteral("<nothing>")};
    return {text->title,        text->author,      text->description,
            text->singlePlayer, text->cooperative, text->dukematch};
}

// The template most 1990s maps came with, CRLF lines and all.
const QByteArray DosTemplate =
    "================================================================\r\n"
    "Title                   : Rooftop Rumble\r\n"
    "Filename                : ROOFTOP.MAP\r\n"
    "Author                  : Jane Doe\r\n"
    "E-mail Address          : jane@example.com\r\n"
    "Misc. Author Info       : Builds maps since 1996\r\n"
    "\r\n"
    "Description             : A fight across the roofs of a city\r\n"
    "                          at night. Watch the edges: the street\r\n"
    "                          is a long way down.\r\n"
    "\r\n"
    "Additional Credits To   : Ken Silverman for Build\r\n"
    "================================================================\r\n"
    "\r\n"
    "* Play Information *\r\n"
    "\r\n"
    "Episode and Level #     : None\r\n"
    "Single Player           : No\r\n"
    "DukeMatch 2-8 Player    : Yes\r\n"
    "Cooperative 2-8 Player  : No\r\n"
    "Difficulty Settings     : Not implemented\r\n"
    "Plutonium Pak Required  : Yes\r\n"
    "New Sounds              : No\r\n"
    "New Art                 : No\r\n"
    "\x1A";

} // namespace

class TestMapText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shapes_data();
    void shapes();
    void codePage437();
    void fileBesideTheMap_data();
    void fileBesideTheMap();
    void hugeFileIsNotRead();
};

void TestMapText::shapes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("fields"); // title, author, description, single, co-op, dukematch

    QTest::newRow("DOS template, continued description")
        << DosTemplate
        << QStringList{"Rooftop Rumble",
                       "Jane Doe",
                       "A fight across the roofs of a city at night. Watch the edges: the "
                       "street is a long way down.",
                       "No",
                       "No",
                       "Yes"};
    // ╔═══╗ ║ Title : ... ║ ╚═══╝ in code page 437, the value running on
    // inside the frame.
    QTest::newRow("box-drawing table")
        << QByteArray("\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\n"
                      "\xBA Title       : Hafen der Angst  \xBA\n"
                      "\xBA Author      : Klaus            \xBA\n"
                      "\xBA Description : Ein Hafen bei    \xBA\n"
                      "\xBA               Nacht.           \xBA\n"
                      "\xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9\n"
                      "\xB3 Dukematch   : Yes              \xB3\n"
                      "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\n")
        << QStringList{"Hafen der Angst", "Klaus", "Ein Hafen bei Nacht.", "", "", "Yes"};
    QTest::newRow("lower-case labels, no blanks before the colon")
        << QByteArray("title: the pit\nauthor: someone\ndescription: deep.\n")
        << QStringList{"the pit", "someone", "deep.", "", "", ""};
    QTest::newRow("synonyms") << QByteArray("Level Name ...... : Crossfire\n"
                                            "Created by ...... : M. Smith\n"
                                            "Single Player Level : yes\n"
                                            "Co-op : 4 starts\n"
                                            "Deathmatch : Yes (8 starts)\n")
                              << QStringList{"Crossfire", "M. Smith", "",
                                             "yes",       "4 starts", "Yes (8 starts)"};
    QTest::newRow("umlauts in code page 437")
        << QByteArray("Title : Die B\x84"
                      "ckerei\nAuthor : J\x94rg M\x81ller \xE1\n")
        << QStringList{"Die Bäckerei", "Jörg Müller ß", "", "", "", ""};
    QTest::newRow("umlauts in UTF-8")
        << QByteArray("Title : Die Bäckerei\n") << QStringList{"Die Bäckerei", "", "", "", "", ""};
    QTest::newRow("value on the next line, a web address in it")
        << QByteArray("Description:\nSee http://example.com/maps for more\nmaps.\n\nNote: none\n")
        << QStringList{"", "", "See http://example.com/maps for more maps.", "", "", ""};
    QTest::newRow("a value runs on only where it is indented")
        << QByteArray("Author : Anna\n         and Bert\nTitle : Twin\n* Info *\nAuthor : X\n")
        << QStringList{"Twin", "Anna and Bert", "", "", "", ""};
    QTest::newRow("a later label does not overwrite")
        << QByteArray("Title : First\nTitle : Second\n")
        << QStringList{"First", "", "", "", "", ""};
    QTest::newRow("markup stays text")
        << QByteArray("Title : <b>Bold</b> & \"quoted\"\n")
        << QStringList{"<b>Bold</b> & \"quoted\"", "", "", "", "", ""};
    QTest::newRow("only labels we do not show")
        << QByteArray("Filename : X.MAP\nNew Art : No\n") << QStringList{"<nothing>"};
    QTest::newRow("prose, no label")
        << QByteArray("This is my first map. Have fun!\n") << QStringList{"<nothing>"};
    QTest::newRow("empty") << QByteArray() << QStringList{"<nothing>"};
    QTest::newRow("binary: a NUL")
        << QByteArray("Title : X\n\0\x01\x02", 13) << QStringList{"<nothing>"};
    QTest::newRow("binary: control bytes")
        << QByteArray("Title : X\n") + QByteArray(64, '\x03') << QStringList{"<nothing>"};
    // No more than 64 KiB is looked at, whoever hands the bytes over.
    const QByteArray filler = QByteArray(maps::MaxMapTextBytes - 14, ' ');
    QTest::newRow("a label past 64 KiB is not read")
        << QByteArray("Title : Kept\n") + filler + "\nAuthor : Lost\n"
        << QStringList{"Kept", "", "", "", "", ""};
    QTest::newRow("a binary byte past 64 KiB does not count")
        << QByteArray("Title : Kept\n") + filler + "\n" + QByteArray(64, '\0')
        << QStringList{"Kept", "", "", "", "", ""};
    QTest::newRow("bytes after DOS end of file are not read")
        << QByteArray("Title : Kept\n\x1A\0\0Author : Lost\n", 30)
        << QStringList{"Kept", "", "", "", "", ""};
}

void TestMapText::shapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, fields);
    QCOMPARE(fieldsOf(maps::readMapText(bytes)), fields);
}

// Every byte as the DOS screen showed it: the lower half ASCII (control bytes
// stay controls), the upper half code page 437's letters and drawing characters.
void TestMapText::codePage437()
{
    static const char16_t* const upperHalf[] = {
        u"ÇüéâäàåçêëèïîìÄÅ", u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ", u"áíóúñÑªº¿⌐¬½¼¡«»", u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
        u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧", u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", u"αßΓπΣσµτΦΘΩδ∞φε∩", u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"};
    QByteArray all;
    for (int b = 0; b <= 0xFF; ++b)
        all.append(char(b));
    const QString decoded = maps::decodeCp437(all);
    QCOMPARE(decoded.size(), 256);
    for (int b = 0; b < 0x80; ++b)
        QCOMPARE(decoded.at(b), QChar(b));
    for (int row = 0; row < 8; ++row)
        QCOMPARE(decoded.mid(0x80 + row * 16, 16), QString::fromUtf16(upperHalf[row]));
}

void TestMapText::fileBesideTheMap_data()
{
    QTest::addColumn<QString>("textName"); // empty: no text file
    QTest::addColumn<bool>("isDirectory");
    QTest::addColumn<QString>("title");

    QTest::newRow("same case") << QStringLiteral("ROOFTOP.TXT") << false << "Rooftop Rumble";
    QTest::newRow("lower case") << QStringLiteral("rooftop.txt") << false << "Rooftop Rumble";
    QTest::newRow("mixed case") << QStringLiteral("RoofTop.Txt") << false << "Rooftop Rumble";
    QTest::newRow("no text file") << QString() << false << QString();
    QTest::newRow("another map's text") << QStringLiteral("ROOF.TXT") << false << QString();
    QTest::newRow("a folder of that name") << QStringLiteral("ROOFTOP.TXT") << true << QString();
#ifndef _WIN32 // no links under Wine
    // "->": a link of that name to the text file elsewhere, which stays in the
    // map's folder or leaves it for a file of the player's own.
    QTest::newRow("a link within the folder")
        << QStringLiteral("ROOFTOP.TXT->texts/ROOFTOP.TXT") << false << "Rooftop Rumble";
    QTest::newRow("a link out of the folder")
        << QStringLiteral("ROOFTOP.TXT->../../home/ROOFTOP.TXT") << false << QString();
#endif
}

void TestMapText::fileBesideTheMap()
{
    QFETCH(QString, textName);
    QFETCH(bool, isDirectory);
    QFETCH(QString, title);

    TestGame game;
    game.write(QStringLiteral("game/maps/ROOFTOP.MAP"), "map");
    const qsizetype arrow = textName.indexOf(QStringLiteral("->"));
    if (arrow > 0) {
#ifndef _WIN32
        const QString target = textName.mid(arrow + 2);
        textName.truncate(arrow);
        game.write(QStringLiteral("game/maps/") + target, DosTemplate);
        QVERIFY(::symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName(game.path("game/maps/" + textName)).constData()) == 0);
#endif
    } else if (isDirectory)
        game.mkdir(QStringLiteral("game/maps/") + textName);
    else if (!textName.isEmpty())
        game.write(QStringLiteral("game/maps/") + textName, DosTemplate);

    const maps::MapTextLookup found =
        maps::readMapTextBeside(game.path(QStringLiteral("game/maps/ROOFTOP.MAP")));
    QCOMPARE(found.text ? found.text->title : QString(), title);
    QCOMPARE(found.source.name, title.isEmpty() ? QString() : textName);
}

// A 10 MB file of text is no map's description: nothing of it is read.
void TestMapText::hugeFileIsNotRead()
{
#ifdef _WIN32
    if (underWine())
        QSKIP("Wine counts no bytes read: GetProcessIoCounters answers zeros");
#endif
    TestGame game;
    game.write(QStringLiteral("game/BIG.MAP"), "map");
    QByteArray huge = DosTemplate;
    huge.chop(1);
    while (huge.size() < 10 * 1024 * 1024)
        huge += "Description : more of the same, over and over again\r\n";
    game.write(QStringLiteral("game/BIG.TXT"), huge);
    // Just at the limit it still counts.
    game.write(QStringLiteral("game/EDGE.MAP"), "map");
    game.write(QStringLiteral("game/EDGE.TXT"), huge.left(maps::MaxMapTextBytes));

    const auto readBytes = [] { return bytesReadSoFar(); };
    const qint64 before = readBytes();
    const maps::MapTextLookup big =
        maps::readMapTextBeside(game.path(QStringLiteral("game/BIG.MAP")));
    const qint64 after = readBytes();
    QVERIFY(!big.text);
    QCOMPARE(big.source.name, QStringLiteral("BIG.TXT"));
    QVERIFY2(after - before < 16 * 1024, qPrintable(QString::number(after - before)));

    const auto edge = maps::readMapTextBeside(game.path(QStringLiteral("game/EDGE.MAP")));
    QVERIFY(edge.text);
    QCOMPARE(edge.text->title, QStringLiteral("Rooftop Rumble"));
}

QTEST_GUILESS_MAIN(TestMapText)
#include "tst_maptext.moc"
