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

namespace platform {

namespace {

using Fd = UnixFd;
using posix::Folder;
using posix::openFolder;
using posix::openTrustedAt;

// What a file found under the program's name is good for.
enum class Candidate {
    None,        // nothing, or no regular file
    RegularFile, // may not be executed
    Foreign,     // executable, but a DOS or Windows program ("MZ")
    Executable,
};

// The entry `name` of the folder as a program (see openTrustedAt).
Candidate inspectAt(const Folder& folder, const QByteArray& name,
                    std::shared_ptr<const HeldFile>& held, std::optional<PassedOver>& passed)
{
    // Readable for the "MZ" check; an execute-only file is held by its place.
    struct stat st {};
    UnixFd fd = openTrustedAt(folder, name, O_RDONLY, passed, st);
    bool readable = fd.valid();
    if (!readable && errno == EACCES)
        fd = openTrustedAt(folder, name, O_PATH, passed, st);
    if (!fd.valid())
        return Candidate::None;
    if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
        return Candidate::RegularFile;
    char head[2] = {};
    if (readable && ::pread(fd.get(), head, sizeof head, 0) == 2 && head[0] == 'M' &&
        head[1] == 'Z')
        return Candidate::Foreign;
    auto hold = std::make_shared<HeldFile>();
    hold->fd = std::move(fd);
    hold->script = head[0] == '#' && head[1] == '!';
    hold->byPath = true;
    hold->dev = st.st_dev;
    hold->ino = st.st_ino;
    if (!liftAboveStandard(hold->fd))
        return Candidate::None;
    held = std::move(hold);
    return Candidate::Executable;
}

// The most telling reason why no program was found: a DOS program says more
// than a file that may not run, which says more than nothing at all.
struct Misses {
    bool nonExecutable = false;
    bool foreign = false;

    // True when `candidate` is the program.
    bool take(Candidate candidate)
    {
        switch (candidate) {
        case Candidate::Executable:
            return true;
        case Candidate::Foreign:
            foreign = true;
            break;
        case Candidate::RegularFile:
            nonExecutable = true;
            break;
        case Candidate::None:
            break;
        }
        return false;
    }
    RunTimeError error() const
    {
        return makeError(foreign         ? err::NotAProgram
                         : nonExecutable ? err::NotExecutable
                                         : err::ProgramNotFound);
    }
};

// The directories of PATH, or the system's default list when PATH is unset.
// Empty and relative entries are left out: they would name the directory we
// happen to be in, which the working-directory step has already covered.
// Each comes as the system's bytes in list form with a separator after it,
// ready for a name, and only once: a directory named again finds nothing the
// first time did not.
std::vector<QByteArray> searchPath()
{
    QByteArray path = qgetenv("PATH");
    if (!qEnvironmentVariableIsSet("PATH")) {
        const size_t size = ::confstr(_CS_PATH, nullptr, 0);
        if (size > 0) {
            path.resize(qsizetype(size));
            ::confstr(_CS_PATH, path.data(), size);
            path.chop(1); // the NUL
        }
    }
    std::vector<QByteArray> dirs;
    for (const QByteArray& dir : path.split(':')) {
        const QString decoded = decodeName(dir);
        if (!isAbsolutePath(decoded))
            continue;
        QByteArray prefix = encodeName(cleanDirPath(decoded));
        if (!prefix.endsWith('/'))
            prefix.append('/');
        if (std::find(dirs.begin(), dirs.end(), prefix) == dirs.end())
            dirs.push_back(std::move(prefix));
    }
    return dirs;
}

// The entry `name` of a folder on PATH as a program. A link there is usual
// (an installed program's name, an alternative): it is followed once, and the
// file it leads to counts by the rule in its own folder, from where it then
// runs; the link counts by the rule for its folder, as nobody else may
// replace it there. `path` is where the program runs from.
Candidate inspectOnPath(const Folder& folder, const QByteArray& name,
                        std::shared_ptr<const HeldFile>& held, QString& path,
                        std::optional<PassedOver>& passed)
{
    struct stat entry {};
    if (::fstatat(folder.fd.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return Candidate::None;
    if (!S_ISLNK(entry.st_mode)) {
        path = joinPath(folder.path, decodeName(name));
        return inspectAt(folder, name, held, passed);
    }
    if (const std::optional<PassedOver> why = posix::folderPassedOver(folder, name)) {
        if (!passed)
            passed = why;
        return Candidate::None;
    }
    const UnixFd target = openFileAt(folder.fd.get(), name.constData(), O_PATH);
    struct stat st {};
    if (!target.valid() || ::fstat(target.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Candidate::None;
    const std::optional<QString> real = posix::pathOf(target);
    if (!real)
        return Candidate::None;
    const PathParts parts = splitPath(*real);
    const Folder realFolder = openFolder(parts.dir);
    if (!realFolder.valid() || !isBareName(parts.name))
        return Candidate::None;
    path = *real;
    return inspectAt(realFolder, encodeName(parts.name), held, passed);
}

// PATH's folders, each opened (and its way judged) when first looked into,
// and then once only for all the names looked for.
class SearchFolders {
public:
    explicit SearchFolders(std::vector<QByteArray> dirs)
        : m_dirs(std::move(dirs)), m_folders(m_dirs.size())
    {}
    // The first folder that holds the program `name`, found as findProgram
    // says; the misses and what was passed over are noted.
    std::optional<ProgramLookup> find(const QString& name, Misses& misses,
                                      std::optional<PassedOver>& passed)
    {
        const QByteArray bytes = encodeName(name);
        for (size_t i = 0; i < m_dirs.size(); ++i) {
            if (!m_folders[i])
                m_folders[i] = openFolder(decodeName(m_dirs[i]));
            const Folder& folder = *m_folders[i];
            if (!folder.valid())
                continue;
            std::shared_ptr<const HeldFile> held;
            QString path;
            if (misses.take(inspectOnPath(folder, bytes, held, path, passed))) {
                ProgramLookup found{std::move(path), std::nullopt, std::move(held)};
                found.script = found.held->script;
                return found;
            }
        }
        return std::nullopt;
    }

private:
    std::vector<QByteArray> m_dirs;
    std::vector<std::optional<Folder>> m_folders;
};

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
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            ::sigaction(sig, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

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

// The first of `spellings` in `folder` that is a program by the trust rule
// (inspectAt); what it passed over is noted in `passed`.
std::optional<ProgramLookup> programAmong(const Folder& folder, const QStringList& spellings,
                                          Misses& misses, std::optional<PassedOver>& passed)
{
    if (!folder.valid())
        return std::nullopt;
    for (const QString& match : spellings) {
        if (!isBareName(match))
            continue;
        std::shared_ptr<const HeldFile> held;
        if (misses.take(inspectAt(folder, encodeName(match), held, passed))) {
            ProgramLookup found{joinPath(folder.path, match), std::nullopt, std::move(held)};
            found.passedOver = passed;
            found.script = found.held->script;
            return found;
        }
    }
    return std::nullopt;
}

} // namespace

ProgramLookup findProgram(const QString& name, const QString& workingDir, Search search)
{
    if (!isBareName(name))
        return {{}, makeError(err::ProgramNotFound)};

    Misses misses;

    // The working directory, any spelling; the exact one first, then the
    // others in a fixed order.
    std::optional<PassedOver> passed;
    if (search != Search::PathOnly && !workingDir.isEmpty()) {
        const Folder folder = openFolder(workingDir);
        if (folder.valid()) {
            if (auto found = programAmong(folder, entriesNoCase(workingDir, name), misses, passed))
                return std::move(*found);
        }
    }
    ProgramLookup missing{{}, misses.error()};
    missing.passedOver = passed;
    if (search == Search::WorkingDirOnly)
        return missing;

    if (std::optional<ProgramLookup> found =
            SearchFolders(searchPath()).find(name, misses, passed)) {
        found->passedOver = passed;
        return std::move(*found);
    }
    missing.error = misses.error();
    missing.passedOver = passed;
    return missing;
}

ProgramLookup findFirstOnPath(const QStringList& names)
{
    SearchFolders folders(searchPath());
    Misses misses;
    std::optional<PassedOver> passed;
    for (const QString& name : names) {
        if (!isBareName(name))
            continue;
        if (std::optional<ProgramLookup> found = folders.find(name, misses, passed)) {
            found->passedOver = passed;
            return std::move(*found);
        }
    }
    ProgramLookup missing{{}, misses.error()};
    missing.passedOver = passed;
    return missing;
}

ProgramLookup findProgramAmong(const QString& dir, const QStringList& spellings)
{
    Misses misses;
    std::optional<PassedOver> passed;
    if (!dir.isEmpty() && !spellings.isEmpty()) {
        if (auto found = programAmong(openFolder(dir), spellings, misses, passed))
            return std::move(*found);
    }
    ProgramLookup missing{{}, misses.error()};
    missing.passedOver = passed;
    return missing;
}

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

ProgramLookup findDosBox()
{
    return findProgram(QStringLiteral("dosbox"), {}, Search::PathOnly);
}

QList<ProgramLookup> findDosBoxes()
{
    QList<ProgramLookup> found;
    for (const QString& name : {QStringLiteral("dosbox"), QStringLiteral("dosbox-x")}) {
        ProgramLookup program = findProgram(name, {}, Search::PathOnly);
        if (!program.error)
            found.append(std::move(program));
    }
    return found;
}

QString dosBoxSource()
{
    return QStringLiteral("Paket dosbox");
}

QString programFileName(const QString& name)
{
    return name;
}

QString programProductName(const QString&)
{
    return {};
}

std::optional<RunTimeError> startDosBox(const ProgramLookup& program, const QStringList& arguments,
                                        const QString& workingDir, int inheritFd)
{
    // DOSBox gets its arguments as they are, one string each.
    return startProgramFile(program, arguments, workingDir, inheritFd);
}

} // namespace platform
