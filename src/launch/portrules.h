#pragma once

#include "launch/engines.h"
#include "launch/netzwerkspiel.h"

#include <QString>
#include <QStringList>

#include <optional>

// Each source port's own rules, in one place: whether it opens a zip
// itself, whether and how it plays a network game, and in which order the
// automatic choice takes it for one. How a port is started alone, and the
// map handed over: portstart.h.
//
// A network game, as each port's own help, release notes and command-line
// code have it:
//
//   netduke32   -name NAME ... -net /n0:N /pPORT         (hosting, N players)
//               -name NAME ... -net /n0 HOST:PORT        (joining)
//   jfduke3d    -name NAME ... -net -nm:N -pPORT
//               -name NAME ... -net -nm HOST:PORT
//   eduke32     -server -port PORT -name NAME ...
//               -connect HOST:PORT -name NAME ...
//   raze        none: its gamecontrol.cpp says "For now there is no netgame
//               support." for Duke, and Marvolt refuses.
//
// NetDuke32 and JFDuke3D hand every word after -net to the Build engine's
// network layer (jfbuild's mmulti.c, initmultiplayersparms): "/n0:N" (also
// "-n0:N") is a master/slave game of N players with this computer the
// master, an attached "/pPORT" or "-pPORT" the UDP port, and every other
// word an address "HOST[:PORT]" of the master. So the network's words come
// last: a map's name after them would be read as an address. The default
// port is mmulti.c's NETPORT, 0x5bd9 = 23513, as JFDuke3D's
// releasenotes.html ("Overrides the default port (23513)") says. JFDuke3D
// gets the master's switch of its newer network layer, "-nm[:N]"; the older
// mmulti.c revisions read here know only "/n0[:N]".
// EDuke32 reads -server, -port P (its own word) and -connect HOST (its
// cmdline.cpp; ENet over UDP, the same default port), and -name NAME, each
// anywhere on the line; an old -net makes it quit. NetDuke32, its fork that
// keeps the old network game, takes -name as it does, and a NetDuke32 guide's
// starter puts "-net /n0:N" after every other word of the line.
namespace launch {

struct PortRules {
    // Opens a zip itself and looks the map up in it (archivestart.h).
    bool readsZip = false;
    // The UDP port its network game uses unless told otherwise; none where
    // Marvolt starts no network game with it.
    std::optional<int> netPort;
    // For the automatic choice of a network start: lower comes first.
    int networkRank = 99;
};

inline constexpr int PortNetDefault = 23513;
inline constexpr int MaxPortPlayers = 16; // mmulti.c's MAXPLAYERS, and two digits in /n0:N

const PortRules& portRules(EngineKind kind);
bool playsNetwork(const Engine& engine);

// What the port gets for a network game on top of its line alone: `head`
// goes before that line, `tail` after it (where the port wants its network
// words last). `spiel` none: hosting on the port's own default.
struct NetworkWords {
    QStringList head;
    QStringList tail;
};
NetworkWords networkWords(EngineKind kind, int players, const QString& playerName,
                          const std::optional<NetzSpiel>& spiel);

// The player count as the frame's box holds it, when a port takes it: 2 up
// to MaxPortPlayers, digits only.
std::optional<int> portPlayers(const QString& anzahlText);

} // namespace launch
