#include "platform/network.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <memory>
#include <vector>

namespace platform {
namespace {

// Winsock started for as long as one of these lives.
class WinsockUse {
public:
    WinsockUse()
    {
        WSADATA data{};
        m_ok = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockUse()
    {
        if (m_ok)
            ::WSACleanup();
    }
    WinsockUse(const WinsockUse&) = delete;
    WinsockUse& operator=(const WinsockUse&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

struct SocketCloser {
    SOCKET s;
    ~SocketCloser()
    {
        if (s != INVALID_SOCKET)
            ::closesocket(s);
    }
};

} // namespace

QStringList ownIPv4Addresses()
{
    // The list's size is not known beforehand: asked again with the size the
    // system names, a few times at most (adapters may come meanwhile).
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = ::GetAdaptersAddresses(
            AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return {};

    QStringList addresses;
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp ||
            adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS* u = adapter->FirstUnicastAddress; u; u = u->Next) {
            const sockaddr* sa = u->Address.lpSockaddr;
            if (!sa || sa->sa_family != AF_INET)
                continue;
            const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
            const unsigned long host = ntohl(in->sin_addr.s_addr);
            if ((host >> 24) == 127)
                continue; // a loopback address on another adapter
            const QString address = QStringLiteral("%1.%2.%3.%4")
                                        .arg((host >> 24) & 0xff)
                                        .arg((host >> 16) & 0xff)
                                        .arg((host >> 8) & 0xff)
                                        .arg(host & 0xff);
            if (!addresses.contains(address))
                addresses.append(address);
        }
    }
    return addresses;
}

UdpPort probeUdpPort(int port)
{
    if (port < 1 || port > 65535)
        return UdpPort::Refused;
    const WinsockUse winsock;
    if (!winsock.ok())
        return UdpPort::Refused;
    const SocketCloser socket{::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)};
    if (socket.s == INVALID_SOCKET)
        return UdpPort::Refused;
    // Exclusive, so that a holder of the port on any address makes this fail
    // (Windows would otherwise let a second bind share it).
    BOOL exclusive = TRUE;
    ::setsockopt(socket.s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<u_short>(port));
    if (::bind(socket.s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return UdpPort::Free;
    const int why = ::WSAGetLastError();
    return why == WSAEADDRINUSE ? UdpPort::InUse : UdpPort::Refused;
}

} // namespace platform
