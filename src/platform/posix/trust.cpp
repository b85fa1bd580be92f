/*
 * Decides whether a file may count although other users might reach it or its folder, and hands on
 * the checked file still open. openFolder opens a folder once and records its owner, its mode bits
 * and any fault on the way to it; openTrustedAt then opens a name beneath that descriptor and
 * judges what it opened. Reading a trusted file and finding a DOS program both run through this
 * pair, in that order. A program the player chose by path gets a milder rule: a foreign owner
 * refuses it, while write access for others is only recorded. The last two functions turn the
 * verdicts into German messages.
 */
#include "platform/paths.h"
#include "platform/posix/heldfile.h"
#include "platform/posix/listedheld.h"
#include "platform/regularfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// The folder rule on POSIX systems: owners and mode bits, as OpenSSH's
// StrictModes reads them.
namespace platform {

namespace {

// The effective user counts, not the real one. Root is accepted because it could change the file
// whatever its owner or mode.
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
    // This must come first: a 0777 file in a 0777 folder would otherwise be reported as
    // FolderWritable, whose remedy is a chmod that such a drive ignores. A 0775 file in a 0777
    // folder does not match here and ends as FolderWritable.
    if ((file.st_mode & S_IWOTH) && (folder.st_mode & S_IWOTH))
        return Distrust::EveryoneWrites;
    if (!ownedByUs(folder.st_uid))
        return Distrust::FolderOwner;
    // The sticky bit makes no difference here: 0755 passes, while 0775 and 01777 both fail. Only
    // wayFault accepts sticky folders, and it judges the folders above this one, not this one
    // itself.
    if (folder.st_mode & OthersWrite)
        return Distrust::FolderWritable;
    if (!ownedByUs(file.st_uid))
        return Distrust::FileOwner;
    if (file.st_mode & OthersWrite)
        return Distrust::FileWritable;
    return std::nullopt;
}

} // namespace

namespace posix {

// The result is usable only when fd is valid; then st describes the very folder that fd holds. An
// fstat that fails drops the descriptor, so no caller meets a valid fd with an unfilled st.
Folder openFolder(const QString& path)
{
    Folder folder;
    folder.path = cleanDirPath(path);
    const QByteArray bytes = encodeName(folder.path);
    folder.fd = openDirectory(bytes.constData());
    if (folder.fd.valid() && ::fstat(folder.fd.get(), &folder.st) != 0)
        folder.fd.reset();
    // The stat goes along so that wayFault can confirm that its own walk from the root ends at
    // this same folder.
    if (folder.fd.valid())
        folder.way = wayFault(bytes, folder.st);
    return folder;
}

// Judges by the folder alone, without opening the file; the name only serves the message. The
// folder must be valid, or its st says nothing. A result here holds for whatever the folder
// contains.
std::optional<PassedOver> folderPassedOver(const Folder& folder, const QByteArray& name)
{
    const QString path = joinPath(folder.path, decodeName(name));
    if (!ownedByUs(folder.st.st_uid))
        return PassedOver{path, Distrust::FolderOwner};
    if (folder.st.st_mode & OthersWrite)
        return PassedOver{path, Distrust::FolderWritable};
    if (folder.way)
        return PassedOver{path, folder.way->why, folder.way->folder};
    return std::nullopt;
}

// Asks the kernel where an open descriptor lies now, links resolved. Nothing comes back for
// objects without a path, such as a pipe, whose link text does not start with a slash.
std::optional<QString> pathOf(const UnixFd& fd)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd.get());
    QByteArray real(4096, '\0');
    const ssize_t length = ::readlink(link.constData(), real.data(), size_t(real.size()));
    // readlink cuts a long target without an error, so a completely filled buffer may hold only
    // part of the path: 4095 bytes are accepted, 4096 are not.
    if (length <= 0 || length >= real.size() || real.at(0) != '/')
        return std::nullopt;
    real.truncate(length);
    // A file removed since: the system marks its old name.
    if (real.endsWith(" (deleted)"))
        return std::nullopt;
    return decodeName(real);
}

// Returns a valid descriptor only for a regular file that passed every check, with st filled from
// that descriptor. `passed` is set when the rule rejects an entry, but not when the file is
// missing or is no regular file.
UnixFd openTrustedAt(const Folder& folder, const QByteArray& name, int flags,
                     std::optional<PassedOver>& passed, struct stat& st)
{
    // O_NOFOLLOW makes a link fail instead of leading elsewhere. O_NONBLOCK keeps a FIFO planted
    // under the name from stalling the open until a writer comes.
    UnixFd fd = openFileAt(folder.fd.get(), name.constData(), flags | O_NOFOLLOW | O_NONBLOCK);
    const auto passOver = [&](Distrust why) {
        // A caller trying several spellings passes the same `passed` each time; the first reason
        // is kept.
        if (!passed)
            passed = PassedOver{joinPath(folder.path, decodeName(name)), why};
        return UnixFd();
    };
    // errno still belongs to the open above, so no other call may come between the two.
    if (!fd.valid()) {
        // ELOOP can also come from something other than the last entry being a link, so the entry
        // itself is asked before it is reported as one.
        struct stat link {};
        if (errno == ELOOP &&
            ::fstatat(folder.fd.get(), name.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode))
            return passOver(Distrust::Link);
        return fd;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return UnixFd();
    std::optional<Distrust> why = distrust(st, folder.st);
    // The way to the folder next: all of it could be traded for another.
    if (folder.way && why != Distrust::EveryoneWrites) {
        // Written out because passOver carries no folder, and the message for a fault on the way
        // has to name it.
        if (!passed)
            passed = PassedOver{joinPath(folder.path, decodeName(name)), folder.way->why,
                                folder.way->folder};
        return UnixFd();
    }
    if (why)
        return passOver(*why);
    return fd;
}

} // namespace posix

// Answers true whenever something cannot be found out, so false means that every check was made
// and passed.
bool othersMayChange(const ListedDirectory& dir, const QString& name, const QFile& file)
{
    const ListedDirectory::Held* held = dir.held();
    struct stat st {}, folder {}, entry {};
    if (!held || file.handle() < 0 || ::fstat(file.handle(), &st) != 0 ||
        ::fstat(held->fd.get(), &folder) != 0 ||
        ::fstatat(held->fd.get(), encodeName(name).constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    // Whoever may exchange a folder on the way may trade the whole folder too.
    if (distrust(st, folder) || posix::wayFault(encodeName(cleanDirPath(dir.path())), folder))
        return true;
    if (!S_ISLNK(entry.st_mode))
        return false;
    // Through a link: whoever may change the folder the file lies in may
    // change what the name shows. Where that is, the open file itself says.
    const UnixFd copy(::fcntl(file.handle(), F_DUPFD_CLOEXEC, 3));
    // The copy lets pathOf have a UnixFd of its own while the QFile keeps its descriptor.
    const std::optional<QString> real = copy.valid() ? posix::pathOf(copy) : std::nullopt;
    if (!real)
        return true;
    // The folder behind the link gets the full test, including its own way from the root. Judging
    // only the folder that holds the link would miss someone who can replace the target.
    const posix::Folder lies = posix::openFolder(parentPath(*real));
    return !lies.valid() || lies.way || distrust(st, lies.st).has_value();
}

using posix::Folder;
using posix::openFolder;
using posix::openTrustedAt;

std::optional<QByteArray> readTrustedFile(const QString& dir, const QString& name, qint64 maxSize,
                                          PassedOver* passedOver)
{
    const Folder folder = openFolder(dir);
    if (!folder.valid() || !isBareName(name))
        return std::nullopt;
    std::optional<PassedOver> passed;
    struct stat st {};
    const UnixFd fd = openTrustedAt(folder, encodeName(name), O_RDONLY, passed, st);
    // Written only when the rule passed the file over; otherwise the caller's value stays as it
    // was.
    if (passed && passedOver)
        *passedOver = *passed;
    // The size comes from the open file, so the limit applies before any memory is taken for the
    // content.
    if (!fd.valid() || st.st_size > maxSize)
        return std::nullopt;
    QByteArray bytes(qsizetype(st.st_size), '\0');
    qsizetype got = 0;
    // One read may bring less than asked: of 10 bytes the first may give 4, and the next then asks
    // for 6 at offset 4. Bytes appended since the fstat are not read, so the result stays within
    // maxSize.
    while (got < bytes.size()) {
        const ssize_t n = readSome(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0)
            return std::nullopt;
        // The file became shorter since the fstat; the truncate below drops the unfilled zeros.
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

ProgramLookup findDosProgram(const QString& name, const QString& dir)
{
    if (!isBareName(name) || dir.isEmpty())
        return {{}, makeError(err::ProgramNotFound)};
    return findDosProgramAmong(dir, entriesNoCase(dir, name));
}

// The first spelling that is both trusted and a DOS program wins. passedOver can be set even on
// success, when an earlier spelling was rejected.
ProgramLookup findDosProgramAmong(const QString& dir, const QStringList& spellings)
{
    ProgramLookup found{{}, makeError(err::ProgramNotFound)};
    if (dir.isEmpty() || spellings.isEmpty())
        return found;
    const Folder folder = openFolder(dir);
    if (!folder.valid())
        return found;
    for (const QString& match : spellings) {
        if (!isBareName(match))
            continue;
        struct stat st {};
        UnixFd fd = openTrustedAt(folder, encodeName(match), O_RDONLY, found.passedOver, st);
        if (!fd.valid())
            continue;
        // The QFile only borrows the descriptor: opened this way, it does not close it, so fd
        // stays valid after close() and can move into the hold. The check thus reads the same file
        // that is held.
        QFile file;
        if (!file.open(fd.get(), QIODevice::ReadOnly | QIODevice::Unbuffered) ||
            !isDosProgram(file)) {
            // Stays as the final error unless a later spelling succeeds and resets it.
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

// Two kinds of outcome: an error means there is no hold, while `exposed` comes with a usable hold
// and only warns. The path is filled in either way.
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
    // A program may be executable yet unreadable, for example mode 0711 owned by root. O_PATH
    // still gives a descriptor for fstat and for the start, but none that can be read.
    if (!readable && errno == EACCES)
        fd = openFile(bytes.constData(), O_PATH);
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(err::ProgramNotFound);
    if (!ownedByUs(st.st_uid))
        return fail(err::ForeignProgram);
    // One execute bit of the three is enough: 0644 is refused, 0711 goes on. Whether this user is
    // among those allowed is not decided here.
    if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
        return fail(err::NotExecutable);
    // Stays zero for an unreadable file, which therefore counts neither as a DOS program nor as a
    // script. pread leaves the file position of the held descriptor at the start.
    char head[2] = {};
    if (readable && ::pread(fd.get(), head, sizeof head, 0) == 2 && head[0] == 'M' &&
        head[1] == 'Z')
        return fail(err::NotAProgram);

    // Others may change it when they may write the file, the folder its name
    // is in, or the folder the file itself is in (where a link leads).
    if (st.st_mode & OthersWrite)
        found.exposed = Distrust::FileWritable;
    // Without a link both entries are normally the same folder. If the real path cannot be told,
    // only the folder of the chosen name is judged.
    QStringList folders{parentPath(path)};
    if (const std::optional<QString> real = posix::pathOf(fd))
        folders.append(parentPath(*real));
    for (const QString& dir : folders) {
        // The first finding stands, so a writable file skips the folders altogether.
        if (found.exposed)
            break;
        const Folder folder = openFolder(dir);
        if (!folder.valid() || !ownedByUs(folder.st.st_uid)) {
            // A folder that cannot be opened cannot be vouched for and is treated like a foreign
            // one.
            found.exposed = Distrust::FolderOwner;
        } else if (folder.st.st_mode & OthersWrite) {
            found.exposed = Distrust::FolderWritable;
        } else if (folder.way) {
            found.exposed = folder.way->why;
            found.exposedFolder = folder.way->folder;
        }
    }
    auto held = std::make_shared<HeldFile>();
    held->fd = std::move(fd);
    held->script = head[0] == '#' && head[1] == '!';
    held->byPath = !found.exposed;
    held->dev = st.st_dev;
    held->ino = st.st_ino;
    found.script = held->script;
    // The hold is published in `found` only after this has succeeded, so a failure returns the
    // error without a hold.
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
    // Each case supplies two clauses that fit the sentence at the end. A new Distrust value needs
    // its own case here, or the message would have gaps.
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
    case Distrust::PathOwner:
        why = QStringLiteral("\"%1\" auf dem Weg dorthin gehört einem anderen Benutzer, der "
                             "damit den ganzen Ordner gegen einen eigenen austauschen könnte")
                  .arg(passed.folder);
        remedy = QStringLiteral("das Spiel in einen eigenen Ordner legen");
        break;
    case Distrust::PathWritable:
        why = QStringLiteral("andere Benutzer dürfen im Ordner \"%1\" auf dem Weg dorthin "
                             "Ordner austauschen, auch den des Spiels")
                  .arg(passed.folder);
        remedy = QStringLiteral("chmod go-w \"%1\" oder, wenn andere dort eigene Ordner "
                                "anlegen sollen, chmod +t \"%1\" (wie bei /tmp)")
                     .arg(passed.folder);
        break;
    case Distrust::EveryoneWrites:
        return QStringLiteral("\"%1\" wurde übergangen: jeder darf die Datei und ihren Ordner "
                              "ändern, wie auf einem Laufwerk, das jedem alle Dateien gibt "
                              "(FAT oder NTFS, eingebunden mit umask=000). Dort ändert chmod "
                              "nichts: bitte ein Spielprogramm unter \"Datei\" > "
                              "\"Spielprogramm wählen\" > \"Durchsuchen…\" mit seinem Pfad "
                              "wählen, oder das Spiel in einen eigenen Ordner kopieren.")
            .arg(passed.path);
    }
    // The three texts go into one arg() call because it replaces them in a single pass; chained
    // calls would also replace a "%2" that happens to occur in the path.
    return QStringLiteral("\"%1\" wurde übergangen: %2. Abhilfe: %3, oder ein Spielprogramm "
                          "mit seinem Pfad wählen.")
        .arg(passed.path, why, remedy);
}

QString exposedProgramText(const ProgramLookup& program)
{
    if (!program.exposed)
        return {};
    // These two values are the ones for which exposedFolder is filled, and their text names that
    // folder as well as the program.
    const bool way =
        *program.exposed == Distrust::PathOwner || *program.exposed == Distrust::PathWritable;
    const QString who = *program.exposed == Distrust::FileWritable ? QStringLiteral("die Datei")
                                                                   : QStringLiteral("ihren Ordner");
    QString text = way ? QStringLiteral("Achtung: andere Benutzer können \"%1\" auf dem Weg zu "
                                        "\"%2\" austauschen. Marvolt startet genau die Datei, "
                                        "die es beim Start geprüft hat.")
                             .arg(program.exposedFolder, program.path)
                       : QStringLiteral("Achtung: andere Benutzer dürfen %1 ändern (\"%2\"). "
                                        "Marvolt startet genau die Datei, die es beim Start "
                                        "geprüft hat.")
                             .arg(who, program.path);
    if (program.script)
        text += QStringLiteral(" Das Programm ist ein Skript: es wird über seine geöffnete Datei "
                               "(/dev/fd/...) gestartet und sieht darum nicht seinen eigenen "
                               "Namen und Ordner.");
    return text + QStringLiteral(" Sicherer ist es, Datei und Ordner nur für sich beschreibbar "
                                 "zu machen (chmod go-w).");
}
} // namespace platform
