#include "platform/win32/trust.h"

#include "platform/paths.h"
#include "platform/regularfile.h"
#include "platform/win32/listedheld.h"

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>
#include <vector>

namespace platform::win {

namespace {

struct LocalFree {
    void operator()(void* p) const { ::LocalFree(p); }
};
using LocalPtr = std::unique_ptr<void, LocalFree>;

// Rights by which someone could change what the file holds, or give himself
// the right to: write or append data, change the access list or the owner,
// delete (and so replace) it.
constexpr ACCESS_MASK WriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER |
                                    DELETE | GENERIC_WRITE | GENERIC_ALL;
// On a folder also: delete (and so replace) a file inside.
constexpr ACCESS_MASK FolderWriteRights = WriteRights | FILE_DELETE_CHILD;

// On a folder on the way to the game folder: whoever may delete or rename an
// entry there (DELETE on the entry, FILE_DELETE_CHILD on its folder), or
// change the access list or owner, could trade the folder below for one of
// his. Adding entries is harmless, as in a sticky folder on Linux: C:\ lets
// every user make folders of his own.
constexpr ACCESS_MASK WayRights =
    DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The service that owns the system's own files.
const wchar_t TrustedInstallerSid[] =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

bool isTrustedInstaller(PSID sid)
{
    PSID known = nullptr;
    if (!::ConvertStringSidToSidW(TrustedInstallerSid, &known))
        return false;
    const LocalPtr owned(known);
    return ::EqualSid(sid, known);
}

// The player, the Administrators group, SYSTEM or TrustedInstaller.
bool isTrustedSid(PSID sid, PSID player)
{
    return ::EqualSid(sid, player) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
           ::IsWellKnownSid(sid, WinLocalSystemSid) || isTrustedInstaller(sid);
}

// The SID of the user this process runs as, in `buffer`.
PSID playerSid(std::vector<char>& buffer)
{
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
        return nullptr;
    const Handle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    buffer.resize(size);
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return nullptr;
    return reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
}

bool sameText(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) ==
           CSTR_EQUAL;
}

} // namespace

namespace {

// Whether the descriptor's access list lets only trusted ones use `rights`.
enum class Grants { OnlyTrusted, Others, Everyone };

Grants writeGrants(PSECURITY_DESCRIPTOR sd, PSID player, ACCESS_MASK rights);

} // namespace

bool isTrustedDescriptor(PSECURITY_DESCRIPTOR sd, PSID player)
{
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(sd, &owner, &defaulted) || !owner ||
        !isTrustedSid(owner, player))
        return false;
    return writeGrants(sd, player, WriteRights) == Grants::OnlyTrusted;
}

namespace {

Grants writeGrants(PSECURITY_DESCRIPTOR sd, PSID player, ACCESS_MASK rights)
{
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    PACL dacl = nullptr;
    // No access list at all lets everyone do anything (a FAT drive).
    if (!::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) || !present || !dacl)
        return Grants::Everyone;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry))
            return Grants::Others;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // Entries only for what is made inside, and denials, grant nothing here.
        if ((header->AceFlags & INHERIT_ONLY_ACE) || header->AceType == ACCESS_DENIED_ACE_TYPE ||
            header->AceType == ACCESS_DENIED_OBJECT_ACE_TYPE ||
            header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE ||
            header->AceType == SYSTEM_AUDIT_ACE_TYPE ||
            header->AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE)
            continue;
        // Every other kind grants; its mask stands right after the header.
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if ((ace->Mask & rights) == 0)
            continue;
        // A grant of another kind (object, callback) is not read further:
        // it counts as granting to someone else.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return Grants::Others;
        const PSID sid = const_cast<DWORD*>(&ace->SidStart);
        // OWNER RIGHTS stands for the owner, who is trusted already.
        if (!isTrustedSid(sid, player) && !::IsWellKnownSid(sid, WinCreatorOwnerRightsSid))
            return Grants::Others;
    }
    return Grants::OnlyTrusted;
}

} // namespace

bool ownedByTrusted(HANDLE handle)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    PSID owner = nullptr;
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &sd) != ERROR_SUCCESS)
        return false;
    const LocalPtr owned(sd);
    std::vector<char> buffer;
    const PSID player = playerSid(buffer);
    return player && owner && isTrustedSid(owner, player);
}

std::optional<Distrust> distrustOf(HANDLE handle, bool folder)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                          nullptr, nullptr, &sd) != ERROR_SUCCESS)
        return folder ? Distrust::FolderOwner : Distrust::FileOwner;
    const LocalPtr owned(sd);
    std::vector<char> buffer;
    const PSID player = playerSid(buffer);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!player || !::GetSecurityDescriptorOwner(sd, &owner, &defaulted) || !owner ||
        !isTrustedSid(owner, player))
        return folder ? Distrust::FolderOwner : Distrust::FileOwner;
    switch (writeGrants(sd, player, folder ? FolderWriteRights : WriteRights)) {
    case Grants::OnlyTrusted:
        return std::nullopt;
    case Grants::Everyone:
        return Distrust::EveryoneWrites;
    case Grants::Others:
        break;
    }
    return folder ? Distrust::FolderWritable : Distrust::FileWritable;
}

std::optional<std::pair<QString, Distrust>> wayDistrust(const std::wstring& folder)
{
    std::vector<char> buffer;
    const PSID player = playerSid(buffer);
    const auto trimmed = [](std::wstring path) {
        while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/'))
            path.pop_back();
        return path;
    };
    // The drive's root, or a share's, ends the way.
    const std::wstring root = trimmed(wide(pathRoot(QString::fromStdWString(folder))));
    if (root.empty() || samePath(trimmed(folder), root))
        return std::nullopt;
    for (std::wstring dir = parentOf(folder);; dir = parentOf(dir)) {
        const auto fault = [&](Distrust why) {
            return std::pair{QString::fromStdWString(dir), why};
        };
        const Handle handle(::CreateFileW(dir.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (!player || !handle.valid() ||
            ::GetSecurityInfo(handle.get(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &sd) != ERROR_SUCCESS)
            return fault(Distrust::PathOwner);
        const LocalPtr owned(sd);
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        if (!::GetSecurityDescriptorOwner(sd, &owner, &defaulted) || !owner ||
            !isTrustedSid(owner, player))
            return fault(Distrust::PathOwner);
        if (writeGrants(sd, player, WayRights) != Grants::OnlyTrusted)
            return fault(Distrust::PathWritable);
        if (samePath(trimmed(dir), root) || parentOf(dir) == dir)
            return std::nullopt;
    }
}

std::unique_ptr<HeldFile> holdTrustedFile(const QString& dir, const QString& name,
                                          std::optional<PassedOver>* passed)
{
    if (!isBareName(name) || dir.isEmpty())
        return nullptr;
    const std::wstring directory = realDirectory(wide(dir));
    if (directory.empty())
        return nullptr;
    const QString shown = joinPath(cleanDirPath(dir), name);
    const auto passOver = [&](Distrust why) -> std::unique_ptr<HeldFile> {
        if (passed && !*passed)
            *passed = PassedOver{shown, why};
        return nullptr;
    };
    // Readable, so that it can be looked into; shared for reading only, so
    // that nobody writes, renames or deletes it while we hold it. The entry
    // itself, never what a link there points to.
    Handle file(::CreateFileW(wide(shown).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return nullptr;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return passOver(Distrust::Link);
    // Where the handle's file really is: in the directory, under the name
    // asked for (Wine shows a Unix link as no reparse point, but opens its
    // target, which lies elsewhere or under another name).
    const std::wstring path = finalPath(file.get());
    std::wstring expected = directory;
    if (!expected.ends_with(L'\\'))
        expected += L'\\';
    expected += name.toStdWString();
    if (path.empty())
        return nullptr;
    if (!sameText(path, expected))
        return passOver(Distrust::Link);

    // The folder first: nothing in it counts without it.
    const Handle folder(::CreateFileW(directory.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.valid())
        return nullptr;
    if (const std::optional<Distrust> why = distrustOf(folder.get(), true)) {
        // A drive without access lists gives the file to everyone too.
        if (*why == Distrust::EveryoneWrites && distrustOf(file.get(), false) != std::nullopt)
            return passOver(Distrust::EveryoneWrites);
        return passOver(*why == Distrust::EveryoneWrites ? Distrust::FolderWritable : *why);
    }
    if (const std::optional<Distrust> why = distrustOf(file.get(), false))
        return passOver(*why);
    // The way to the folder next: all of it could be traded for another.
    if (const auto way = wayDistrust(directory)) {
        if (passed && !*passed)
            *passed = PassedOver{shown, way->second, way->first};
        return nullptr;
    }
    auto held = std::make_unique<HeldFile>();
    held->handle = std::move(file);
    held->path = path;
    return held;
}

bool readHeld(const HeldFile& held, QFile& file)
{
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), held.handle.get(), ::GetCurrentProcess(), &copy,
                           0, FALSE, DUPLICATE_SAME_ACCESS))
        return false;
    // QFile takes a C run-time descriptor, which then owns the handle.
    const int fd = ::_open_osfhandle(intptr_t(copy), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(copy);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        return false;
    }
    return file.seek(0);
}

} // namespace platform::win

// What the window and the start say of the rule, with Windows' remedies.
namespace platform {

QString passedOverText(const PassedOver& passed)
{
    const QString folder = parentPath(passed.path);
    QString why;
    switch (passed.why) {
    case Distrust::Link:
        why = QStringLiteral("es ist eine Verknüpfung (ein Link), und einem Link im "
                             "Spielverzeichnis folgt Marvolt nicht. Abhilfe: die Datei selbst "
                             "an seine Stelle legen");
        break;
    case Distrust::FileOwner:
        why = QStringLiteral("die Datei gehört einem anderen Benutzer. Abhilfe: unter "
                             "\"Eigenschaften\" > \"Sicherheit\" > \"Erweitert\" den Besitz "
                             "übernehmen");
        break;
    case Distrust::FileWritable:
        why = QStringLiteral("andere Benutzer dürfen die Datei ändern. Abhilfe: in ihren "
                             "Sicherheitseinstellungen (\"Eigenschaften\" > \"Sicherheit\") "
                             "das Schreiben nur sich selbst und den Administratoren erlauben");
        break;
    case Distrust::FolderOwner:
        why = QStringLiteral("ihr Ordner \"%1\" gehört einem anderen Benutzer. Abhilfe: unter "
                             "\"Eigenschaften\" > \"Sicherheit\" > \"Erweitert\" den Besitz "
                             "übernehmen")
                  .arg(folder);
        break;
    case Distrust::FolderWritable:
        why = QStringLiteral("andere Benutzer dürfen in ihrem Ordner \"%1\" Dateien anlegen "
                             "und austauschen. Abhilfe: in den Sicherheitseinstellungen des "
                             "Ordners (\"Eigenschaften\" > \"Sicherheit\") das Schreiben nur "
                             "sich selbst und den Administratoren erlauben")
                  .arg(folder);
        break;
    case Distrust::PathOwner:
        why = QStringLiteral("der Ordner \"%1\" auf dem Weg dorthin gehört einem anderen "
                             "Benutzer, der damit den ganzen Ordner gegen einen eigenen "
                             "austauschen könnte. Abhilfe: das Spiel in einen eigenen Ordner "
                             "legen")
                  .arg(passed.folder);
        break;
    case Distrust::PathWritable:
        why = QStringLiteral("andere Benutzer dürfen im Ordner \"%1\" auf dem Weg dorthin "
                             "Ordner löschen, umbenennen und so austauschen, auch den des "
                             "Spiels. Abhilfe: in den Sicherheitseinstellungen des Ordners "
                             "(\"Eigenschaften\" > \"Sicherheit\") das Löschen und Ändern "
                             "nur sich selbst und den Administratoren erlauben")
                  .arg(passed.folder);
        break;
    case Distrust::EveryoneWrites:
        return QStringLiteral("\"%1\" wurde übergangen: das Laufwerk kennt keine "
                              "Zugriffsrechte (etwa FAT), jeder darf dort jede Datei ändern. "
                              "Bitte ein Spielprogramm unter \"Datei\" > \"Spielprogramm "
                              "wählen\" > \"Durchsuchen…\" mit seinem Pfad wählen, oder das "
                              "Spiel auf ein NTFS-Laufwerk kopieren.")
            .arg(passed.path);
    }
    return QStringLiteral("\"%1\" wurde übergangen: %2, oder ein Spielprogramm mit seinem Pfad "
                          "wählen.")
        .arg(passed.path, why);
}

QString exposedProgramText(const ProgramLookup& program)
{
    if (!program.exposed)
        return {};
    const QString who = *program.exposed == Distrust::FileWritable ? QStringLiteral("die Datei")
                        : program.exposedFolder.isEmpty()
                            ? QStringLiteral("ihren Ordner")
                            : QStringLiteral("den Ordner \"%1\" auf dem Weg dorthin")
                                  .arg(program.exposedFolder);
    return QStringLiteral("Achtung: andere Benutzer dürfen %1 ändern (\"%2\"). Marvolt startet "
                          "genau die Datei, die es beim Start geprüft hat; Dateien neben ihr "
                          "(etwa DLLs) könnten aber andere hingelegt haben. Sicherer ist es, "
                          "das Schreiben dort nur sich selbst und den Administratoren zu "
                          "erlauben.")
        .arg(who, program.path);
}

bool othersMayChange(const ListedDirectory& dir, const QString&, const QFile& file)
{
    const HANDLE handle = file.handle() < 0 ? INVALID_HANDLE_VALUE
                                            : HANDLE(::_get_osfhandle(file.handle()));
    const win::Handle held = win::openHeld(dir);
    if (handle == INVALID_HANDLE_VALUE || !held.valid())
        return true;
    const win::Handle folder =
        win::openBelow(held.get(), std::wstring(), READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_OPEN,
                       FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT);
    if (!folder.valid() || win::distrustOf(folder.get(), true) || win::distrustOf(handle, false))
        return true;
    if (win::liesIn(handle, held.get()))
        return false;
    // Through a link: the folder the file really lies in counts too.
    const std::wstring real = win::finalPath(handle);
    if (real.empty())
        return true;
    const win::Handle lies(::CreateFileW(win::parentOf(real).c_str(),
                                         READ_CONTROL | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
    return !lies.valid() || win::distrustOf(lies.get(), true).has_value();
}

} // namespace platform
