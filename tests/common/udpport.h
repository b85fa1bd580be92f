#pragma once

#include <QtGlobal>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

// A UDP port on every address of this computer (or on loopback's only),
// held by the test until it goes out of scope; the system picks a free one
// unless a port is given.
class HeldUdpPort {
public:
    explicit HeldUdpPort(int port = 0, bool loopbackOnly = false)
    {
#ifdef _WIN32
        static const bool started = [] {
            WSADATA data;
            return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
        }();
        if (!started)
            qFatal("cannot start Windows sockets");
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        using socklen_t = int;
#else
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
#endif
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
        address.sin_port = htons(quint16(port));
        socklen_t size = sizeof address;
        if (!valid() || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            qFatal("cannot hold a UDP port");
        m_port = ntohs(address.sin_port);
    }
    ~HeldUdpPort()
    {
#ifdef _WIN32
        ::closesocket(m_fd);
#else
        ::close(m_fd);
#endif
    }
    HeldUdpPort(const HeldUdpPort&) = delete;
    HeldUdpPort& operator=(const HeldUdpPort&) = delete;

    int port() const { return m_port; }

private:
    bool valid() const
    {
#ifdef _WIN32
        return m_fd != INVALID_SOCKET;
#else
        return m_fd >= 0;
#endif
    }

private:
#ifdef _WIN32
    SOCKET m_fd = INVALID_SOCKET;
#else
    int m_fd = -1;
#endif
    int m_port = 0;
};

// A port nobody holds right now (the system's pick, let go at once).
inline int freeUdpPort()
{
    return HeldUdpPort().port();
}
