// The stored settings: numeric values of texts and the start-up load's steps.
#include "common/testgame.h"
#include "settings/einstellungen.h"

#include <QDir>
#include <QTest>

namespace {
// Records what the start-up load puts into the window.
struct RecordingTarget : settings::LoadTarget {
    int dialogs = 0;
    QString dialogChoice; // the directory the "dialog" confirms
    QString dukeVerz;     // the game directory the window was given
    QStringList directories;
    QStringList names;
    QList<int> states;
    QStringList counts;

    QString chooseGameDirectory() override
    {
        ++dialogs;
        return dialogChoice;
    }
    void setDukeVerz(const QString& value) override { dukeVerz = value; }
    std::optional<platform::RunTimeError> setDirectory(const QString& path,
                                                       platform::NoCaseLookup&) override
    {
        directories.append(path);
        return std::nullopt;
    }
    void setPlayerName(const QString& name) override { names.append(name); }
    bool setNetzwerk(int state) override
    {
        states.append(state);
        return true;
    }
    void setAnzahlText(const QString& text) override { counts.append(text); }
};
} // namespace

class tst_Einstellungen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numericValue_data();
    void numericValue();
    void emptyProfileAsksForTheDirectory();
    void onlyAnAbsoluteDirectoryCounts_data();
    void onlyAnAbsoluteDirectoryCounts();
    void chosenDirectoryIsUsedAtOnce();
    void longDirectoryIsReadWhole();
    void netzwerkIsRoundedHalfToEven_data();
    void netzwerkIsRoundedHalfToEven();
    void countIsWrittenInShortestForm_data();
    void countIsWrittenInShortestForm();
    void playerNameFromGameConfig_data();
    void playerNameFromGameConfig();
};

void tst_Einstellungen::numericValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("digit") << "5" << 5.0;
    QTest::newRow("trailing junk") << "7x" << 7.0;
    QTest::newRow("leading junk") << "x7" << 0.0;
    QTest::newRow("leading blanks") << " \t 8" << 8.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("fraction") << "2.5" << 2.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("sign") << "-3" << -3.0;
    QTest::newRow("plus") << "+4" << 4.0;
    QTest::newRow("exponent") << "1e2" << 100.0;
    QTest::newRow("bare exponent") << "1e" << 1.0;
    QTest::newRow("two numbers") << "35" << 35.0;
    QTest::newRow("blank inside") << "3 5" << 3.0;
}

void tst_Einstellungen::numericValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(settings::numericValue(text), value);
}

void tst_Einstellungen::emptyProfileAsksForTheDirectory()
{
    TestGame game;
    game.mkdir("start");
    QVERIFY(QDir::setCurrent(game.path("start"))); // where the program was started from
    RecordingTarget target;
    settings::LadeEinstellungen(target);
    QCOMPARE(target.dialogs, 1);
    QCOMPARE(target.directories, QStringList{QString()});
    QCOMPARE(target.names, QStringList{QString()});
    QCOMPARE(target.states, QList<int>{0});
    QCOMPARE(target.counts, QStringList{"2"});
    // With no game directory a name typed into the window goes nowhere: no
    // Duke3d.cfg appears where the program was started, nor anywhere else.
    QCOMPARE(settings::writePlayerName(target.dukeVerz, QStringLiteral("Anna")),
             settings::WriteReport());
    const auto filesIn = [&game](const char* dir) {
        return QDir(game.path(QLatin1String(dir)))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    QCOMPARE(filesIn("start"), QStringList());
    QCOMPARE(filesIn("game"), QStringList());
}

// The directory confirmed in the dialog is the one the later steps read from.
void tst_Einstellungen::chosenDirectoryIsUsedAtOnce()
{
    TestGame game;
    game.write("game/Duke3d.cfg", "[Comm Setup]\r\nPlayerName=\"Anna\"\r\n");
    RecordingTarget target;
    target.dialogChoice = game.dukeVerz();
    settings::LadeEinstellungen(target);
    QCOMPARE(target.dialogs, 1);
    QCOMPARE(target.dukeVerz, game.dukeVerz());
    QCOMPARE(target.directories, QStringList{game.dukeVerz()});
    QCOMPARE(target.names, QStringList{"Anna"});
}

void tst_Einstellungen::onlyAnAbsoluteDirectoryCounts_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("dialogs");
#ifdef _WIN32
    // Absolute there: from a drive's root or a share's.
    QTest::newRow("drive root") << QByteArray("C:\\") << 0;
    QTest::newRow("drive root, slash") << QByteArray("C:/") << 0;
    QTest::newRow("three characters") << QByteArray("C:\\x") << 0;
    QTest::newRow("share") << QByteArray("\\\\server\\share\\") << 0;
    QTest::newRow("drive's current directory") << QByteArray("C:") << 1;
    QTest::newRow("relative to a drive") << QByteArray("C:x\\") << 1;
    QTest::newRow("current drive's root") << QByteArray("\\x\\") << 1;
    QTest::newRow("no share") << QByteArray("\\\\server") << 1;
#else
    QTest::newRow("root with its second separator") << QByteArray("//") << 0;
    QTest::newRow("root") << QByteArray("/") << 0;
    QTest::newRow("two characters") << QByteArray("/x") << 0;
    QTest::newRow("three characters") << QByteArray("/x/") << 0;
#endif
    QTest::newRow("relative") << QByteArray("game/") << 1;
    QTest::newRow("relative, one character") << QByteArray("x") << 1;
    QTest::newRow("blank") << QByteArray(" ") << 1;
}

void tst_Einstellungen::onlyAnAbsoluteDirectoryCounts()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, dialogs);
    TestGame game;
    game.setProfile("[Marvolt]\nDukeDir=" + stored + "\n");
    RecordingTarget target;
    settings::LadeEinstellungen(target);
    QCOMPARE(target.dialogs, dialogs);
    if (dialogs == 0)
        QCOMPARE(target.dukeVerz, QString::fromLatin1(stored));
}

void tst_Einstellungen::longDirectoryIsReadWhole()
{
    TestGame game;
    const QString deep =
        game.gameDir() + QLatin1Char('/') + QString(300, QLatin1Char('d')) + QLatin1Char('/');
    game.setProfile("[Marvolt]\r\nDukeDir=" + deep.toUtf8() + "\r\n");
    RecordingTarget target;
    settings::LadeEinstellungen(target);
    QCOMPARE(target.dialogs, 0);
    QCOMPARE(target.dukeVerz, deep);
    QCOMPARE(target.directories, QStringList{deep});
}

void tst_Einstellungen::netzwerkIsRoundedHalfToEven_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QList<int>>("states");
    QTest::newRow("on") << QByteArray("1") << QList<int>{1};
    QTest::newRow("grayed") << QByteArray("2") << QList<int>{2};
    QTest::newRow("half rounds to even (2)") << QByteArray("1.5") << QList<int>{2};
    QTest::newRow("half rounds to even (0)") << QByteArray("0.5") << QList<int>{0};
    QTest::newRow("letters are 0") << QByteArray("x") << QList<int>{0};
    QTest::newRow("no state: keeps the box") << QByteArray("3") << QList<int>{};
    QTest::newRow("negative: keeps the box") << QByteArray("-1") << QList<int>{};
}

void tst_Einstellungen::netzwerkIsRoundedHalfToEven()
{
    QFETCH(QByteArray, stored);
    QFETCH(QList<int>, states);
    TestGame game;
    game.setProfile("[Marvolt]\nDukeDir=" + game.dukeVerz().toUtf8() + "\nNetzwerk=" + stored +
                    "\n");
    RecordingTarget target;
    settings::LadeEinstellungen(target);
    QCOMPARE(target.states, states);
}

void tst_Einstellungen::countIsWrittenInShortestForm_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("seven") << QByteArray("7") << "7";
    QTest::newRow("twelve") << QByteArray("12") << "12";
    QTest::newRow("fraction") << QByteArray("2.5") << "2.5";
    QTest::newRow("trailing junk") << QByteArray("7x") << "7";
    QTest::newRow("letters") << QByteArray("x") << "0";
    QTest::newRow("leading zero") << QByteArray("05") << "5";
}

void tst_Einstellungen::countIsWrittenInShortestForm()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    TestGame game;
    game.setProfile("[Marvolt]\nDukeDir=" + game.dukeVerz().toUtf8() + "\nAnzahlSpieler=" + stored +
                    "\n");
    RecordingTarget target;
    settings::LadeEinstellungen(target);
    QCOMPARE(target.counts, QStringList{text});
}

void tst_Einstellungen::playerNameFromGameConfig_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("name");
    QTest::newRow("quoted") << "Duke3d.cfg" << QByteArray("PlayerName = \"Anna\"") << "Anna";
    QTest::newRow("DOS capitals") << "DUKE3D.CFG" << QByteArray("PlayerName=\"Anna\"") << "Anna";
    QTest::newRow("cut to ten") << "Duke3d.cfg"
                                << QByteArray("PlayerName=\"Maximilian Mustermann\"")
                                << "Maximilian";
    QTest::newRow("missing key") << "Duke3d.cfg" << QByteArray("Other=1") << "";
    QTest::newRow("Windows-1252") << "Duke3d.cfg" << QByteArray("PlayerName=\"J\xF6rg\"") << "Jörg";
}

void tst_Einstellungen::playerNameFromGameConfig()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, line);
    QFETCH(QString, name);
    TestGame game;
    game.setProfile("[Marvolt]\nDukeDir=" + game.dukeVerz().toUtf8() + "\n");
    game.write("game/" + fileName, "[Setup]\r\nSize=1\r\n[Comm Setup]\r\n" + line + "\r\n");
    RecordingTarget target;
    settings::LadeEinstellungen(target);
    QCOMPARE(target.names, QStringList{name});
}

QTEST_GUILESS_MAIN(tst_Einstellungen)
#include "tst_einstellungen.moc"
