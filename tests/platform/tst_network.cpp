// What the network game's dialog learns about this computer: the addresses
// to read out to the other players, and whether a port to host on is free.
#include "common/udpport.h"
#include "platform/network.h"

#include <QProcess>
#include <QTest>

class TestNetwork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ownAddresses();
    void udpPort();
};

// The same IPv4 addresses the system's own tool lists (hostname -I: every
// address but loopback's), each once.
void TestNetwork::ownAddresses()
{
    QProcess hostname;
    hostname.start(QStringLiteral("hostname"), {QStringLiteral("-I")});
    if (!hostname.waitForFinished() || hostname.exitCode() != 0)
        QSKIP("hostname -I does not answer here");
    QStringList expected;
    for (const QByteArray& word : hostname.readAllStandardOutput().simplified().split(' '))
        if (!word.contains(':') && !word.isEmpty() && !expected.contains(QString::fromLatin1(word)))
            expected.append(QString::fromLatin1(word));

    QStringList own = platform::ownIPv4Addresses();
    for (const QString& address : std::as_const(own))
        QVERIFY2(!address.startsWith(QStringLiteral("127.")), qPrintable(address));
    own.sort();
    expected.sort();
    QCOMPARE(own, expected);
}

void TestNetwork::udpPort()
{
    const HeldUdpPort held;
    QCOMPARE(platform::probeUdpPort(held.port()), platform::UdpPort::InUse);
    // Held on one address only, it is not free for a server on all of them.
    const HeldUdpPort loopback(0, true);
    QCOMPARE(platform::probeUdpPort(loopback.port()), platform::UdpPort::InUse);

    const int port = freeUdpPort();
    QCOMPARE(platform::probeUdpPort(port), platform::UdpPort::Free);
    QCOMPARE(platform::probeUdpPort(port), platform::UdpPort::Free); // looking leaves it free
    QCOMPARE(platform::probeUdpPort(0), platform::UdpPort::Refused);
    QCOMPARE(platform::probeUdpPort(65536), platform::UdpPort::Refused);
}

QTEST_MAIN(TestNetwork)
#include "tst_network.moc"
