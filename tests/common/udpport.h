#pragma once

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A UDP port on every address of this computer (or on loopback's only),
// held by the test until it goes out of scope; the system picks a free one
// unless a port is given.
class HeldUdpPort {
public:
    explicit HeldUdpPort(int port = 0, bool loopbackOnly = false)
        : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
        address.sin_port = htons(quint16(port));
        socklen_t size = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            qFatal("cannot hold a UDP port");
        m_port = ntohs(address.sin_port);
    }
    ~HeldUdpPort() { ::close(m_fd); }
    HeldUdpPort(const HeldUdpPort&) = delete;
    HeldUdpPort& operator=(const HeldUdpPort&) = delete;

    int port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

// A port nobody holds right now (the system's pick, let go at once).
inline int freeUdpPort()
{
    return HeldUdpPort().port();
}
