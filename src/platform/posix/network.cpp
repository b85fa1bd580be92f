#include "platform/network.h"

#include "platform/posix/posixio.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

QStringList ownIPv4Addresses()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(list, &::freeifaddrs);

    QStringList addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127)
            continue; // a loopback address on another interface
        char text[INET_ADDRSTRLEN] = {};
        if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            continue;
        const QString address = QString::fromLatin1(text);
        if (!addresses.contains(address))
            addresses.append(address);
    }
    return addresses;
}

UdpPort probeUdpPort(int port)
{
    if (port < 1 || port > 65535)
        return UdpPort::Refused;
    const UnixFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        return UdpPort::Refused;
    // Bound as DOSBox's server binds it: every address, no sharing, so that
    // any holder of the port, on any address, makes this fail.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return UdpPort::Free;
    return errno == EADDRINUSE ? UdpPort::InUse : UdpPort::Refused;
}

} // namespace platform
