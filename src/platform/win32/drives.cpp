#include "platform/drives.h"

#include "platform/paths.h"
#include "platform/win32/winio.h"

// Drives on Windows: the drive letters, each with its own current directory,
// which Windows keeps for a process in the hidden variables "=C:", "=D:", ...
// (where the command prompt keeps them too).
namespace platform {

namespace {

// "=C:" for the drive of `path`; empty for a path without a drive letter.
std::wstring driveVariable(const QString& path)
{
    const QString root = pathRoot(path);
    if (root.size() != 3)
        return {};
    return L"=" + root.left(2).toUpper().toStdWString();
}

} // namespace

QStringList mountedVolumes()
{
    QStringList volumes;
    const DWORD mask = ::GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        if (mask & (DWORD(1) << letter))
            volumes.append(QChar(u'A' + letter) + QStringLiteral(":\\"));
    }
    return volumes;
}

QString volumeDisplayName(const QString& volume)
{
    const QString drive = volume.left(2).toLower();
    wchar_t label[MAX_PATH + 1] = {};
    // Without a medium (an empty card reader) no label can be read.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS);
    const bool named = ::GetVolumeInformationW(win::wide(volume).c_str(), label, MAX_PATH + 1,
                                               nullptr, nullptr, nullptr, nullptr, 0) &&
                       label[0] != L'\0';
    ::SetErrorMode(oldMode);
    return named ? QStringLiteral("%1 [%2]").arg(drive, win::fromWide(label)) : drive;
}

QString volumeOf(const QString& path, const QStringList& volumes)
{
    const QString root = pathRoot(path);
    for (const QString& volume : volumes) {
        if (volume.compare(root, Qt::CaseInsensitive) == 0)
            return volume;
    }
    return root;
}

void rememberDirectory(const QString& path)
{
    const std::wstring variable = driveVariable(path);
    if (!variable.empty())
        ::SetEnvironmentVariableW(variable.c_str(), win::wide(cleanDirPath(path)).c_str());
}

QString currentDirectoryOf(const QString& volume)
{
    // "C:" alone is the current directory of drive C:, as Windows resolves it.
    const std::wstring drive = win::wide(volume.left(2));
    wchar_t full[MAX_PATH + 1] = {};
    const DWORD n = ::GetFullPathNameW(drive.c_str(), MAX_PATH + 1, full, nullptr);
    if (n == 0 || n > MAX_PATH)
        return volume;
    const QString dir = cleanDirPath(win::fromWide(full));
    return isDirectory(dir) ? dir : volume;
}

} // namespace platform
