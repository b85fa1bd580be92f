#include "platform/process.h"

#include "platform/paths.h"
#include "platform/posix/posixio.h"

#include <QByteArray>
#include <QFile>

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

// A program, open since it was checked.
struct HeldFile {
    UnixFd fd;
    // Its folder is trusted: nobody else can put another file under its name,
    // so it starts by its path (a script then knows its own name), once the
    // path is seen to lead to this file. Otherwise it starts through the
    // descriptor.
    bool byPath = false;
    // Started through the descriptor, a script's interpreter reads it as
    // /dev/fd/N, so the descriptor stays open across the exec.
    bool script = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

namespace {

using Fd = UnixFd;

bool startsWithMZ(const QByteArray& path)
{
    const Fd fd = openFile(path.constData(), O_RDONLY);
    if (fd.get() < 0)
        return false; // an execute-only file: let exec judge it
    char head[2] = {};
    const ssize_t got = readSome(fd.get(), head, sizeof head);
    return got == 2 && head[0] == 'M' && head[1] == 'Z';
}

// What a file found under the program's name is good for.
enum class Candidate {
    None,        // nothing, or no regular file
    RegularFile, // may not be executed
    Foreign,     // executable, but a DOS or Windows program ("MZ")
    Executable,
};

Candidate inspect(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Candidate::None;
    if (::access(path.constData(), X_OK) != 0)
        return Candidate::RegularFile;
    return startsWithMZ(path) ? Candidate::Foreign : Candidate::Executable;
}

bool ownedByUs(uid_t uid)
{
    return uid == ::geteuid() || uid == 0;
}

// With an access list, the group's bits are its mask: no named entry may
// write either when they are clear.
constexpr mode_t OthersWrite = S_IWGRP | S_IWOTH;

// What makes the file `file` in the folder `folder` untrusted, if anything:
// the owner is the player or the administrator, and no one else may write
// it, for both (the folder first: nothing in it counts without it).
std::optional<Distrust> distrust(const struct stat& file, const struct stat& folder)
{
    if ((file.st_mode & S_IWOTH) && (folder.st_mode & S_IWOTH))
        return Distrust::EveryoneWrites;
    if (!ownedByUs(folder.st_uid))
        return Distrust::FolderOwner;
    if (folder.st_mode & OthersWrite)
        return Distrust::FolderWritable;
    if (!ownedByUs(file.st_uid))
        return Distrust::FileOwner;
    if (file.st_mode & OthersWrite)
        return Distrust::FileWritable;
    return std::nullopt;
}

// A folder held open, with its status when it was opened.
struct Folder {
    UnixFd fd;
    struct stat st {};
    QString path;
    bool valid() const { return fd.valid(); }
};

Folder openFolder(const QString& path)
{
    Folder folder;
    folder.path = cleanDirPath(path);
    folder.fd = openDirectory(encodeName(path).constData());
    if (folder.fd.valid() && ::fstat(folder.fd.get(), &folder.st) != 0)
        folder.fd.reset();
    return folder;
}

// The entry `name` of `folder`, opened once, not through a link, and judged
// by what that descriptor shows: a regular file that the rule trusts. What
// fails the rule is noted in `passed` (the first such) and counts as not there.
UnixFd openTrustedAt(const Folder& folder, const QByteArray& name, int flags,
                     std::optional<PassedOver>& passed, struct stat& st)
{
    UnixFd fd = openFileAt(folder.fd.get(), name.constData(), flags | O_NOFOLLOW | O_NONBLOCK);
    const auto passOver = [&](Distrust why) {
        if (!passed)
            passed = PassedOver{joinPath(folder.path, decodeName(name)), why};
        return UnixFd();
    };
    if (!fd.valid()) {
        struct stat link {};
        if (errno == ELOOP &&
            ::fstatat(folder.fd.get(), name.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode))
            return passOver(Distrust::Link);
        return fd;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return UnixFd();
    if (const std::optional<Distrust> why = distrust(st, folder.st))
        return passOver(*why);
    return fd;
}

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
QStringList searchPath()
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
    QStringList dirs;
    for (const QByteArray& dir : path.split(':')) {
        const QString decoded = decodeName(dir);
        if (isAbsolutePath(decoded))
            dirs.append(decoded);
    }
    return dirs;
}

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
        for (const QString& match :
             folder.valid() ? entriesNoCase(workingDir, name) : QStringList()) {
            std::shared_ptr<const HeldFile> held;
            if (misses.take(inspectAt(folder, encodeName(match), held, passed))) {
                ProgramLookup found{joinPath(folder.path, match), std::nullopt, std::move(held)};
                found.passedOver = passed;
                found.script = found.held->script;
                return found;
            }
        }
    }
    ProgramLookup missing{{}, misses.error()};
    missing.passedOver = passed;
    if (search == Search::WorkingDirOnly)
        return missing;

    for (const QString& dir : searchPath()) {
        const QString path = joinPath(cleanDirPath(dir), name);
        if (misses.take(inspect(encodeName(path)))) {
            ProgramLookup found{path, std::nullopt};
            found.passedOver = passed;
            return found;
        }
    }
    missing.error = misses.error();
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

QString dosBoxSource()
{
    return QStringLiteral("Paket dosbox");
}

QString programFileName(const QString& name)
{
    return name;
}

std::optional<QByteArray> readTrustedFile(const QString& dir, const QString& name, qint64 maxSize,
                                          PassedOver* passedOver)
{
    const Folder folder = openFolder(dir);
    if (!folder.valid() || !isBareName(name))
        return std::nullopt;
    std::optional<PassedOver> passed;
    struct stat st {};
    const UnixFd fd = openTrustedAt(folder, encodeName(name), O_RDONLY, passed, st);
    if (passed && passedOver)
        *passedOver = *passed;
    if (!fd.valid() || st.st_size > maxSize)
        return std::nullopt;
    QByteArray bytes(qsizetype(st.st_size), '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = readSome(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

QString programProductName(const QString&)
{
    return {};
}

ProgramLookup findDosProgram(const QString& name, const QString& dir)
{
    ProgramLookup found{{}, makeError(err::ProgramNotFound)};
    const Folder folder = openFolder(dir);
    if (!folder.valid() || !isBareName(name))
        return found;
    for (const QString& match : entriesNoCase(dir, name)) {
        struct stat st {};
        UnixFd fd = openTrustedAt(folder, encodeName(match), O_RDONLY, found.passedOver, st);
        if (!fd.valid())
            continue;
        QFile file;
        if (!file.open(fd.get(), QIODevice::ReadOnly | QIODevice::Unbuffered) ||
            !isDosProgram(file)) {
            found.error = makeError(err::NotAProgram);
            continue;
        }
        file.close();
        auto held = std::make_shared<HeldFile>();
        held->fd = std::move(fd);
        held->dev = st.st_dev;
        held->ino = st.st_ino;
        found.held = std::move(held);
        found.path = joinPath(folder.path, match);
        found.error.reset();
        return found;
    }
    return found;
}

ProgramLookup holdChosenProgram(const QString& path)
{
    ProgramLookup found{path, std::nullopt};
    const auto fail = [&found](int code) {
        found.error = makeError(code);
        return found;
    };
    if (!isAbsolutePath(path))
        return fail(err::ProgramNotFound);
    const QByteArray bytes = encodeName(path);
    // The player's choice may be a link (an installed program's usual name):
    // it is followed, once; what it opened is what is checked and run.
    UnixFd fd = openFile(bytes.constData(), O_RDONLY | O_NONBLOCK);
    const bool readable = fd.valid();
    if (!readable && errno == EACCES)
        fd = openFile(bytes.constData(), O_PATH);
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(err::ProgramNotFound);
    if (!ownedByUs(st.st_uid))
        return fail(err::ForeignProgram);
    if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
        return fail(err::NotExecutable);
    char head[2] = {};
    if (readable && ::pread(fd.get(), head, sizeof head, 0) == 2 && head[0] == 'M' &&
        head[1] == 'Z')
        return fail(err::NotAProgram);

    // Others may change it when they may write the file, the folder its name
    // is in, or the folder the file itself is in (where a link leads).
    if (st.st_mode & OthersWrite)
        found.exposed = Distrust::FileWritable;
    const QString procPath = QStringLiteral("/proc/self/fd/%1").arg(fd.get());
    char real[4096];
    const ssize_t length = ::readlink(encodeName(procPath).constData(), real, sizeof real - 1);
    QStringList folders{parentPath(path)};
    if (length > 0)
        folders.append(parentPath(decodeName(QByteArray(real, qsizetype(length)))));
    for (const QString& dir : folders) {
        struct stat folder {};
        if (found.exposed)
            break;
        if (::stat(encodeName(dir).constData(), &folder) != 0 || !ownedByUs(folder.st_uid))
            found.exposed = Distrust::FolderOwner;
        else if (folder.st_mode & OthersWrite)
            found.exposed = Distrust::FolderWritable;
    }
    auto held = std::make_shared<HeldFile>();
    held->fd = std::move(fd);
    held->script = head[0] == '#' && head[1] == '!';
    held->byPath = !found.exposed;
    held->dev = st.st_dev;
    held->ino = st.st_ino;
    found.script = held->script;
    if (!liftAboveStandard(held->fd))
        return fail(err::ProgramNotFound);
    found.held = std::move(held);
    return found;
}

QString passedOverText(const PassedOver& passed)
{
    const QString folder = parentPath(passed.path);
    QString why;
    QString remedy;
    switch (passed.why) {
    case Distrust::Link:
        why = QStringLiteral("es ist ein symbolischer Link, und einem Link im Spielverzeichnis "
                             "folgt Marvolt nicht");
        remedy = QStringLiteral("die Datei selbst an seine Stelle legen");
        break;
    case Distrust::FileOwner:
        why = QStringLiteral("die Datei gehört einem anderen Benutzer");
        remedy = QStringLiteral("die Datei übernehmen (chown)");
        break;
    case Distrust::FileWritable:
        why = QStringLiteral("andere Benutzer dürfen die Datei ändern");
        remedy = QStringLiteral("chmod go-w \"%1\"").arg(passed.path);
        break;
    case Distrust::FolderOwner:
        why = QStringLiteral("ihr Ordner \"%1\" gehört einem anderen Benutzer").arg(folder);
        remedy = QStringLiteral("den Ordner übernehmen (chown)");
        break;
    case Distrust::FolderWritable:
        why = QStringLiteral("andere Benutzer dürfen in ihrem Ordner \"%1\" Dateien anlegen "
                             "und austauschen")
                  .arg(folder);
        remedy = QStringLiteral("chmod go-w \"%1\"").arg(folder);
        break;
    case Distrust::EveryoneWrites:
        return QStringLiteral("\"%1\" wurde übergangen: jeder darf die Datei und ihren Ordner "
                              "ändern, wie auf einem Laufwerk, das jedem alle Dateien gibt "
                              "(FAT oder NTFS, eingebunden mit umask=000). Dort ändert chmod "
                              "nichts: bitte ein Spielprogramm unter \"Datei\" > "
                              "\"Spielprogramm wählen\" > \"Durchsuchen...\" mit seinem Pfad "
                              "wählen, oder das Spiel in einen eigenen Ordner kopieren.")
            .arg(passed.path);
    }
    return QStringLiteral("\"%1\" wurde übergangen: %2. Abhilfe: %3, oder ein Spielprogramm "
                          "mit seinem Pfad wählen.")
        .arg(passed.path, why, remedy);
}

QString exposedProgramText(const ProgramLookup& program)
{
    if (!program.exposed)
        return {};
    const QString who = *program.exposed == Distrust::FileWritable ? QStringLiteral("die Datei")
                                                                   : QStringLiteral("ihren Ordner");
    QString text = QStringLiteral("Achtung: andere Benutzer dürfen %1 ändern (\"%2\"). Marvolt "
                                  "startet genau die Datei, die es beim Start geprüft hat.")
                       .arg(who, program.path);
    if (program.script)
        text += QStringLiteral(" Das Programm ist ein Skript: es wird über seine geöffnete Datei "
                               "(/dev/fd/...) gestartet und sieht darum nicht seinen eigenen "
                               "Namen und Ordner.");
    return text + QStringLiteral(" Sicherer ist es, Datei und Ordner nur für sich beschreibbar "
                                 "zu machen (chmod go-w).");
}

std::optional<RunTimeError> startDosBox(const ProgramLookup& program, const QStringList& arguments,
                                        const QString& workingDir, int inheritFd)
{
    // DOSBox gets its arguments as they are, one string each.
    return startProgramFile(program, arguments, workingDir, inheritFd);
}

} // namespace platform
