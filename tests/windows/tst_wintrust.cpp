// What a game directory that others may share can slip into a start on
// Windows: a program or dosbox.conf counts only when it belongs to the player
// or the administrator and nobody else may write it, is the entry itself and
// not a link, and stays the file that was checked until the start has run.
//
// Under Wine a file's security descriptor is made from its Unix owner and mode
// bits: a file of another Unix user shows an owner that is not the player,
// and a file anyone may write shows Everyone with write access; an access
// list set through the API is turned back into mode bits, named users and
// groups are lost. So the decision is tested on descriptors built here, and
// the real files with what Wine can show.
#include "common/testgame.h"
#include "launch/fakeprogram.h"
#include "launch/startaktion.h"
#include "launch/startplan.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/win32/trust.h"
#include "platform/win32/winio.h"
#include "windows/wine.h"

#include <QDir>
#include <QTest>

#include <aclapi.h>
#include <memory>
#include <sddl.h>

namespace {

const QString NoMessage = QStringLiteral("(no message)");
const QString Player = QStringLiteral("S-1-5-21-1-2-3-1000");
const QString Other = QStringLiteral("S-1-5-21-1-2-3-1001");
const QString TrustedInstaller =
    QStringLiteral("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464");

struct LocalFree {
    void operator()(void* p) const { ::LocalFree(p); }
};
using LocalPtr = std::unique_ptr<void, LocalFree>;

LocalPtr descriptorOf(const QString& sddl)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.toStdWString().c_str(),
                                                                SDDL_REVISION_1, &sd, nullptr))
        return nullptr;
    return LocalPtr(sd);
}

LocalPtr sidOf(const QString& text)
{
    PSID sid = nullptr;
    if (!::ConvertStringSidToSidW(text.toStdWString().c_str(), &sid))
        return nullptr;
    return LocalPtr(sid);
}

// The running player's own SID, as SDDL writes it.
QString playerSid()
{
    platform::win::Handle token;
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
        return {};
    token.reset(raw);
    char buffer[256];
    DWORD size = 0;
    if (!::GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size))
        return {};
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text))
        return {};
    const LocalPtr owned(text);
    return QString::fromWCharArray(text);
}

// Everyone may write the file, as the owner can allow on Windows (Wine makes
// it mode 0777).
bool letEveryoneWrite(const QString& path)
{
    const LocalPtr sd = descriptorOf(
        QStringLiteral("D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;%1)(A;;FA;;;WD)").arg(playerSid()));
    return sd && ::SetFileSecurityW(platform::win::wide(path).c_str(), DACL_SECURITY_INFORMATION,
                                    sd.get());
}

// Runs a Unix program from under Wine (which starts ELF programs too); Wine
// does not wait for it, so the caller waits for what it does.
bool runUnix(const QString& program, const QStringList& arguments)
{
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return false;
    QStringList args{program};
    for (const QString& argument : arguments) {
        if (!argument.contains(u'\\')) {
            args.append(argument);
            continue;
        }
        char* name = unixName(platform::win::wide(argument).c_str());
        if (!name)
            return false;
        args.append(QString::fromUtf8(name));
        ::HeapFree(::GetProcessHeap(), 0, name);
    }
    std::wstring line;
    for (const QString& arg : args)
        line += L"\"" + arg.toStdWString() + L"\" ";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    const std::wstring file = L"Z:\\bin\\" + program.toStdWString();
    if (!::CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started))
        return false;
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return true;
}

QString ownerOf(const QString& path)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetNamedSecurityInfoW(platform::win::wide(path).c_str(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                                &sd) != ERROR_SUCCESS)
        return {};
    const LocalPtr owned(sd);
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(owner, &text))
        return {};
    const LocalPtr ownedText(text);
    return QString::fromWCharArray(text);
}

// The last two: the file's folder anyone may write, or the folder above that,
// the file itself the player's.
enum How { EveryoneWrites, OtherOwner, Link, FolderEveryoneWrites, AboveEveryoneWrites };

// Gives a file that a test gave to another Unix user back to root, so that
// the test's folder can be removed (Wine shows it read-only otherwise).
class OwnerBack {
public:
    explicit OwnerBack(QString path) : m_path(std::move(path)) {}
    ~OwnerBack()
    {
        if (m_path.isEmpty())
            return;
        runUnix(QStringLiteral("chown"), {QStringLiteral("0"), m_path});
        for (int i = 0; i < 100 && ownerOf(m_path) != playerSid(); ++i)
            QTest::qWait(50);
    }
    OwnerBack(const OwnerBack&) = delete;
    OwnerBack& operator=(const OwnerBack&) = delete;

private:
    QString m_path;
};

// Makes the file at `path` (or, for Link, a link there to `target`) what `how`
// says; a reason to skip when this system cannot.
QString plant(const QString& path, How how, const QString& target)
{
    switch (how) {
    case EveryoneWrites:
        return letEveryoneWrite(path) ? QString() : QStringLiteral("SetFileSecurityW failed");
    case FolderEveryoneWrites:
        return letEveryoneWrite(platform::parentPath(path))
                   ? QString()
                   : QStringLiteral("SetFileSecurityW failed on the folder");
    case AboveEveryoneWrites:
        return letEveryoneWrite(platform::parentPath(platform::parentPath(path)))
                   ? QString()
                   : QStringLiteral("SetFileSecurityW failed on the folder above");
    case OtherOwner:
        // Windows gives a file to another owner only with the restore
        // privilege; Wine shows a Unix owner, which root can change.
        if (!underWine())
            return QStringLiteral("giving a file to another user needs SeRestorePrivilege");
        runUnix(QStringLiteral("chown"), {QStringLiteral("65534"), path});
        for (int i = 0; i < 100 && ownerOf(path) == playerSid(); ++i)
            QTest::qWait(50);
        return ownerOf(path) != playerSid() && !ownerOf(path).isEmpty()
                   ? QString()
                   : QStringLiteral("only root can give a file to another Unix user");
    case Link:
        if (underWine()) {
            runUnix(QStringLiteral("ln"), {QStringLiteral("-s"), target, path});
            for (int i = 0; i < 100 && platform::win::attributesOf(platform::win::wide(path)) ==
                                           INVALID_FILE_ATTRIBUTES;
                 ++i)
                QTest::qWait(50);
            return platform::win::attributesOf(platform::win::wide(path)) != INVALID_FILE_ATTRIBUTES
                       ? QString()
                       : QStringLiteral("no ln to make a Unix link");
        }
        return ::CreateSymbolicLinkW(platform::win::wide(path).c_str(),
                                     platform::win::wide(target).c_str(),
                                     SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
                   ? QString()
                   : QStringLiteral("symbolic links need developer mode or a privilege");
    }
    return {};
}

QString recordOf(const TestGame& game, const QString& name)
{
    return game.path(QStringLiteral("rec-") + name);
}

} // namespace

class TestWinTrust : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decision_data();
    void decision();
    void nullAccessList();
    void plantedProgram_data();
    void plantedProgram();
    void heldUntilStarted();
    void dosBoxSettings_data();
    void dosBoxSettings();
    void dosProgramPassedOver();
    void chosenIsChecked_data();
    void chosenIsChecked();
};

void TestWinTrust::decision_data()
{
    QTest::addColumn<QString>(
        "sddl"); // {me} the player, {other} another user, {ti} TrustedInstaller
    QTest::addColumn<bool>("trusted");

    QTest::newRow("the player's, as made in the profile")
        << "O:{me}D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;{me})" << true;
    QTest::newRow("the administrators', others read and run")
        << "O:BAD:(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;BU)(A;;0x1200a9;;;AU)" << true;
    QTest::newRow("SYSTEM's") << "O:SYD:(A;;FA;;;SY)(A;;0x1200a9;;;WD)" << true;
    QTest::newRow("TrustedInstaller's") << "O:{ti}D:(A;;FA;;;{ti})(A;;0x1200a9;;;BU)" << true;
    QTest::newRow("an empty access list: nobody may do anything") << "O:{me}D:" << true;
    QTest::newRow("others may change its attributes only")
        << "O:{me}D:(A;;FA;;;{me})(A;;0x100;;;WD)" << true;
    QTest::newRow("a write for new files only")
        << "O:{me}D:(A;;FA;;;{me})(A;OICIIO;FA;;;WD)" << true;
    QTest::newRow("a denial") << "O:{me}D:(A;;FA;;;{me})(D;;FA;;;WD)" << true;
    QTest::newRow("the owner's rights") << "O:BAD:(A;;FA;;;OW)" << true;

    QTest::newRow("another user's") << "O:{other}D:(A;;FA;;;{other})" << false;
    QTest::newRow("owned by Users") << "O:BUD:(A;;FA;;;SY)" << false;
    QTest::newRow("owned by Everyone") << "O:WDD:(A;;FA;;;SY)" << false;
    QTest::newRow("without an access list") << "O:{me}" << false;
    QTest::newRow("Everyone may write") << "O:{me}D:(A;;FA;;;{me})(A;;FW;;;WD)" << false;
    QTest::newRow("Users may append") << "O:{me}D:(A;;FA;;;{me})(A;;0x4;;;BU)" << false;
    QTest::newRow("Authenticated Users may modify")
        << "O:BAD:(A;;FA;;;BA)(A;;0x1301bf;;;AU)" << false;
    QTest::newRow("another user may write data")
        << "O:{me}D:(A;;FA;;;{me})(A;;0x2;;;{other})" << false;
    QTest::newRow("another user may change the access list")
        << "O:{me}D:(A;;FA;;;{me})(A;;WD;;;{other})" << false;
    QTest::newRow("another user may take it over")
        << "O:{me}D:(A;;FA;;;{me})(A;;WO;;;{other})" << false;
    QTest::newRow("another user may delete it")
        << "O:{me}D:(A;;FA;;;{me})(A;;SD;;;{other})" << false;
    QTest::newRow("Everyone, generic write") << "O:{me}D:(A;;GW;;;WD)" << false;
    QTest::newRow("Users, generic all") << "O:SYD:(A;;GA;;;BU)" << false;
    QTest::newRow("Guests may write") << "O:{me}D:(A;;FA;;;{me})(A;;FW;;;BG)" << false;
    QTest::newRow("the player's group, not the player")
        << "O:{me}D:(A;;FA;;;S-1-5-21-1-2-3-513)" << false;
}

void TestWinTrust::decision()
{
    QFETCH(QString, sddl);
    QFETCH(bool, trusted);
    sddl.replace(QStringLiteral("{me}"), Player)
        .replace(QStringLiteral("{other}"), Other)
        .replace(QStringLiteral("{ti}"), TrustedInstaller);
    const LocalPtr sd = descriptorOf(sddl);
    QVERIFY2(sd, qPrintable(sddl));
    const LocalPtr player = sidOf(Player);
    QVERIFY(player);
    QCOMPARE(platform::win::isTrustedDescriptor(sd.get(), player.get()), trusted);
}

// A null access list lets everyone do anything. (Wine's SDDL reader makes
// NO_ACCESS_CONTROL an empty list, which denies everything: built by hand.)
void TestWinTrust::nullAccessList()
{
    const LocalPtr player = sidOf(Player);
    QVERIFY(player);
    SECURITY_DESCRIPTOR sd;
    QVERIFY(::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    QVERIFY(::SetSecurityDescriptorOwner(&sd, player.get(), FALSE));
    QVERIFY(::SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
    QVERIFY(!platform::win::isTrustedDescriptor(&sd, player.get()));
}

// A planted port or game program counts as not there: the one on PATH runs.
void TestWinTrust::plantedProgram_data()
{
    QTest::addColumn<QString>("name"); // in the game directory
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("onPath");
    QTest::newRow("port anyone may write") << "eduke32.exe" << int(EveryoneWrites) << "eduke32.exe";
    QTest::newRow("port of another user") << "EDuke32.exe" << int(OtherOwner) << "eduke32.exe";
    QTest::newRow("port as a link") << "eduke32.exe" << int(Link) << "eduke32.exe";
    QTest::newRow("game program anyone may write")
        << "DUKE3D.EXE" << int(EveryoneWrites) << "duke3d.exe";
    QTest::newRow("game program of another user")
        << "duke3d.exe" << int(OtherOwner) << "duke3d.exe";
    QTest::newRow("network launcher as a link") << "COMMIT.EXE" << int(Link) << "commit.exe";
    QTest::newRow("port in a folder anyone may write")
        << "eduke32.exe" << int(FolderEveryoneWrites) << "eduke32.exe";
    QTest::newRow("port below a folder anyone may write")
        << "eduke32.exe" << int(AboveEveryoneWrites) << "eduke32.exe";
    QTest::newRow("game program below a folder anyone may write")
        << "DUKE3D.EXE" << int(AboveEveryoneWrites) << "duke3d.exe";
}

void TestWinTrust::plantedProgram()
{
    QFETCH(QString, name);
    QFETCH(int, how);
    QFETCH(QString, onPath);

    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    game.mkdir(QStringLiteral("elsewhere"));
    const QString planted = game.path(QStringLiteral("game/") + name);
    const QString target = game.path(QStringLiteral("elsewhere/prog.exe"));
    const OwnerBack back(how == OtherOwner && underWine() ? planted : QString());
    fake::writeProgram(how == Link ? target : planted, recordOf(game, QStringLiteral("planted")));
    const QString reason = plant(planted, How(how), target);
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    fake::writeProgram(game.path(QStringLiteral("bin/") + onPath),
                       recordOf(game, QStringLiteral("path")));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/ARENA.MAP"), "map");

    const int net = onPath == u"commit.exe" ? 1 : 0;
    const launch::StartRequest request{game.dukeVerz(), net, QStringLiteral("2"), game.gameDir(),
                                       QStringLiteral("ARENA.MAP")};
    // The tip names the file passed over, and why.
    const QString tip = launch::describePlan(launch::planStart(request));
    QVERIFY2(
        tip.startsWith(QStringLiteral("Startet %1 aus dem Suchpfad (PATH)\n\n")
                           .arg(onPath == u"eduke32.exe" ? QStringLiteral("eduke32") : onPath)),
        qPrintable(tip));
    const QString why = how == Link         ? QStringLiteral("es ist eine Verknüpfung")
                        : how == OtherOwner ? QStringLiteral("die Datei gehört einem anderen")
                        : how == EveryoneWrites
                            ? QStringLiteral("andere Benutzer dürfen die Datei ändern")
                        : how == AboveEveryoneWrites
                            ? QStringLiteral("andere Benutzer dürfen im Ordner \"%1\" auf dem "
                                             "Weg dorthin")
                                  .arg(QDir::toNativeSeparators(game.root()))
                            : QStringLiteral("andere Benutzer dürfen in ihrem Ordner");
    QVERIFY2(tip.contains(QStringLiteral("%1\" wurde übergangen: %2").arg(name, why)),
             qPrintable(tip));
    if (net == 0) {
        QCOMPARE(launch::Startaktion(request).value_or(NoMessage), NoMessage);
        QTRY_VERIFY(fake::hasRecord(recordOf(game, QStringLiteral("path"))));
    }
    QCOMPARE(fake::starts(recordOf(game, QStringLiteral("planted"))), 0);
}

// From the check to the start the program stays the file that was checked:
// nobody may write it, rename another file onto its name or delete it while
// the plan holds it; once the start is over, nothing holds it any more.
void TestWinTrust::heldUntilStarted()
{
    TestGame game;
    const QString program = game.path(QStringLiteral("game/eduke32.exe"));
    const std::wstring file = platform::win::wide(program);
    fake::writeProgram(program, recordOf(game, QStringLiteral("checked")));
    fake::writeProgram(game.path(QStringLiteral("swapped.exe")),
                       recordOf(game, QStringLiteral("swapped")));
    const std::wstring swapped = platform::win::wide(game.path(QStringLiteral("swapped.exe")));
    game.write(QStringLiteral("game/ARENA.MAP"), "map");
    fake::PathGuard path(game.path(QStringLiteral("nothing")));
    const launch::StartRequest request{game.dukeVerz(), 0, QStringLiteral("2"), game.gameDir(),
                                       QStringLiteral("ARENA.MAP")};
    {
        const launch::StartPlan plan = launch::planStart(request);
        QCOMPARE(plan.kind(), launch::RouteKind::Port);
        const platform::win::Handle writer(::CreateFileW(
            file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, 0, nullptr));
        QVERIFY(!writer.valid());
        QVERIFY(!::MoveFileExW(swapped.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));
        QVERIFY(!::DeleteFileW(file.c_str()));
        QCOMPARE(launch::Startaktion(request, plan).value_or(NoMessage), NoMessage);
    }
    QTRY_VERIFY(fake::hasRecord(recordOf(game, QStringLiteral("checked"))));
    QCOMPARE(fake::starts(recordOf(game, QStringLiteral("swapped"))), 0);

    const DWORD pid = DWORD(fake::readRecord(recordOf(game, QStringLiteral("checked"))).pid);
    const platform::win::Handle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (process.valid())
        ::WaitForSingleObject(process.get(), 10000);
    QVERIFY(::MoveFileExW(swapped.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));
}

// The game directory's dosbox.conf, read only when trusted.
void TestWinTrust::dosBoxSettings_data()
{
    QTest::addColumn<int>("how"); // -1 as written by the player
    QTest::addColumn<bool>("read");
    QTest::newRow("the player's") << -1 << true;
    QTest::newRow("anyone may write it") << int(EveryoneWrites) << false;
    QTest::newRow("another user's") << int(OtherOwner) << false;
    QTest::newRow("a link") << int(Link) << false;
    QTest::newRow("in a folder anyone may write") << int(FolderEveryoneWrites) << false;
}

void TestWinTrust::dosBoxSettings()
{
    QFETCH(int, how);
    QFETCH(bool, read);
    TestGame game;
    const QByteArray settings = "[autoexec]\r\nmount c .\r\n";
    const QString conf = game.path(QStringLiteral("game/dosbox.conf"));
    const QString target = game.path(QStringLiteral("elsewhere.conf"));
    const OwnerBack back(how == OtherOwner && underWine() ? conf : QString());
    game.write(how == Link ? QStringLiteral("elsewhere.conf") : QStringLiteral("game/dosbox.conf"),
               settings);
    if (how >= 0) {
        const QString reason = plant(conf, How(how), target);
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
    }
    const std::optional<QByteArray> got =
        platform::readTrustedFile(game.gameDir(), QStringLiteral("dosbox.conf"), 4096);
    QCOMPARE(got.has_value(), read);
    if (read) {
        QCOMPARE(*got, settings);
        QVERIFY(!platform::readTrustedFile(game.gameDir(), QStringLiteral("dosbox.conf"), 10));
    }
}

// The DOS program counts by the same rule: in a folder anyone may write it
// is not run in DOSBox, and the start says which file and why.
void TestWinTrust::dosProgramPassedOver()
{
    TestGame game;
    game.mkdir(QStringLiteral("bin"));
    fake::writeProgram(game.path(QStringLiteral("bin/DOSBox.exe")),
                       recordOf(game, QStringLiteral("dosbox")));
    fake::PathGuard path(game.path(QStringLiteral("bin")));
    game.write(QStringLiteral("game/DUKE3D.EXE"), QByteArray("MZP\x00\x02\x00", 6));
    game.write(QStringLiteral("game/ARENA.MAP"), "map");
    const QString reason =
        plant(game.path(QStringLiteral("game/DUKE3D.EXE")), FolderEveryoneWrites, {});
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    const launch::StartRequest request{game.dukeVerz(), 0, QStringLiteral("2"), game.gameDir(),
                                       QStringLiteral("ARENA.MAP")};
    QCOMPARE(launch::planStart(request).kind(), launch::RouteKind::DosProgramRefused);
    const QString message = launch::Startaktion(request).value_or(NoMessage);
    QVERIFY2(message.contains(QStringLiteral("DUKE3D.EXE wird nicht gestartet")) &&
                 message.contains(QStringLiteral("andere Benutzer dürfen in ihrem Ordner")),
             qPrintable(message));
    QCOMPARE(fake::starts(recordOf(game, QStringLiteral("dosbox"))), 0);
}

// A program chosen by its path stays the player's choice, but it must belong
// to the player or the administrator, else the start is refused; where
// others may change it or its folder, the choice is marked so (the window
// warns), and what starts is the file that was checked.
void TestWinTrust::chosenIsChecked_data()
{
    QTest::addColumn<int>("how"); // -1: the player's own, in a folder of theirs
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("exposed");
    QTest::newRow("the player's own") << -1 << false << false;
    QTest::newRow("anyone may write it") << int(EveryoneWrites) << false << true;
    QTest::newRow("anyone may write its folder") << int(FolderEveryoneWrites) << false << true;
    QTest::newRow("anyone may write the folder above") << int(AboveEveryoneWrites) << false << true;
    QTest::newRow("another user's") << int(OtherOwner) << true << false;
}

void TestWinTrust::chosenIsChecked()
{
    QFETCH(int, how);
    QFETCH(bool, refused);
    QFETCH(bool, exposed);

    TestGame game;
    game.mkdir(QStringLiteral("chosen"));
    const QString program = game.path(QStringLiteral("chosen/eduke32.exe"));
    const OwnerBack back(how == OtherOwner && underWine() ? program : QString());
    fake::writeProgram(program, recordOf(game, QStringLiteral("chosen")));
    if (how >= 0) {
        const QString reason = plant(program, How(how), {});
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
    }
    const platform::ProgramLookup held = platform::holdChosenProgram(program);
    QCOMPARE(held.error.has_value(), refused);
    if (refused) {
        QCOMPARE(held.error->code, platform::err::ForeignProgram);
    } else {
        QCOMPARE(held.exposed.has_value(), exposed);
    }

    game.setProfile("[Marvolt]\r\nSpielprogramm=" + program.toUtf8() + "\r\n");
    game.write(QStringLiteral("game/ARENA.MAP"), "map");
    const launch::StartRequest request{game.dukeVerz(), 0, QStringLiteral("2"), game.gameDir(),
                                       QStringLiteral("ARENA.MAP")};
    const QString message = launch::Startaktion(request).value_or(NoMessage);
    if (refused) {
        QVERIFY2(message.contains(QStringLiteral("Das Programm gehört einem anderen Benutzer")),
                 qPrintable(message));
        QTest::qWait(300);
        QCOMPARE(fake::starts(recordOf(game, QStringLiteral("chosen"))), 0);
    } else {
        QCOMPARE(message, NoMessage);
        QTRY_VERIFY(fake::hasRecord(recordOf(game, QStringLiteral("chosen"))));
    }
}

QTEST_GUILESS_MAIN(TestWinTrust)
#include "tst_wintrust.moc"
