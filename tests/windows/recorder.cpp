// A stand-in for the game: records what it was started with, as the game's
// own start-up code splits its command line, into recording.txt in its working
// directory (the working directory first, then each argument, one a line,
// UTF-8), written to a temporary and renamed so that a reader never sees half.
#include <cstdio>
#include <string>
#include <windows.h>

namespace {
std::string utf8(const wchar_t* text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    wchar_t cwd[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH + 1, cwd);
    std::string text = utf8(cwd) + "\n";
    for (int i = 1; i < argc; ++i)
        text += utf8(argv[i]) + "\n";
    FILE* out = _wfopen(L"recording.tmp", L"wb");
    if (!out)
        return 1;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return ::MoveFileExW(L"recording.tmp", L"recording.txt", MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
