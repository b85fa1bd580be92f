#include "common/testgame.h"
#include "common/unprivileged.h"
#include "platform/posix/beneath.h"
#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::GetPrivateProfileStringA;
using platform::GetProfileStringA;
using platform::WritePrivateProfileStringA;
using platform::WriteProfileStringA;

namespace {

// A literal with NUL bytes in it.
template <std::size_t N> QByteArray raw(const char (&s)[N])
{
    return QByteArray(s, N - 1);
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

void putFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

struct Read {
    QByteArray text; // the count characters the call delivered
    std::uint32_t count = 0;
    bool terminated = false;
};

Read getPrivate(const char* section, const char* key, const char* defaultText, const QString& file,
                std::uint32_t size = 512)
{
    QByteArray buffer(size + 1, 'x');
    Read r;
    r.count = GetPrivateProfileStringA(section, key, defaultText, buffer.data(), size,
                                       QFile::encodeName(file).constData());
    r.text = buffer.left(qMin<qsizetype>(r.count, size));
    r.terminated = r.count < size && buffer.at(r.count) == '\0';
    return r;
}

// The parts of a file's status that change when it is written.
struct Stamp {
    ino_t inode = 0;
    timespec mtime{}, ctime{};
    mode_t mode = 0;
    bool operator==(const Stamp& o) const
    {
        return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec && mode == o.mode;
    }
};

Stamp stampOf(const QString& path)
{
    struct stat st {};
    Stamp s;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        s.inode = st.st_ino;
        s.mtime = st.st_mtim;
        s.ctime = st.st_ctim;
        s.mode = st.st_mode;
    }
    return s;
}

// Sets the modification time into the past, so that a rewrite within the same
// clock tick still shows.
void ageFile(const QString& path)
{
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QStringList entriesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

const QByteArray kCfg = "; game settings\r\n"
                        "[Setup]\r\n"
                        "Version=1.4\r\n"
                        "\r\n"
                        "[Comm Setup]\r\n"
                        "  PlayerName =  \"Anna\"\r\n"
                        "Rate=9600\r\n"
                        "\r\n"
                        "; end\r\n";

} // namespace

class TestProfile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void readLimits();
    void readLists();
    void write_data();
    void write();
    void remove_data();
    void remove();
    void refused_data();
    void refused();
    void unchangedWhenStored_data();
    void unchangedWhenStored();
    void keepsModeOwnerAndLinks();
    void gameFileLinks_data();
    void gameFileLinks();
    void foreignLinks_data();
    void foreignLinks();
    void ownProfileFollowsLinks();
    void sizeBound_data();
    void sizeBound();
    void missingDirectory();
    void userProfile();
    void badInput_data();
    void badInput();
    void largeFileWithinTheBound();
    void temporaryTakenElsewhere_data();
    void temporaryTakenElsewhere();
};

void TestProfile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain value") << kCfg << QByteArray("Comm Setup") << QByteArray("Rate")
                                 << QByteArray("9600");
    QTest::newRow("letter case of names")
        << kCfg << QByteArray("COMM setup") << QByteArray("playerNAME") << QByteArray("Anna");
    QTest::newRow("caller's outer blanks")
        << kCfg << QByteArray("  Comm Setup ") << QByteArray("\tRate  ") << QByteArray("9600");
    QTest::newRow("blanks in the file")
        << QByteArray("[ \tS  ]\n\t Key \t=\t value x \t\n") << QByteArray("S") << QByteArray("Key")
        << QByteArray("value x");
    QTest::newRow("double quotes") << QByteArray("[S]\nK=\"a b\"\n") << QByteArray("S")
                                   << QByteArray("K") << QByteArray("a b");
    QTest::newRow("single quotes")
        << QByteArray("[S]\nK='a b'\n") << QByteArray("S") << QByteArray("K") << QByteArray("a b");
    QTest::newRow("quotes inside blanks") << QByteArray("[S]\nK=  \"a\"  \n") << QByteArray("S")
                                          << QByteArray("K") << QByteArray("a");
    QTest::newRow("one outer pair only") << QByteArray("[S]\nK=\"\"a\"\"\n") << QByteArray("S")
                                         << QByteArray("K") << QByteArray("\"a\"");
    QTest::newRow("empty quotes") << QByteArray("[S]\nK=\"\"\n") << QByteArray("S")
                                  << QByteArray("K") << QByteArray("");
    QTest::newRow("different quotes stay")
        << QByteArray("[S]\nK=\"a'\n") << QByteArray("S") << QByteArray("K") << QByteArray("\"a'");
    QTest::newRow("lone quote stays")
        << QByteArray("[S]\nK=\"\n") << QByteArray("S") << QByteArray("K") << QByteArray("\"");
    QTest::newRow("opening quote only") << QByteArray("[S]\nK=\"a b\n") << QByteArray("S")
                                        << QByteArray("K") << QByteArray("\"a b");
    QTest::newRow("semicolon inside a line") << QByteArray("[S]\nK=;x ; y\n") << QByteArray("S")
                                             << QByteArray("K") << QByteArray(";x ; y");
    QTest::newRow("commented keys") << QByteArray("[S]\n;K=1\n \t; K=2\nK=3\n") << QByteArray("S")
                                    << QByteArray("K") << QByteArray("3");
    QTest::newRow("commented key only")
        << QByteArray("[S]\n;K=1\n") << QByteArray("S") << QByteArray("K") << QByteArray("DEF");
    QTest::newRow("hash is no comment")
        << QByteArray("[S]\n#K=1\n") << QByteArray("S") << QByteArray("#K") << QByteArray("1");
    QTest::newRow("equals sign in value")
        << QByteArray("[S]\nK=a=b\n") << QByteArray("S") << QByteArray("K") << QByteArray("a=b");
    QTest::newRow("empty value is no default")
        << QByteArray("[S]\nK=\n") << QByteArray("S") << QByteArray("K") << QByteArray("");
    QTest::newRow("missing section")
        << kCfg << QByteArray("Nope") << QByteArray("Rate") << QByteArray("DEF");
    QTest::newRow("missing key") << kCfg << QByteArray("Setup") << QByteArray("Nope")
                                 << QByteArray("DEF");
    QTest::newRow("key of the next section")
        << kCfg << QByteArray("Setup") << QByteArray("Rate") << QByteArray("DEF");
    QTest::newRow("first section wins") << QByteArray("[S]\nA=1\n[T]\nB=0\n[s]\nA=2\nB=3\n")
                                        << QByteArray("S") << QByteArray("B") << QByteArray("DEF");
    QTest::newRow("first key wins")
        << QByteArray("[S]\nK=1\nk=2\n") << QByteArray("S") << QByteArray("K") << QByteArray("1");
    QTest::newRow("lines before the first section")
        << QByteArray("K=0\n[S]\nJ=1\n") << QByteArray("S") << QByteArray("K") << QByteArray("DEF");
    QTest::newRow("no section for leading lines")
        << QByteArray("K=0\n[S]\n") << QByteArray("") << QByteArray("K") << QByteArray("DEF");
    QTest::newRow("empty section name")
        << QByteArray("K=0\n[]\nK=1\n") << QByteArray("") << QByteArray("K") << QByteArray("1");
    QTest::newRow("LF endings") << QByteArray("[S]\nA=1\nK=2\n") << QByteArray("S")
                                << QByteArray("K") << QByteArray("2");
    QTest::newRow("CR endings") << QByteArray("[S]\rA=1\rK=2\r") << QByteArray("S")
                                << QByteArray("K") << QByteArray("2");
    QTest::newRow("mixed endings") << QByteArray("[S]\r\nA=1\nK=2\rB=3") << QByteArray("S")
                                   << QByteArray("K") << QByteArray("2");
    QTest::newRow("no final newline")
        << QByteArray("[S]\r\nK=last") << QByteArray("S") << QByteArray("K") << QByteArray("last");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[S]\r\nK=1\r\n") << QByteArray("S")
                                     << QByteArray("K") << QByteArray("1");
    QTest::newRow("DOS end mark") << QByteArray("[S]\r\nK=1\x1A") << QByteArray("S")
                                  << QByteArray("K") << QByteArray("1");
    QTest::newRow("NUL bytes elsewhere") << raw("\0\r\n[S]\r\nA=\0\0\r\n\0=\r\nK=1\r\n")
                                         << QByteArray("S") << QByteArray("K") << QByteArray("1");
    QTest::newRow("NUL inside the value")
        << raw("[S]\r\nK=a\0b\r\n") << QByteArray("S") << QByteArray("K") << raw("a\0b");
    QTest::newRow("line without equals sign")
        << QByteArray("[S]\nK\nK=2\n") << QByteArray("S") << QByteArray("K") << QByteArray("2");
    QTest::newRow("text after the header")
        << QByteArray("[S] ; note\nK=1\n") << QByteArray("S") << QByteArray("K") << QByteArray("1");
    QTest::newRow("header without bracket")
        << QByteArray("[S\nK=1\n") << QByteArray("S") << QByteArray("K") << QByteArray("1");
    // Windows-1252: Ö/ö and Ä/ä are one letter each in two cases.
    QTest::newRow("Windows-1252 letters") << QByteArray("[GR\xD6\xDF"
                                                        "E]\n\xC4rger=1\n")
                                          << QByteArray("gr\xF6\xDF"
                                                        "e")
                                          << QByteArray("\xE4RGER") << QByteArray("1");
}

void TestProfile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);

    TestGame game;
    const QString file = game.path(QStringLiteral("game/Duke3d.cfg"));
    putFile(file, content);
    const Read r = getPrivate(section.constData(), key.constData(), "DEF", file);
    QCOMPARE(r.text, expected);
    QCOMPARE(r.count, std::uint32_t(expected.size()));
    QVERIFY(r.terminated);
    QCOMPARE(fileBytes(file), content);
}

void TestProfile::readLimits()
{
    TestGame game;
    const QString file = game.path(QStringLiteral("game/Duke3d.cfg"));
    putFile(file, "[Comm Setup]\r\nPlayerName=\"Annabellchen\"\r\n");

    // The name field of the settings reader: buffer size 11, at most 10 characters.
    Read r = getPrivate("Comm Setup", "PlayerName", "", file, 11);
    QCOMPARE(r.text, QByteArray("Annabellch"));
    QCOMPARE(r.count, 10u);
    QVERIFY(r.terminated);

    r = getPrivate("Comm Setup", "PlayerName", "", file, 1);
    QCOMPARE(r.count, 0u);
    QVERIFY(r.terminated);

    // Size 0 and no buffer: nothing written, nothing counted.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    QCOMPARE(GetPrivateProfileStringA("Comm Setup", "PlayerName", "", buffer, 0,
                                      QFile::encodeName(file).constData()),
             0u);
    QCOMPARE(buffer[0], 'x');
    QCOMPARE(GetPrivateProfileStringA("Comm Setup", "PlayerName", "", nullptr, 10,
                                      QFile::encodeName(file).constData()),
             0u);

    // Defaults: trailing blanks cut, leading kept, cut to the buffer as well;
    // a null default is empty.
    r = getPrivate("Comm Setup", "Nope", "  2 \t ", file);
    QCOMPARE(r.text, QByteArray("  2"));
    r = getPrivate("Comm Setup", "Nope", "abcdef", file, 4);
    QCOMPARE(r.text, QByteArray("abc"));
    QCOMPARE(r.count, 3u);
    r = getPrivate("Comm Setup", "Nope", nullptr, file);
    QCOMPARE(r.count, 0u);
    QVERIFY(r.terminated);

    // Missing files, a directory or no path at all give the default.
    QCOMPARE(
        getPrivate("Comm Setup", "PlayerName", "d", game.path(QStringLiteral("game/no.cfg"))).text,
        QByteArray("d"));
    QCOMPARE(
        getPrivate("Comm Setup", "PlayerName", "d", game.path(QStringLiteral("nodir/x.cfg"))).text,
        QByteArray("d"));
    QCOMPARE(getPrivate("Comm Setup", "PlayerName", "d", game.gameDir()).text, QByteArray("d"));
    char out[8];
    QCOMPARE(GetPrivateProfileStringA("Comm Setup", "PlayerName", "d", out, 8, nullptr), 1u);
    QCOMPARE(QByteArray(out), QByteArray("d"));

    // The default may sit in the caller's buffer itself.
    char same[16] = "value  ";
    QCOMPARE(GetPrivateProfileStringA("Comm Setup", "Nope", same, same, 16,
                                      QFile::encodeName(file).constData()),
             5u);
    QCOMPARE(QByteArray(same), QByteArray("value"));
}

void TestProfile::readLists()
{
    TestGame game;
    const QString file = game.path(QStringLiteral("game/Duke3d.cfg"));
    putFile(file,
            "X=0\r\n[Setup]\r\nA=1\r\n; B=2\r\nC=3\r\n[Comm Setup]\r\nN=1\r\n[setup]\r\nD=4\r\n");

    // A null section lists the sections, a null key the keys of the first such section.
    Read r = getPrivate(nullptr, "ignored", "d", file);
    QCOMPARE(r.text, raw("Setup\0Comm Setup\0setup\0"));
    QVERIFY(r.terminated);
    r = getPrivate("SETUP", nullptr, "d", file);
    QCOMPARE(r.text, raw("A\0C\0"));
    QVERIFY(r.terminated);
    r = getPrivate("Nope", nullptr, "d", file);
    QCOMPARE(r.count, 0u);
    QVERIFY(r.terminated);
    // A list that does not fit is cut to size - 2 and ended by two NULs.
    QByteArray buffer(9, 'x');
    QCOMPARE(GetPrivateProfileStringA(nullptr, nullptr, "", buffer.data(), 9,
                                      QFile::encodeName(file).constData()),
             7u);
    QCOMPARE(buffer, raw("Setup\0C\0\0"));
}

void TestProfile::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArray>("readBack");

    QByteArray cfg = kCfg;
    QTest::newRow("replace keeps spelling, spacing and CRLF")
        << kCfg << QByteArray("comm setup") << QByteArray("playername") << QByteArray("\"Bert\"")
        << cfg.replace("  PlayerName =  \"Anna\"\r\n", "  PlayerName =  \"Bert\"\r\n")
        << QByteArray("Bert");
    QTest::newRow("replace in an LF file")
        << QByteArray("[S]\nK=old\nL=1\n") << QByteArray("S") << QByteArray("K")
        << QByteArray("new") << QByteArray("[S]\nK=new\nL=1\n") << QByteArray("new");
    QTest::newRow("replace in a CR file")
        << QByteArray("[S]\rK=1\rL=2\r") << QByteArray("S") << QByteArray("K") << QByteArray("9")
        << QByteArray("[S]\rK=9\rL=2\r") << QByteArray("9");
    QTest::newRow("line keeps its own ending")
        << QByteArray("[S]\r\nK=1\nL=2\r\n") << QByteArray("S") << QByteArray("K")
        << QByteArray("9") << QByteArray("[S]\r\nK=9\nL=2\r\n") << QByteArray("9");
    QTest::newRow("old trailing blanks go")
        << QByteArray("[S]\r\nK = old \t\r\n") << QByteArray("S") << QByteArray("K")
        << QByteArray("new") << QByteArray("[S]\r\nK = new\r\n") << QByteArray("new");
    QTest::newRow("value as given, blanks too")
        << QByteArray("[S]\r\nK=1\r\n") << QByteArray("S") << QByteArray("K")
        << QByteArray(" a  b ") << QByteArray("[S]\r\nK= a  b \r\n") << QByteArray("a  b");
    QTest::newRow("empty value") << QByteArray("[S]\r\nK=1\r\n") << QByteArray("S")
                                 << QByteArray("K") << QByteArray("") << QByteArray("[S]\r\nK=\r\n")
                                 << QByteArray("");
    QTest::newRow("quoted value") << QByteArray("[Comm Setup]\r\n") << QByteArray("Comm Setup")
                                  << QByteArray("PlayerName") << QByteArray("\"Anna\"")
                                  << QByteArray("[Comm Setup]\r\nPlayerName=\"Anna\"\r\n")
                                  << QByteArray("Anna");
    QTest::newRow("new key after the last key")
        << QByteArray("[S]\r\nA=1\r\nB=2\r\n\r\n; note\r\n[T]\r\nC=3\r\n") << QByteArray("S")
        << QByteArray("N") << QByteArray("v")
        << QByteArray("[S]\r\nA=1\r\nB=2\r\nN=v\r\n\r\n; note\r\n[T]\r\nC=3\r\n")
        << QByteArray("v");
    QTest::newRow("new key into an empty section")
        << QByteArray("[S]\r\n\r\n[T]\r\n") << QByteArray("S") << QByteArray("N") << QByteArray("v")
        << QByteArray("[S]\r\nN=v\r\n\r\n[T]\r\n") << QByteArray("v");
    QTest::newRow("new key takes the file's LF")
        << QByteArray("[S]\nA=1\n") << QByteArray("S") << QByteArray("N") << QByteArray("v")
        << QByteArray("[S]\nA=1\nN=v\n") << QByteArray("v");
    QTest::newRow("new key, no final newline")
        << QByteArray("[S]\r\nA=1") << QByteArray("S") << QByteArray("N") << QByteArray("v")
        << QByteArray("[S]\r\nA=1\r\nN=v\r\n") << QByteArray("v");
    QTest::newRow("new key, header only")
        << QByteArray("[S]") << QByteArray("S") << QByteArray("N") << QByteArray("v")
        << QByteArray("[S]\r\nN=v\r\n") << QByteArray("v");
    QTest::newRow("new key, no final newline, LF")
        << QByteArray("[S]\nA=1") << QByteArray("S") << QByteArray("N") << QByteArray("v")
        << QByteArray("[S]\nA=1\nN=v\n") << QByteArray("v");
    QTest::newRow("new key before the end mark, no final newline")
        << QByteArray("[S]\r\nK=1\x1A") << QByteArray("S") << QByteArray("N") << QByteArray("v")
        << QByteArray("[S]\r\nK=1\r\nN=v\r\n\x1A") << QByteArray("v");
    QTest::newRow("new section at the end")
        << QByteArray("[S]\r\nA=1\r\n\r\n") << QByteArray("T") << QByteArray("N") << QByteArray("v")
        << QByteArray("[S]\r\nA=1\r\n\r\n[T]\r\nN=v\r\n") << QByteArray("v");
    QTest::newRow("new section, no final newline")
        << QByteArray("[S]\r\nA=1") << QByteArray("T") << QByteArray("N") << QByteArray("v")
        << QByteArray("[S]\r\nA=1\r\n[T]\r\nN=v\r\n") << QByteArray("v");
    QTest::newRow("new section after K=V, no final newline")
        << QByteArray("[S]\r\nK=V") << QByteArray("SECTIONX") << QByteArray("A") << QByteArray("1")
        << QByteArray("[S]\r\nK=V\r\n[SECTIONX]\r\nA=1\r\n") << QByteArray("1");
    QTest::newRow("new section after bytes with no line at all")
        << raw("Data \0 before \0 first \0 section") << QByteArray("section1") << QByteArray("key1")
        << QByteArray("string1")
        << raw("Data \0 before \0 first \0 section\r\n[section1]\r\nkey1=string1\r\n")
        << QByteArray("string1");
    QTest::newRow("new section, no final newline, LF")
        << QByteArray("[S]\nK=V") << QByteArray("T") << QByteArray("A") << QByteArray("1")
        << QByteArray("[S]\nK=V\n[T]\nA=1\n") << QByteArray("1");
    QTest::newRow("new section in an LF file")
        << QByteArray("[S]\nA=1\n") << QByteArray("T") << QByteArray("N") << QByteArray("v")
        << QByteArray("[S]\nA=1\n[T]\nN=v\n") << QByteArray("v");
    QTest::newRow("new section in a CR file")
        << QByteArray("[S]\rA=1\r") << QByteArray("T") << QByteArray("N") << QByteArray("v")
        << QByteArray("[S]\rA=1\r[T]\rN=v\r") << QByteArray("v");
    QTest::newRow("empty file") << QByteArray("") << QByteArray("S") << QByteArray("K")
                                << QByteArray("v") << QByteArray("[S]\r\nK=v\r\n")
                                << QByteArray("v");
    QTest::newRow("end mark after a line ending")
        << QByteArray("[S]\r\nK=1\r\n\x1A") << QByteArray("S") << QByteArray("K") << QByteArray("2")
        << QByteArray("[S]\r\nK=2\r\n\x1A") << QByteArray("2");
    QTest::newRow("end mark after the value")
        << QByteArray("[S]\r\nK=1\x1A") << QByteArray("S") << QByteArray("K") << QByteArray("2")
        << QByteArray("[S]\r\nK=2\x1A") << QByteArray("2");
    QTest::newRow("new section before the end mark")
        << QByteArray("[S]\r\nK=1\r\n\x1A") << QByteArray("T") << QByteArray("N") << QByteArray("v")
        << QByteArray("[S]\r\nK=1\r\n[T]\r\nN=v\r\n\x1A") << QByteArray("v");
    QTest::newRow("bytes before the first section")
        << QByteArray("junk\x01\xFF=\r\n\r\nK=0\r\n[S]\r\nK=1\r\n") << QByteArray("S")
        << QByteArray("K") << QByteArray("2")
        << QByteArray("junk\x01\xFF=\r\n\r\nK=0\r\n[S]\r\nK=2\r\n") << QByteArray("2");
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBF[S]\r\nK=1\r\n") << QByteArray("S") << QByteArray("K")
        << QByteArray("2") << QByteArray("\xEF\xBB\xBF[S]\r\nK=2\r\n") << QByteArray("2");
    QTest::newRow("byte-order mark alone")
        << QByteArray("\xEF\xBB\xBF") << QByteArray("S") << QByteArray("K") << QByteArray("v")
        << QByteArray("\xEF\xBB\xBF[S]\r\nK=v\r\n") << QByteArray("v");
    QTest::newRow("first of repeated sections")
        << QByteArray("[S]\r\nA=1\r\n[S]\r\nK=1\r\n") << QByteArray("S") << QByteArray("K")
        << QByteArray("2") << QByteArray("[S]\r\nA=1\r\nK=2\r\n[S]\r\nK=1\r\n") << QByteArray("2");
    QTest::newRow("first of repeated keys")
        << QByteArray("[S]\r\nK=1\r\nk=2\r\n") << QByteArray("S") << QByteArray("K")
        << QByteArray("9") << QByteArray("[S]\r\nK=9\r\nk=2\r\n") << QByteArray("9");
    QTest::newRow("NUL bytes stay")
        << raw("\0\r\n[S]\r\nA=\0x\r\nK=1\r\n\0") << QByteArray("S") << QByteArray("K")
        << QByteArray("2") << raw("\0\r\n[S]\r\nA=\0x\r\nK=2\r\n\0") << QByteArray("2");
    QTest::newRow("caller's blanks not written")
        << QByteArray("[S]\r\n") << QByteArray(" T\t") << QByteArray("  N ") << QByteArray("v")
        << QByteArray("[S]\r\n[T]\r\nN=v\r\n") << QByteArray("v");
    // A file with CR endings and one blank line ended by LF: the new line must
    // not end in a lone CR right before that LF (they would read as one ending).
    QTest::newRow("value ending in the end mark's byte, at the end")
        << QByteArray("[S]\nK=1") << QByteArray("S") << QByteArray("K") << QByteArray("2\x1A")
        << QByteArray("[S]\nK=2\x1A\n") << QByteArray("2\x1A");
    QTest::newRow("new key before a blank LF line, CR file")
        << QByteArray("[S]\rA=1\n\n[T]\r") << QByteArray("S") << QByteArray("K") << QByteArray("v")
        << QByteArray("[S]\rA=1\nK=v\r\n\n[T]\r") << QByteArray("v");
}

void TestProfile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, readBack);

    TestGame game;
    const QString file = game.path(QStringLiteral("game/Duke3d.cfg"));
    putFile(file, before);
    QVERIFY(WritePrivateProfileStringA(section.constData(), key.constData(), value.constData(),
                                       QFile::encodeName(file).constData()));
    QCOMPARE(fileBytes(file), after);
    QCOMPARE(getPrivate(section.constData(), key.constData(), "DEF", file).text, readBack);
    QCOMPARE(entriesOf(game.gameDir()), QStringList{QStringLiteral("Duke3d.cfg")});
}

void TestProfile::remove_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("wholeSection");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("key") << QByteArray("[S]\r\nA=1\r\nk=2\r\nB=3\r\n") << false
                         << QByteArray("[S]\r\nA=1\r\nB=3\r\n");
    QTest::newRow("last key, no final newline")
        << QByteArray("[S]\r\nA=1\r\nK=2") << false << QByteArray("[S]\r\nA=1");
    QTest::newRow("missing key") << QByteArray("[S]\r\nA=1\r\n") << false
                                 << QByteArray("[S]\r\nA=1\r\n");
    QTest::newRow("section") << QByteArray("[R]\r\nX=1\r\n[s]\r\nK=1\r\n; c\r\n[T]\r\nY=1\r\n")
                             << true << QByteArray("[R]\r\nX=1\r\n[T]\r\nY=1\r\n");
    QTest::newRow("last section, no final newline")
        << QByteArray("[R]\r\nX=1\r\n[S]\r\nK=1") << true << QByteArray("[R]\r\nX=1");
    QTest::newRow("missing section")
        << QByteArray("[R]\r\nX=1\r\n") << true << QByteArray("[R]\r\nX=1\r\n");
    QTest::newRow("last key, no final newline, after a blank line")
        << QByteArray("[S]\r\nA=1\r\n\r\nK=2") << false << QByteArray("[S]\r\nA=1\r\n\r\n");
    QTest::newRow("key between a lone CR and a blank LF line")
        << QByteArray("[S]\rK=1\n\nB=2\r") << false << QByteArray("[S]\r\n\nB=2\r");
    QTest::newRow("key after a blank CR line, before a blank LF line")
        << QByteArray("[S]\r\rK=1\n\nB=2") << false << QByteArray("[S]\r\r\n\nB=2");
    // Without its ending, the line before would end the file in 0x1A, which
    // reads as the DOS end mark and no longer as that line's last byte.
    QTest::newRow("last section, the line before ending in 0x1A")
        << QByteArray("[R]\r\nX=1\x1A\r\n[S]") << true << QByteArray("[R]\r\nX=1\x1A\r\n");
    QTest::newRow("last key, no final newline, the line before ending in 0x1A")
        << QByteArray("[S]\r\nA=1\x1A\nK=2") << false << QByteArray("[S]\r\nA=1\x1A\n");
}

// A null value removes the key, a null key the section.
void TestProfile::remove()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, wholeSection);
    QFETCH(QByteArray, after);

    TestGame game;
    const QString file = game.path(QStringLiteral("game/Duke3d.cfg"));
    putFile(file, before);
    QVERIFY(WritePrivateProfileStringA("S", wholeSection ? nullptr : "K", nullptr,
                                       QFile::encodeName(file).constData()));
    QCOMPARE(fileBytes(file), after);
}

void TestProfile::refused_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("mode");

    const QByteArray s("Comm Setup"), k("PlayerName");
    QTest::newRow("CR in value") << true << s << k << QByteArray("a\rb") << 0644;
    QTest::newRow("LF in value") << true << s << k << QByteArray("a\n[X]\nb=c") << 0644;
    QTest::newRow("CRLF in key") << true << s << QByteArray("K\r\nL") << QByteArray("v") << 0644;
    QTest::newRow("LF in section") << true << QByteArray("S\nT") << k << QByteArray("v") << 0644;
    QTest::newRow("LF in value, missing file") << false << s << k << QByteArray("a\nb") << 0644;
    QTest::newRow("equals sign in key")
        << true << s << QByteArray("a=b") << QByteArray("v") << 0644;
    QTest::newRow("key opening a section")
        << true << s << QByteArray("[Setup]") << QByteArray("v") << 0644;
    QTest::newRow("key opening a comment")
        << true << s << QByteArray(" ;K") << QByteArray("v") << 0644;
    QTest::newRow("bracket in section")
        << true << QByteArray("a]b") << k << QByteArray("v") << 0644;
    // No write bit at all: refused for root as well (CI runs as root), as the
    // read-only attribute on Windows holds for administrators too.
    QTest::newRow("read-only file") << true << s << k << QByteArray("\"Bert\"") << 0444;
    QTest::newRow("read-only file, same value") << true << s << k << QByteArray("\"Anna\"") << 0444;
    QTest::newRow("read-only file, new section")
        << true << QByteArray("New") << k << QByteArray("v") << 0400;
    // Write bits for others only: the owner may not write (root may).
    QTest::newRow("no write permission for us") << true << s << k << QByteArray("\"Bert\"") << 0466;
}

// A refused write returns false and leaves everything as it was.
void TestProfile::refused()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(int, mode);

    const auto body = [&] {
        TestGame game;
        const QString file = game.path(QStringLiteral("game/Duke3d.cfg"));
        const QByteArray path = QFile::encodeName(file);
        if (exists) {
            putFile(file, kCfg);
            QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
            ageFile(file);
        }
        const Stamp before = stampOf(file);
        QVERIFY(!WritePrivateProfileStringA(section.constData(), key.constData(), value.constData(),
                                            path.constData()));
        QCOMPARE(stampOf(file), before);
        QCOMPARE(entriesOf(game.gameDir()),
                 exists ? QStringList{QStringLiteral("Duke3d.cfg")} : QStringList());
        if (exists) {
            QCOMPARE(::chmod(path.constData(), 0644), 0);
            QCOMPARE(fileBytes(file), kCfg);
        }
    };
    // Write bits for others only stop us only as an ordinary user; the
    // read-only cases hold for root as well and run as we are.
    if (mode == 0466)
        QVERIFY(asUnprivilegedUser(body));
    else
        body();
}

void TestProfile::unchangedWhenStored_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("quoted name") << kCfg << QByteArray("PLAYERNAME") << QByteArray("\"Anna\"");
    QTest::newRow("plain value") << kCfg << QByteArray("Rate") << QByteArray("9600");
    QTest::newRow("CR file, last line")
        << QByteArray("[Comm Setup]\rA=1\rK=a b") << QByteArray("K") << QByteArray("a b");
    QTest::newRow("empty value") << QByteArray("[Comm Setup]\r\nK=\r\n") << QByteArray("K")
                                 << QByteArray("");
    QTest::newRow("removing a missing key") << kCfg << QByteArray("Nope") << QByteArray();
    QTest::newRow("value with blanks in front")
        << QByteArray("[Comm Setup]\r\nK = \ta\r\n") << QByteArray("K") << QByteArray(" \ta");
}

// A write whose value is already stored leaves the file alone: same inode,
// same times.
void TestProfile::unchangedWhenStored()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);

    TestGame game;
    const QString file = game.path(QStringLiteral("game/Duke3d.cfg"));
    putFile(file, content);
    ageFile(file);
    const Stamp before = stampOf(file);
    QVERIFY(WritePrivateProfileStringA("Comm Setup", key.constData(),
                                       value.isNull() ? nullptr : value.constData(),
                                       QFile::encodeName(file).constData()));
    QCOMPARE(stampOf(file), before);
    QCOMPARE(fileBytes(file), content);
    QCOMPARE(entriesOf(game.gameDir()), QStringList{QStringLiteral("Duke3d.cfg")});
}

void TestProfile::keepsModeOwnerAndLinks()
{
    TestGame game;
    const QString file = game.path(QStringLiteral("game/Duke3d.cfg"));
    const QByteArray path = QFile::encodeName(file);

    // Permission bits (and, for root, the owner) survive the replacement.
    putFile(file, kCfg);
    QCOMPARE(::chmod(path.constData(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root)
        QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
    QVERIFY(WritePrivateProfileStringA("Setup", "Version", "1.5", path.constData()));
    struct stat st {};
    QCOMPARE(::stat(path.constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    if (root) {
        QCOMPARE(st.st_uid, uid_t(65534));
        QCOMPARE(st.st_gid, gid_t(65534));
    }
    QCOMPARE(getPrivate("Setup", "Version", "", file).text, QByteArray("1.5"));

    // A new file gets 0666 less the umask.
    const mode_t oldMask = ::umask(022);
    const QString fresh = game.path(QStringLiteral("game/Commit.dat"));
    QVERIFY(WritePrivateProfileStringA("Commit", "NUMPLAYERS", "4",
                                       QFile::encodeName(fresh).constData()));
    ::umask(oldMask);
    QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0644));
    QCOMPARE(fileBytes(fresh), QByteArray("[Commit]\r\nNUMPLAYERS=4\r\n"));

    // A loop of links is refused.
    const QString loop = game.path(QStringLiteral("game/Loop.cfg"));
    QCOMPARE(::symlink("Loop.cfg", QFile::encodeName(loop).constData()), 0);
    QVERIFY(!WritePrivateProfileStringA("S", "K", "v", QFile::encodeName(loop).constData()));
    QCOMPARE(getPrivate("S", "K", "d", loop).text, QByteArray("d"));
}

void TestProfile::missingDirectory()
{
    TestGame game;
    const QString file = game.path(QStringLiteral("game/gone/Duke3d.cfg"));
    QVERIFY(!WritePrivateProfileStringA("Comm Setup", "PlayerName", "\"Anna\"",
                                        QFile::encodeName(file).constData()));
    QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("game/gone"))));
    QVERIFY(entriesOf(game.gameDir()).isEmpty());
    // A directory in the file's place is no file to write either.
    game.mkdir(QStringLiteral("game/Duke3d.cfg"));
    QVERIFY(!WritePrivateProfileStringA(
        "Comm Setup", "PlayerName", "\"Anna\"",
        QFile::encodeName(game.path(QStringLiteral("game/Duke3d.cfg"))).constData()));
}

void TestProfile::userProfile()
{
    TestGame game;
    const QByteArray oldHome = qgetenv("HOME");
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });

    // $XDG_CONFIG_HOME/marvolt/profile.ini; the folder appears at the first write.
    QCOMPARE(platform::userProfilePath(), game.profilePath());
    QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("config"))));
    char buffer[64];
    QCOMPARE(GetProfileStringA("Marvolt", "AnzahlSpieler", "2", buffer, 10), 1u);
    QCOMPARE(QByteArray(buffer), QByteArray("2"));
    QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("config"))));
    QVERIFY(WriteProfileStringA("Marvolt", "DukeDir", "/spiele/duke3d/"));
    QCOMPARE(fileBytes(game.profilePath()), QByteArray("[Marvolt]\r\nDukeDir=/spiele/duke3d/\r\n"));
    struct stat st {};
    QCOMPARE(
        ::stat(QFile::encodeName(game.path(QStringLiteral("config/marvolt"))).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
    QVERIFY(WriteProfileStringA("Marvolt", "Netzwerk", "1"));
    QCOMPARE(GetProfileStringA("marvolt", "DUKEDIR", "", buffer, 64), 15u);
    QCOMPARE(QByteArray(buffer), QByteArray("/spiele/duke3d/"));
    // A refused write makes no folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(game.path(QStringLiteral("other"))));
    QVERIFY(!WriteProfileStringA("Marvolt", "DukeDir", "a\nb"));
    QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("other"))));

    // The location is looked up at every call.
    QCOMPARE(GetProfileStringA("Marvolt", "DukeDir", "none", buffer, 64), 4u);
    QCOMPARE(platform::userProfilePath(), game.path(QStringLiteral("other/marvolt/profile.ini")));

    // Without XDG_CONFIG_HOME (or with a relative one): ~/.config.
    qputenv("HOME", QFile::encodeName(game.path(QStringLiteral("home"))));
    const QString home = game.path(QStringLiteral("home/.config/marvolt/profile.ini"));
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(platform::userProfilePath(), home);
    qputenv("XDG_CONFIG_HOME", "relative/config");
    QCOMPARE(platform::userProfilePath(), home);
    QVERIFY(WriteProfileStringA("Marvolt", "AnzahlSpieler", "7"));
    QCOMPARE(fileBytes(home), QByteArray("[Marvolt]\r\nAnzahlSpieler=7\r\n"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("relative")));
}

void TestProfile::badInput_data()
{
    QTest::addColumn<QByteArray>("before"); // lines ahead of the section
    QTest::addColumn<QByteArray>("after");  // lines behind its key

    QByteArray junk(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(1234);
    random.fillRange(reinterpret_cast<quint32*>(junk.data()), junk.size() / 4);
    QByteArray longLine(4 << 20, 'x');
    for (qsizetype i = 1000; i < longLine.size(); i += 4096)
        longLine[i] = '=';

    QTest::newRow("binary junk") << junk << junk.left(100000);
    QTest::newRow("NUL bytes") << QByteArray(65536, '\0') << QByteArray(100, '\0');
    QTest::newRow("megabyte lines") << longLine << QByteArray("y=") + longLine;
    QTest::newRow("only CRs") << QByteArray(100000, '\r') << QByteArray(100000, '\r');
    QTest::newRow("only LFs") << QByteArray(100000, '\n') << QByteArray(100000, '\n');
    QTest::newRow("byte-order mark, no final newline")
        << QByteArray("\xEF\xBB\xBF") << QByteArray("Other=1");
    QTest::newRow("end mark") << QByteArray() << QByteArray("\x1A");
}

// Whatever surrounds it, the key reads and a write changes only its own line.
void TestProfile::badInput()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    TestGame game;
    const QString file = game.path(QStringLiteral("game/Duke3d.cfg"));
    const QByteArray head = before + "\r\n[Marvolt Test]\r\nKey = old\r\n";
    putFile(file, head + after);
    QCOMPARE(getPrivate("marvolt test", "KEY", "d", file).text, QByteArray("old"));
    QVERIFY(WritePrivateProfileStringA("Marvolt Test", "Key", "new value",
                                       QFile::encodeName(file).constData()));
    QByteArray expected = head;
    expected.chop(5);
    QVERIFY(fileBytes(file) == expected + "new value\r\n" + after);
    QCOMPARE(getPrivate("marvolt test", "KEY", "d", file).text, QByteArray("new value"));
}

// 100 MB of settings, the key in the last section: one read, one write, no more.
// A large file within the bound is read and written whole.
void TestProfile::largeFileWithinTheBound()
{
    TestGame game;
    const QString file = game.path(QStringLiteral("game/Huge.cfg"));
    QByteArray block;
    for (int i = 0; block.size() < (1 << 20); ++i)
        block += "[Section " + QByteArray::number(i) + "]\r\nKey=some value\r\n; note\r\n";
    QByteArray content;
    content.reserve(15 * block.size() + 64);
    for (int i = 0; i < 15; ++i)
        content += block;
    content += "[Last]\r\nKey=old\r\nTail=1\r\n";
    putFile(file, content);

    QCOMPARE(getPrivate("Last", "Key", "d", file).text, QByteArray("old"));
    QVERIFY(WritePrivateProfileStringA("Last", "Key", "new", QFile::encodeName(file).constData()));
    content.replace(content.size() - 13, 3, "new");
    QVERIFY(fileBytes(file) == content);
}

// The game's files through symbolic links: written only where the link leads
// to a file inside the game directory; never created through a dangling link.
void TestProfile::gameFileLinks_data()
{
    QTest::addColumn<QByteArray>(
        "link"); // what game/Duke3d.cfg points to ("@": the target, absolute)
    QTest::addColumn<QString>("target"); // the file it names, below the test's root
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("error");

    using platform::ProfileWriteError;
    QTest::newRow("inside") << QByteArray("cfg/real.cfg") << "game/cfg/real.cfg" << true << true
                            << int(ProfileWriteError::None);
    QTest::newRow("inside, by a detour")
        << QByteArray("../game/cfg/real.cfg") << "game/cfg/real.cfg" << true << true
        << int(ProfileWriteError::None);
    QTest::newRow("outside") << QByteArray("../home/.profile") << "home/.profile" << true << false
                             << int(ProfileWriteError::LinkOutside);
    QTest::newRow("outside, absolute") << QByteArray("@") << "home/abs.cfg" << true << false
                                       << int(ProfileWriteError::LinkOutside);
    QTest::newRow("outside through a linked folder")
        << QByteArray("away/real.cfg") << "home/real.cfg" << true << false
        << int(ProfileWriteError::LinkOutside);
    QTest::newRow("dangling, inside") << QByteArray("cfg/new.cfg") << "game/cfg/new.cfg" << false
                                      << false << int(ProfileWriteError::DanglingLink);
    QTest::newRow("dangling, outside") << QByteArray("../home/.config/autostart/evil.desktop")
                                       << "home/.config/autostart/evil.desktop" << false << false
                                       << int(ProfileWriteError::DanglingLink);
}

void TestProfile::gameFileLinks()
{
    QFETCH(QByteArray, link);
    QFETCH(QString, target);
    QFETCH(bool, targetExists);
    QFETCH(bool, written);
    QFETCH(int, error);

    TestGame game;
    game.mkdir(QStringLiteral("game/cfg"));
    game.mkdir(QStringLiteral("home/.config/autostart"));
    QCOMPARE(::symlink("../home", QFile::encodeName(game.path("game/away")).constData()), 0);
    const QString targetPath = game.path(target);
    if (link == "@")
        link = QFile::encodeName(targetPath);
    if (targetExists)
        putFile(targetPath, kCfg);
    const QString file = game.path(QStringLiteral("game/Duke3d.cfg"));
    const QByteArray path = QFile::encodeName(file);
    QCOMPARE(::symlink(link.constData(), path.constData()), 0);

    // Read as far as a write would go: a link out of the game directory reads as no file.
    char name[11] = {};
    GetPrivateProfileStringA("Comm Setup", "PlayerName", "", name, sizeof name, path.constData());
    QCOMPARE(QByteArray(name), written ? QByteArray("Anna") : QByteArray());

    QCOMPARE(WritePrivateProfileStringA("Comm Setup", "PlayerName", "\"Bert\"", path.constData()),
             written);
    QCOMPARE(int(platform::lastProfileWriteError()), error);
    QVERIFY(S_ISLNK(stampOf(file).mode)); // the link itself stays
    if (written) {
        QByteArray expected = kCfg;
        expected.replace("\"Anna\"", "\"Bert\"");
        QCOMPARE(fileBytes(targetPath), expected);
    } else if (targetExists) {
        QCOMPARE(fileBytes(targetPath), kCfg);
    } else {
        QVERIFY(!QFileInfo::exists(targetPath));
    }
    QCOMPARE(entriesOf(game.path(QStringLiteral("game/cfg"))),
             written || (targetExists && targetPath.contains("/game/cfg/"))
                 ? QStringList{QStringLiteral("real.cfg")}
                 : QStringList());
}

// A game folder shared with another user: a link of theirs, to a file of the
// player's inside the game folder (the launcher), is not written through;
// nor is a folder link of theirs on the way. The player's own links are.
void TestProfile::foreignLinks_data()
{
    QTest::addColumn<QByteArray>("link");    // what Commit.dat points to
    QTest::addColumn<bool>("foreignFile");   // Commit.dat belongs to another user
    QTest::addColumn<bool>("foreignFolder"); // the folder link "sub" (to ".") does
    QTest::addColumn<bool>("written");
    QTest::newRow("another user's link") << QByteArray("duke3d.exe") << true << false << false;
    QTest::newRow("through another user's folder link")
        << QByteArray("sub/duke3d.exe") << false << true << false;
    QTest::newRow("the player's own links")
        << QByteArray("sub/duke3d.exe") << false << false << true;
}

void TestProfile::foreignLinks()
{
    QFETCH(QByteArray, link);
    QFETCH(bool, foreignFile);
    QFETCH(bool, foreignFolder);
    QFETCH(bool, written);
    if (::geteuid() != 0)
        QSKIP("only root can give a link to another user");
    const QByteArray launcher = "#!/bin/sh\nexec eduke32 \"$@\"\n";
    for (const bool kernel : {true, false}) {
        platform::detail::useKernelConfinement(kernel);
        const auto restore = qScopeGuard([] { platform::detail::useKernelConfinement(true); });
        TestGame game;
        game.write(QStringLiteral("game/duke3d.exe"), launcher);
        const QByteArray commit = QFile::encodeName(game.path(QStringLiteral("game/Commit.dat")));
        const QByteArray sub = QFile::encodeName(game.path(QStringLiteral("game/sub")));
        QCOMPARE(::symlink(link.constData(), commit.constData()), 0);
        QCOMPARE(::symlink(".", sub.constData()), 0);
        if (foreignFile)
            QCOMPARE(::lchown(commit.constData(), 65534, 65534), 0);
        if (foreignFolder)
            QCOMPARE(::lchown(sub.constData(), 65534, 65534), 0);

        QCOMPARE(WritePrivateProfileStringA("Commit", "NUMPLAYERS", "2", commit.constData()),
                 written);
        QCOMPARE(int(platform::lastProfileWriteError()),
                 int(written ? platform::ProfileWriteError::None
                             : platform::ProfileWriteError::ForeignLink));
        const QByteArray now = game.read(QStringLiteral("game/duke3d.exe"));
        QCOMPARE(now == launcher, !written);
        QVERIFY(S_ISLNK(stampOf(game.path(QStringLiteral("game/Commit.dat"))).mode));
    }
}

// Marvolt's own profile lives in the user's own configuration folder, which
// may well be a link into a dotfiles repository: links are followed there,
// dangling ones too.
void TestProfile::ownProfileFollowsLinks()
{
    TestGame game;
    game.mkdir(QStringLiteral("config/marvolt"));
    game.mkdir(QStringLiteral("dotfiles"));
    QCOMPARE(::symlink(QFile::encodeName(game.path("dotfiles/marvolt.ini")).constData(),
                       QFile::encodeName(game.profilePath()).constData()),
             0);
    QVERIFY(WriteProfileStringA("Marvolt", "Netzwerk", "1"));
    QCOMPARE(fileBytes(game.path(QStringLiteral("dotfiles/marvolt.ini"))),
             QByteArray("[Marvolt]\r\nNetzwerk=1\r\n"));
    QVERIFY(WriteProfileStringA("Marvolt", "Netzwerk", "0"));
    QCOMPARE(fileBytes(game.path(QStringLiteral("dotfiles/marvolt.ini"))),
             QByteArray("[Marvolt]\r\nNetzwerk=0\r\n"));
    QVERIFY(S_ISLNK(stampOf(game.profilePath()).mode));
}

// A file beyond 16 MiB is no profile file: reads give the default at once
// (a sparse file of 200 GB used to end the program), writes are refused and
// leave it alone.
void TestProfile::sizeBound_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("refused");
    QTest::newRow("at the bound") << qint64(16) * 1024 * 1024 << false;
    QTest::newRow("one byte more") << qint64(16) * 1024 * 1024 + 1 << true;
    QTest::newRow("200 GB, sparse") << qint64(200) * 1000 * 1000 * 1000 << true;
}

void TestProfile::sizeBound()
{
    QFETCH(qint64, size);
    QFETCH(bool, refused);

    TestGame game;
    const QString file = game.path(QStringLiteral("game/Duke3d.cfg"));
    const QByteArray path = QFile::encodeName(file);
    putFile(file, "[Comm Setup]\r\nPlayerName=\"Anna\"\r\n");
    QCOMPARE(::truncate(path.constData(), size), 0); // the rest reads as NUL bytes
    ageFile(file);
    const Stamp before = stampOf(file);

    QCOMPARE(getPrivate("Comm Setup", "PlayerName", "none", file).text,
             refused ? QByteArray("none") : QByteArray("Anna"));
    QCOMPARE(WritePrivateProfileStringA("Comm Setup", "PlayerName", "\"Bert\"", path.constData()),
             !refused);
    QCOMPARE(
        int(platform::lastProfileWriteError()),
        int(refused ? platform::ProfileWriteError::TooLarge : platform::ProfileWriteError::None));
    if (refused) {
        QCOMPARE(stampOf(file), before);
        QCOMPARE(QFileInfo(file).size(), size);
    }
    QCOMPARE(entriesOf(game.gameDir()), QStringList{QStringLiteral("Duke3d.cfg")});
}

// The temporary a write goes through has a fixed name, which another user of
// a shared game folder may hold locked for as long as they like or leave
// behind in a form we cannot take over. The write neither waits for them nor
// fails: it goes through a name of its own and leaves theirs alone.
void TestProfile::temporaryTakenElsewhere_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("locked by another writer") << "locked";
    QTest::newRow("a folder under its name") << "folder";
    QTest::newRow("a FIFO under its name") << "fifo";
}

void TestProfile::temporaryTakenElsewhere()
{
    QFETCH(QString, kind);
    TestGame game;
    const QString file = game.path(QStringLiteral("game/Duke3d.cfg"));
    putFile(file, kCfg);
    const QString temporary = game.path(QStringLiteral("game/.Duke3d.cfg.marvolt-tmp"));
    const QByteArray tempPath = QFile::encodeName(temporary);
    int held = -1;
    const auto release = qScopeGuard([&] {
        if (held >= 0)
            ::close(held);
    });
    if (kind == QStringLiteral("locked")) {
        held = ::open(tempPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX), 0);
    } else if (kind == QStringLiteral("folder")) {
        QCOMPARE(::mkdir(tempPath.constData(), 0755), 0);
    } else {
        QCOMPARE(::mkfifo(tempPath.constData(), 0600), 0);
    }

    for (const char* name : {"\"Bert\"", "\"Cleo\""}) {
        QVERIFY(WritePrivateProfileStringA("Comm Setup", "PlayerName", name,
                                           QFile::encodeName(file).constData()));
        QByteArray expected = kCfg;
        expected.replace("\"Anna\"", name);
        QCOMPARE(fileBytes(file), expected);
    }
    QCOMPARE(entriesOf(game.gameDir()), (QStringList{QStringLiteral(".Duke3d.cfg.marvolt-tmp"),
                                                     QStringLiteral("Duke3d.cfg")}));
}

QTEST_MAIN(TestProfile)
#include "tst_profile.moc"
