// The network game's choice: which typed addresses and ports go on to DOSBox
// and in what form, what the player is told about the others, and where the
// tunnel's command stands in DOSBox's lines.
#include "common/udpport.h"
#include "launch/dosboxstart.h"
#include "launch/netzwerkspiel.h"
#include "launch/texts.h"

#include <QTest>

using Feld = launch::NetzEingabe::Feld;
Q_DECLARE_METATYPE(Feld)

class TestNetzwerkSpiel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void check_data();
    void check();
    void tunnelBeforeLauncher();
    void serverPort();
};

void TestNetzwerkSpiel::check_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("command"); // what DOSBox runs; empty when refused
    QTest::addColumn<Feld>("feld");
    QTest::addColumn<QString>("fehler");

    const QString connect = QStringLiteral("Z:\\IPXNET.COM connect ");
    const QString bad = launch::text::AdresseUngueltig;
    const QString badPort = launch::text::PortUngueltig.arg(1024);
    const QString label63(63, u'a');
    const QString longest = label63 + u'.' + label63 + u'.' + label63 + u'.' + QString(61, u'b');

    QTest::newRow("host, stored default")
        << true << QString() << QStringLiteral("21300")
        << QStringLiteral("Z:\\IPXNET.COM startserver 21300") << Feld::Keins << QString();
    QTest::newRow("host: the address is not used, whatever it holds")
        << true << QStringLiteral("x\" & echo y") << QStringLiteral("1024")
        << QStringLiteral("Z:\\IPXNET.COM startserver 1024") << Feld::Keins << QString();
    QTest::newRow("join by name") << false << QStringLiteral("spiel.example.de")
                                  << QStringLiteral("21300")
                                  << connect + QStringLiteral("spiel.example.de 21300")
                                  << Feld::Keins << QString();
    QTest::newRow("join by IPv4, blanks around")
        << false << QStringLiteral("  192.168.0.10 ") << QStringLiteral("65535")
        << connect + QStringLiteral("192.168.0.10 65535") << Feld::Keins << QString();
    QTest::newRow("IPv4 with leading zeros goes on as decimal")
        << false << QStringLiteral("192.168.001.010") << QStringLiteral("021300")
        << connect + QStringLiteral("192.168.1.10 21300") << Feld::Keins << QString();
    QTest::newRow("name of 253 characters, labels of 63")
        << false << longest << QStringLiteral("21300")
        << connect + longest + QStringLiteral(" 21300") << Feld::Keins << QString();
    QTest::newRow("single label, digits first, hyphen inside")
        << false << QStringLiteral("3d-server") << QStringLiteral("21300")
        << connect + QStringLiteral("3d-server 21300") << Feld::Keins << QString();

    QTest::newRow("no address") << false << QStringLiteral("   ") << QStringLiteral("21300")
                                << QString() << Feld::Adresse << launch::text::AdresseFehlt;
    QTest::newRow("254 characters")
        << false << longest + u'b' << QStringLiteral("21300") << QString() << Feld::Adresse
        << launch::text::AdresseZuLang.arg(253);
    for (const char* typed : {"host;echo x", "a b", "x\"&mount", "-host", "host-", "a..b", "host.",
                              ".host", "h\xc3\xb6st", "host:21300", "256.1.1.1", "1.2.3",
                              "1.2.3.4.5", "127.1", "1234.0.0.1", "host.123", "0x7f.1"}) {
        const QString address = QString::fromUtf8(typed);
        QTest::addRow("refused: %s", typed) << false << address << QStringLiteral("21300")
                                            << QString() << Feld::Adresse << bad.arg(address);
    }
    // A control character anywhere would split or end DOSBox's command line;
    // "$" alone let a line break before a label's end through.
    for (const char* typed : {"server\n.example.org", "server\r\n.example.org", "host\n",
                              "\nhost", "ho\tst", "host\x01", "ho\x7fst", "ho\xc2\x85st",
                              "10.0.0.1\n", "10.0.\n0.1"}) {
        const QString address = QString::fromUtf8(typed);
        QTest::addRow("refused, control character: %s", qPrintable(address.toUtf8().toPercentEncoding()))
            << false << address << QStringLiteral("21300") << QString() << Feld::Adresse
            << bad.arg(address.trimmed());
    }
    QTest::newRow("label of 64") << false << label63 + QStringLiteral("a.de")
                                 << QStringLiteral("21300") << QString() << Feld::Adresse
                                 << bad.arg(label63 + QStringLiteral("a.de"));

    for (const char* port : {"1023", "65536", "0", "", "213", "21 300", "2130a", "+2000", "-1",
                             "99999999999", "\xd9\xa1\xd9\xa0\xd9\xa2\xd9\xa4"}) {
        QTest::addRow("port refused: %s", port)
            << true << QString() << QString::fromUtf8(port) << QString() << Feld::Port << badPort;
    }
    QTest::newRow("join: the address is named before the port")
        << false << QStringLiteral("a b") << QStringLiteral("80") << QString() << Feld::Adresse
        << bad.arg(QStringLiteral("a b"));
}

void TestNetzwerkSpiel::check()
{
    QFETCH(bool, server);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, command);
    QFETCH(Feld, feld);
    QFETCH(QString, fehler);

    const launch::NetzEingabe checked = launch::pruefeNetzSpiel(server, address, port);
    QCOMPARE(checked.feld, feld);
    QCOMPARE(checked.fehler, fehler);
    QCOMPARE(checked.spiel.has_value(), !command.isEmpty());
    if (checked.spiel)
        QCOMPARE(launch::ipxnetCommand(*checked.spiel), command);
}

// The tunnel is up before the launcher runs, and after the drives are
// mounted (a program of the same name on C: is not the one run).
void TestNetzwerkSpiel::tunnelBeforeLauncher()
{
    launch::DosBoxCall call;
    call.folder = QStringLiteral("/run/marvolt/start-1");
    call.program = QStringLiteral("COMMIT.EXE");
    call.mapName = QStringLiteral("E1L1.MAP");
    call.network = true;
    call.ipxnet = QStringLiteral("Z:\\IPXNET.COM startserver 21300");
    const QStringList args = launch::dosboxArguments(call);
    const qsizetype tunnel = args.indexOf(call.ipxnet);
    QVERIFY(tunnel > 0);
    QCOMPARE(args.at(tunnel - 1), QStringLiteral("-c"));
    QCOMPARE(args.at(tunnel - 2), QStringLiteral("c:"));
    QCOMPARE(args.at(tunnel + 2), QStringLiteral("COMMIT.EXE -map D:\\E1L1.MAP"));

    call.ipxnet.clear();
    QVERIFY(!launch::dosboxArguments(call).join(u' ').contains(QStringLiteral("IPXNET")));
}

void TestNetzwerkSpiel::serverPort()
{
    const HeldUdpPort held;
    const QString port = QString::number(held.port());
    const auto host = launch::pruefeNetzSpiel(true, {}, port).spiel;
    const auto join = launch::pruefeNetzSpiel(false, QStringLiteral("127.0.0.1"), port).spiel;
    QVERIFY(host && join);
    QCOMPARE(launch::serverPortFehler(*host), launch::text::PortBelegt.arg(held.port()));
    QCOMPARE(launch::serverPortFehler(*join), std::nullopt); // joining opens no port of its own

    const auto free = launch::pruefeNetzSpiel(true, {}, QString::number(freeUdpPort())).spiel;
    QVERIFY(free);
    QCOMPARE(launch::serverPortFehler(*free), std::nullopt);
}

QTEST_MAIN(TestNetzwerkSpiel)
#include "tst_netzwerkspiel.moc"
