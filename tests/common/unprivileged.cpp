#include "unprivileged.h"

#include <QTest>

#ifdef _WIN32

// Windows has no root that reads past the file system's refusals in the same
// way: the body runs here as the user running the tests.
bool asUnprivilegedUser(const std::function<void()>& body)
{
    body();
    return !QTest::currentTestFailed();
}

#else

#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

bool asUnprivilegedUser(const std::function<void()>& body)
{
    if (::geteuid() != 0) {
        body();
        return !QTest::currentTestFailed();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 ||
            ::geteuid() == 0) {
            std::fprintf(stderr, "could not drop to an unprivileged user\n");
            ::_exit(2);
        }
        if (::chdir("/") != 0) // the build folder may be closed to that user
            ::_exit(2);
        body();
        const bool failed = QTest::currentTestFailed();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(failed ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#endif
