#include "launch/netzwerkspiel.h"

#include "launch/texts.h"
#include "platform/network.h"

#include <QRegularExpression>
#include <QStringList>

namespace launch {

namespace {

bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Four decimal numbers up to 255, in their plain form; empty for anything else.
QString plainIPv4(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return {};
    QStringList plain;
    for (const QString& part : parts) {
        if (!allDigits(part) || part.size() > 3 || part.toInt() > 255)
            return {};
        plain.append(QString::number(part.toInt()));
    }
    return plain.join(u'.');
}

// A line break or any other control character would end or split DOSBox's
// command line; none belongs in an address, wherever it stands.
bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

bool isHostName(const QString& text)
{
    static const QRegularExpression label(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?")));
    const QStringList labels = text.split(u'.');
    for (const QString& part : labels)
        if (!label.match(part).hasMatch())
            return false;
    return !allDigits(labels.last()); // else it reads as a number, not a name
}

// The port as a number, or 0 when it is not one we accept.
int portNumber(const QString& text)
{
    if (!allDigits(text))
        return 0;
    qsizetype zeros = 0;
    while (zeros < text.size() - 1 && text.at(zeros) == u'0')
        ++zeros;
    if (text.size() - zeros > 5)
        return 0;
    const int port = text.mid(zeros).toInt();
    return port >= LowestPort && port <= 65535 ? port : 0;
}

} // namespace

NetzEingabe pruefeNetzSpiel(bool server, const QString& address, const QString& port)
{
    using Feld = NetzEingabe::Feld;
    QString checked;
    if (!server) {
        const QString typed = address.trimmed();
        if (typed.isEmpty())
            return {std::nullopt, text::AdresseFehlt, Feld::Adresse};
        if (typed.size() > MaxAddressLength)
            return {std::nullopt, text::AdresseZuLang.arg(MaxAddressLength), Feld::Adresse};
        const bool numeric = !typed.contains(QRegularExpression(QStringLiteral("[^0-9.]")));
        if (!hasControlCharacter(address))
            checked = numeric ? plainIPv4(typed) : (isHostName(typed) ? typed : QString());
        if (checked.isEmpty())
            return {std::nullopt, text::AdresseUngueltig.arg(typed), Feld::Adresse};
    }
    const int number = portNumber(port);
    if (number == 0)
        return {std::nullopt, text::PortUngueltig.arg(LowestPort), Feld::Port};
    return {NetzSpiel(server, checked, number), {}, Feld::Keins};
}

NetzEingabe pruefeServerSpiel(const QString& address, const QString& port)
{
    NetzEingabe checked = pruefeNetzSpiel(false, address, port);
    if (checked.spiel)
        checked.spiel->m_ueberServer = true;
    return checked;
}

QString ipxnetCommand(const NetzSpiel& spiel)
{
    const QString ipxnet = QStringLiteral("Z:\\IPXNET.COM ");
    if (spiel.server())
        return ipxnet + QStringLiteral("startserver %1").arg(spiel.port());
    return ipxnet + QStringLiteral("connect %1 %2").arg(spiel.address()).arg(spiel.port());
}

std::optional<QString> serverPortFehler(const NetzSpiel& spiel)
{
    if (!spiel.server())
        return std::nullopt;
    switch (platform::probeUdpPort(spiel.port())) {
    case platform::UdpPort::Free:
        return std::nullopt;
    case platform::UdpPort::InUse:
        return text::PortBelegt.arg(spiel.port());
    case platform::UdpPort::Refused:
        break;
    }
    return text::PortGesperrt.arg(spiel.port());
}

} // namespace launch
