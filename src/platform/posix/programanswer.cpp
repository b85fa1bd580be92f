/*
 * Runs a found program and collects what it writes to output and error, within a time and a size
 * limit; a second entry point derives a stamp that identifies the program's file. programAnswer
 * prepares an AnswerPlan, forks, and reads the pipe while execAnswering turns the child into the
 * program. It waits first for the end of the stream, then for the end of the child. The child
 * leads its own process group, which endAndReap kills as a whole.
 */
#include "platform/programanswer.h"

#include "platform/paths.h"
#include "platform/posix/heldfile.h"
#include "platform/posix/posixio.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// Everything the child needs, made before the fork: after it only
// async-signal-safe calls.
struct AnswerPlan {
    // program and argv point into buffers of programAnswer; the child uses its own copy of them
    // after the fork.
    const char* program;
    char* const* argv;
    int devNull;
    int output;    // the pipe's write end
    int programFd; // the held file, run by its descriptor; -1: by its path
    bool programIsScript;
    bool checkPath;
    dev_t dev;
    ino_t ino;
};

[[noreturn]] void execAnswering(const AnswerPlan& plan)
{
    // A process group of its own, so that whatever it starts is ended with it.
    ::setpgid(0, 0);
    // The child was forked with all signals blocked, and a mask outlives an exec: without the
    // reset the program would start with it.
    resetSignalsForExec();
    if (::chdir("/") != 0)
        ::_exit(127);
    ::dup2(plan.devNull, 0);
    ::dup2(plan.output, 1);
    ::dup2(plan.output, 2);
    // A script run by descriptor is opened again by its interpreter, so that descriptor has to
    // survive the exec; a binary's need not.
    const int keep = plan.programFd > 2 && plan.programIsScript ? plan.programFd : -1;
    if (keep > 2) {
        // With keep at 3 there is nothing between, and close_range refuses a range of 3 to 2.
        if (keep > 3)
            ::close_range(3, unsigned(keep) - 1, 0);
        ::close_range(unsigned(keep) + 1, ~0U, 0);
        ::fcntl(keep, F_SETFD, 0);
    } else if (plan.programFd > 2) {
        // Close-on-exec: it stays open until the exec itself.
        for (unsigned fd = 3; fd < unsigned(plan.programFd); ++fd)
            ::close(int(fd));
        ::close_range(unsigned(plan.programFd) + 1, ~0U, 0);
    } else {
        ::close_range(3, ~0U, 0);
    }
    struct stat st {};
    if (plan.checkPath && ::stat(plan.program, &st) == 0 && st.st_dev == plan.dev &&
        st.st_ino == plan.ino)
        ::execve(plan.program, plan.argv, environ);
    else if (plan.programFd > 2)
        ::fexecve(plan.programFd, plan.argv, environ);
    else
        ::execve(plan.program, plan.argv, environ);
    ::_exit(127);
}

// Ends the child and all it started, and reaps it.
void endAndReap(pid_t child)
{
    ::kill(-child, SIGKILL);
    ::kill(child, SIGKILL);
    // Both kills come before the wait: until the child is reaped, its number cannot pass to
    // another process.
    int status = 0;
    (void)retryOnInterrupt([&] { return ::waitpid(child, &status, 0); });
}

} // namespace

std::optional<QByteArray> programStamp(const ProgramLookup& program)
{
    struct stat st {};
    // The held descriptor is asked first, so a file renamed onto the path since the lookup does
    // not change the stamp.
    const bool read = program.held && program.held->fd.valid()
                          ? ::fstat(program.held->fd.get(), &st) == 0
                          : ::stat(encodeName(program.path).constData(), &st) == 0;
    if (!read || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Device, inode, size and both times, each followed by a colon: device 8, inode 42, size 100
    // begins "8:42:100:". The change time also shows a rewrite after which the modification time
    // was set back.
    QByteArray stamp;
    for (const long long part :
         {static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
          static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
          static_cast<long long>(st.st_mtim.tv_nsec), static_cast<long long>(st.st_ctim.tv_sec),
          static_cast<long long>(st.st_ctim.tv_nsec)})
        stamp += QByteArray::number(part) + ':';
    return stamp;
}

// Nothing written gives an empty answer, not nullopt. The exit status is not looked at.
std::optional<QByteArray> programAnswer(const ProgramLookup& program, const QStringList& arguments,
                                        int timeoutMs, qint64 maxBytes)
{
    if (program.error || program.path.isEmpty())
        return std::nullopt;
    const QByteArray path = encodeName(program.path);
    std::vector<QByteArray> argBytes{path};
    for (const QString& argument : arguments)
        argBytes.push_back(encodeName(argument));
    std::vector<char*> argv;
    // These pointers lead into argBytes, which must stay unchanged until the fork.
    for (QByteArray& bytes : argBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    UnixFd devNull = openFile("/dev/null", O_RDONLY);
    if (!devNull.valid() || !liftAboveStandard(devNull))
        return std::nullopt;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    UnixFd readEnd(fds[0]);
    UnixFd writeEnd(fds[1]);
    // An end that sat at 1 would be duplicated onto itself, keep its close-on-exec flag and be
    // gone after the exec.
    if (!liftAboveStandard(writeEnd))
        return std::nullopt;
    const AnswerPlan plan{path.constData(),
                          argv.data(),
                          devNull.get(),
                          writeEnd.get(),
                          program.held ? program.held->fd.get() : -1,
                          program.held && program.held->script,
                          program.held && program.held->byPath,
                          program.held ? program.held->dev : dev_t(0),
                          program.held ? program.held->ino : ino_t(0)};

    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t child = ::fork();
    if (child == 0)
        execAnswering(plan);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (child < 0)
        return std::nullopt;
    ::setpgid(child, child); // either side may come first
    // While we held a write end ourselves, the read below would never see the end of the stream.
    writeEnd.reset();

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto msLeft = [&deadline] {
        // Never negative, as poll would then wait without limit. Part milliseconds are cut off:
        // 0.9 ms left counts as 0.
        return int(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                   .count()));
    };
    QByteArray answer;
    char buffer[4096];
    for (;;) {
        const int left = msLeft();
        if (left == 0) {
            endAndReap(child);
            return std::nullopt;
        }
        pollfd in{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&in, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue; // the deadline is checked above
        const ssize_t got = readSome(readEnd.get(), buffer, sizeof buffer);
        if (got < 0) {
            endAndReap(child);
            return std::nullopt;
        }
        if (got == 0)
            break; // everything it wrote (and anything it started has closed its copy)
        answer.append(buffer, got);
        // Exactly maxBytes is still accepted: with a limit of 4096, 4096 bytes pass and 4097 end
        // the child.
        if (answer.size() > maxBytes) {
            endAndReap(child);
            return std::nullopt;
        }
    }
    // The stream has ended; the program itself has the rest of the time to.
    // Seen ended but not yet reaped, its group is still its own to end.
    for (;;) {
        // Zeroed because WNOHANG also returns 0 when nothing has ended; si_pid then stays 0 and
        // does not match the child.
        siginfo_t info{};
        const int seen = retryOnInterrupt(
            [&] { return ::waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT); });
        if (seen < 0)
            return std::nullopt;
        if (info.si_pid == child) {
            endAndReap(child); // and anything it left behind in its group
            return answer;
        }
        // A program that closes its output but runs past the deadline loses its answer, even a
        // complete one.
        if (msLeft() == 0) {
            endAndReap(child);
            return std::nullopt;
        }
        ::usleep(5000);
    }
}

std::optional<ProgramVersionInfo> programVersionInfo(const QString&)
{
    // No version information is read here, whatever the path.
    return std::nullopt;
}

} // namespace platform
