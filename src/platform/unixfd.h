#pragma once

#include <unistd.h>

namespace platform {

// One POSIX file descriptor, closed when it goes out of scope.
class UnixFd {
public:
    explicit UnixFd(int fd = -1) : m_fd(fd) {}
    ~UnixFd() { reset(); }
    UnixFd(const UnixFd&) = delete;
    UnixFd& operator=(const UnixFd&) = delete;

    bool valid() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now and tells whether the close went well: a delayed write error shows here.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

} // namespace platform
