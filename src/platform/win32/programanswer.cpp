/*
 * Describes a program file from its version resource alone. programStamp and programAnswer return
 * nothing here, whatever they are asked. programVersionInfo loads the resource into one buffer,
 * takes the first language and code page pair listed there, and looks up three strings under that
 * pair.
 */
#include "platform/programanswer.h"

#include "platform/win32/winio.h"

#include <vector>

namespace platform {

// On Windows a DOSBox says what it is through its version information, read
// without starting it (programVersionInfo): nothing is run here.
std::optional<QByteArray> programStamp(const ProgramLookup&)
{
    return std::nullopt;
}

std::optional<QByteArray> programAnswer(const ProgramLookup&, const QStringList&, int, qint64)
{
    return std::nullopt;
}

std::optional<ProgramVersionInfo> programVersionInfo(const QString& path)
{
    const std::wstring file = win::wide(path);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<char> info(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, info.data()))
        return std::nullopt;
    struct Translation {
        WORD language, codePage;
    };
    // Will point into info, so it is not freed and holds only while that buffer lives. Just the
    // first pair is used, and a block too short for one gives no result.
    Translation* translations = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                          reinterpret_cast<void**>(&translations), &length) ||
        length < sizeof(Translation))
        return std::nullopt;
    // Language 0x0409 with code page 0x04B0 gives \StringFileInfo\040904b0\, each number padded to
    // four hex digits.
    const QString block = QStringLiteral("\\StringFileInfo\\%1%2\\")
                              .arg(translations->language, 4, 16, QLatin1Char('0'))
                              .arg(translations->codePage, 4, 16, QLatin1Char('0'));
    const auto value = [&](const wchar_t* key) {
        wchar_t* text = nullptr;
        UINT chars = 0;
        // A string the file says is longer than what it holds is cut at its end.
        if (!::VerQueryValueW(info.data(), win::wide(block + QString::fromWCharArray(key)).c_str(),
                              reinterpret_cast<void**>(&text), &chars) ||
            chars == 0 || !text)
            return QString();
        const wchar_t* end = text;
        const wchar_t* limit = reinterpret_cast<const wchar_t*>(info.data() + info.size());
        while (end < limit && end < text + chars && *end)
            ++end;
        return QString::fromWCharArray(text, int(end - text)).trimmed();
    };
    // A string that is missing leaves its field empty; the result still counts as found.
    return ProgramVersionInfo{value(L"ProductName"), value(L"ProductVersion"),
                              value(L"FileVersion")};
}

} // namespace platform
