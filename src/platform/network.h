#pragma once

#include <QStringList>

// What a network game needs to know about this computer, asked of the system
// itself (getifaddrs, a UDP socket) rather than of a network library, so that
// every build has it.
namespace platform {

// This computer's IPv4 addresses that other computers can reach: those of the
// interfaces that are up, loopback left out, each once, in the order the
// system lists them.
QStringList ownIPv4Addresses();

// Whether a UDP port can be opened on every address of this computer right
// now. The socket is closed again at once: the port is only looked at.
enum class UdpPort {
    Free,
    InUse,   // another program holds it
    Refused, // the system does not let us open it (a privileged port, a rule)
};
UdpPort probeUdpPort(int port);

} // namespace platform
