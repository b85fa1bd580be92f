#include "launch/portrules.h"

namespace launch {

const PortRules& portRules(EngineKind kind)
{
    static const PortRules eduke32{true, PortNetDefault, 2};
    static const PortRules netduke32{true, PortNetDefault, 0};
    static const PortRules jfduke3d{false, PortNetDefault, 1};
    static const PortRules raze{true, std::nullopt, 99};
    static const PortRules none{};
    switch (kind) {
    case EngineKind::EDuke32:
        return eduke32;
    case EngineKind::NetDuke32:
        return netduke32;
    case EngineKind::JFDuke3D:
        return jfduke3d;
    case EngineKind::Raze:
        return raze;
    case EngineKind::Own:
    case EngineKind::DosBox:
        break;
    }
    return none;
}

bool playsNetwork(const Engine& engine)
{
    return portRules(engine.kind).netPort.has_value();
}

NetworkWords networkWords(EngineKind kind, int players, const QString& playerName,
                          const std::optional<NetzSpiel>& spiel)
{
    NetworkWords words;
    const bool hosting = !spiel || spiel->server();
    const int port = spiel ? spiel->port() : PortNetDefault;
    const QString address = spiel ? spiel->address() + u':' + QString::number(port) : QString();
    const QString count = QString::number(players);
    if (const QString name = playerName.trimmed(); !name.isEmpty())
        words.head << QStringLiteral("-name") << name;
    switch (kind) {
    case EngineKind::NetDuke32:
        words.tail << QStringLiteral("-net");
        if (hosting)
            words.tail << QStringLiteral("/n0:") + count << QStringLiteral("/p") + QString::number(port);
        else
            words.tail << QStringLiteral("/n0") << address;
        break;
    case EngineKind::JFDuke3D:
        words.tail << QStringLiteral("-net");
        if (hosting)
            words.tail << QStringLiteral("-nm:") + count << QStringLiteral("-p") + QString::number(port);
        else
            words.tail << QStringLiteral("-nm") << address;
        break;
    case EngineKind::EDuke32:
        if (hosting)
            words.head << QStringLiteral("-server") << QStringLiteral("-port") << QString::number(port);
        else
            words.head << QStringLiteral("-connect") << address;
        break;
    default:
        break;
    }
    return words;
}

std::optional<int> portPlayers(const QString& anzahlText)
{
    const QString text = anzahlText.trimmed();
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int players = text.toInt();
    if (players < 2 || players > MaxPortPlayers)
        return std::nullopt;
    return players;
}

} // namespace launch
