#include "platform/process.h"

#include "platform/paths.h"
#include "platform/posix/heldfile.h"
#include "platform/posix/posixio.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Starting a program on POSIX: fork twice and exec, the child's failure
// reported back through a pipe.
namespace platform {

namespace {

using Fd = UnixFd;

// Where the parts of a failed start went wrong, as the child reports it.
enum Stage : int { StageFork = 1, StageChdir, StageExec };
struct ChildReport {
    int stage;
    int error;
};

RunTimeError errorFor(const ChildReport& report)
{
    const int e = report.error;
    switch (report.stage) {
    case StageChdir:
        if (e == ENOENT || e == ENOTDIR)
            return makeError(err::WorkingDirMissing);
        return fromErrno(e, ErrnoContext::Directory);
    case StageExec:
        // The file was just found and executable, so ENOENT here means that
        // its interpreter or loader is missing: a file this system cannot run.
        if (e == ENOEXEC || e == ENOENT || e == ELIBBAD)
            return makeError(err::NotAProgram);
        if (e == EACCES || e == EPERM)
            return makeError(err::NotExecutable);
        return fromErrno(e);
    default:
        return fromErrno(e);
    }
}

// --- between fork and exec: async-signal-safe calls only ---------------------

[[noreturn]] void reportAndExit(int pipeFd, Stage stage, int error)
{
    const ChildReport report{stage, error};
    // A report that cannot be written leaves the pipe closed: the start then
    // counts as made, and there is no one else to tell.
    (void)writeAll(pipeFd, {reinterpret_cast<const char*>(&report), sizeof report});
    ::_exit(127);
}

// Closes the descriptors first..last; without close_range (older kernels)
// one by one up to the highest number a descriptor can have.
void closeRange(unsigned first, unsigned last, int maxFd)
{
    if (first > last)
        return;
    if (::close_range(first, last, 0) == 0)
        return;
    for (unsigned fd = first; fd <= last && fd <= unsigned(maxFd); ++fd)
        ::close(int(fd));
}

// Everything the child needs, prepared before the fork.
struct ExecPlan {
    const char* program;
    char* const* argv;
    const char* workingDir;
    int devNull;
    int reportFd;
    int inheritFd; // -1: none
    int programFd; // the held program, run by its descriptor; -1: by its path
    bool programIsScript;
    bool checkPath; // by its path, once that is seen to lead to the held file
    dev_t dev;
    ino_t ino;
    int maxFd;
};

[[noreturn]] void execGrandchild(const ExecPlan& plan)
{
    // Back to default signal handling and an empty mask, as a fresh program expects.
    resetSignalsForExec();

    if (::chdir(plan.workingDir) != 0)
        reportAndExit(plan.reportFd, StageChdir, errno);

    // Standard input from /dev/null; output and error stay ours, or go to
    // /dev/null where we have none, so that no file the program opens takes
    // their place.
    // A close-on-exec descriptor under 1 or 2 is a file of ours that took a
    // free number, not our output: left alone it would close at exec and the
    // program's first open would take the number.
    ::dup2(plan.devNull, 0);
    for (int fd = 1; fd <= 2; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags < 0 || (flags & FD_CLOEXEC) != 0)
            ::dup2(plan.devNull, fd);
    }
    // No descriptor of ours beyond that and the one handed on. The report
    // pipe is close-on-exec and so goes with a successful exec.
    // The held program stays open for the exec (close-on-exec unless a script).
    unsigned keep[3] = {unsigned(plan.reportFd),
                        plan.inheritFd > 2 ? unsigned(plan.inheritFd) : unsigned(plan.reportFd),
                        plan.programFd > 2 ? unsigned(plan.programFd) : unsigned(plan.reportFd)};
    std::sort(keep, keep + 3);
    unsigned next = 3;
    for (const unsigned fd : keep) {
        if (fd >= next)
            closeRange(next, fd - 1, plan.maxFd);
        next = std::max(next, fd + 1);
    }
    closeRange(next, ~0U, plan.maxFd);
    if (plan.inheritFd > 2)
        ::fcntl(plan.inheritFd, F_SETFD, 0);

    // By its path where that still leads to the held file; else (someone
    // who may write the folder renamed another file onto it) the held file.
    struct stat st {};
    if (plan.checkPath && ::stat(plan.program, &st) == 0 && st.st_dev == plan.dev &&
        st.st_ino == plan.ino) {
        ::execve(plan.program, plan.argv, environ);
    } else if (plan.programFd > 2) {
        if (plan.programIsScript)
            ::fcntl(plan.programFd, F_SETFD, 0);
        ::fexecve(plan.programFd, plan.argv, environ);
    } else {
        ::execve(plan.program, plan.argv, environ);
    }
    reportAndExit(plan.reportFd, StageExec, errno);
}

[[noreturn]] void runChild(const ExecPlan& plan)
{
    // A session of its own, away from our terminal; the second fork leaves
    // the program a child of init, so we never have to reap it.
    ::setsid();
    const pid_t pid = ::fork();
    if (pid < 0)
        reportAndExit(plan.reportFd, StageFork, errno);
    if (pid == 0)
        execGrandchild(plan);
    ::_exit(0);
}

} // namespace

std::optional<RunTimeError> startProgramFile(const QString& path, const QStringList& arguments,
                                             const QString& workingDir, int inheritFd)
{
    return startProgramFile(ProgramLookup{path, std::nullopt, nullptr}, arguments, workingDir,
                            inheritFd);
}

std::optional<RunTimeError> startProgramFile(const ProgramLookup& found,
                                             const QStringList& arguments,
                                             const QString& workingDir, int inheritFd)
{
    const QString& path = found.path;
    if (workingDir.isEmpty() || !isDirectory(workingDir))
        return makeError(err::WorkingDirMissing);
    // One of the standard three would become the program's input or output,
    // and what it holds (a lock) would be lost with it: not handed on.
    if (inheritFd >= 0 && inheritFd <= 2)
        return makeError(err::PathFileAccess);
    const QByteArray program = encodeName(path);

    // Everything the child uses is made here, before the fork.
    std::vector<QByteArray> argBytes;
    argBytes.reserve(size_t(arguments.size()) + 1);
    argBytes.push_back(program);
    for (const QString& argument : arguments) {
        argBytes.push_back(encodeName(argument));
        if (argBytes.back().contains('\0'))
            return makeError(err::BadFileName); // could not be passed whole
    }
    std::vector<char*> argv;
    argv.reserve(argBytes.size() + 1);
    for (QByteArray& bytes : argBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    const QByteArray dirBytes = encodeName(workingDir);

    Fd devNull = openFile("/dev/null", O_RDWR);
    if (devNull.get() < 0 || !liftAboveStandard(devNull))
        return fromErrno(errno);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return fromErrno(errno);
    Fd readEnd(pipeFds[0]);
    Fd writeEnd(pipeFds[1]);
    if (!liftAboveStandard(writeEnd))
        return fromErrno(errno);

    const long openMax = ::sysconf(_SC_OPEN_MAX);
    const ExecPlan plan{program.constData(),
                        argv.data(),
                        dirBytes.constData(),
                        devNull.get(),
                        writeEnd.get(),
                        inheritFd,
                        found.held ? found.held->fd.get() : -1,
                        found.held && found.held->script,
                        found.held && found.held->byPath,
                        found.held ? found.held->dev : dev_t(0),
                        found.held ? found.held->ino : ino_t(0),
                        openMax > 0 && openMax < 65536 ? int(openMax) - 1 : 65535};

    // No signal handler of ours may run in the child before it has reset them.
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t child = ::fork();
    if (child == 0)
        runChild(plan);
    const int forkErrno = errno;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (child < 0)
        return fromErrno(forkErrno);

    writeEnd.reset();
    // The middle child ends at once; reaping it leaves no zombie.
    int status = 0;
    // Nothing to learn from its status: the report pipe tells how the start went.
    (void)retryOnInterrupt([&] { return ::waitpid(child, &status, 0); });
    // The pipe closes without a word when exec succeeded.
    ChildReport report{};
    const ssize_t got = readSome(readEnd.get(), reinterpret_cast<char*>(&report), sizeof report);
    if (got == ssize_t(sizeof report))
        return errorFor(report);
    return std::nullopt;
}

std::optional<RunTimeError> startDosBox(const ProgramLookup& program, DosBoxCommandLine,
                                        const QStringList& arguments, const QString& workingDir,
                                        int inheritFd)
{
    // DOSBox gets its arguments as they are, one string each.
    return startProgramFile(program, arguments, workingDir, inheritFd);
}

} // namespace platform
