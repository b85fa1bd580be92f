// A stand-in for DOSBox for Windows: 0.74-3 (built as DOSBox.exe), DOSBox
// Staging (DOSBox.exe with Staging's version information, STANDIN_STAGING)
// and DOSBox-X (dosbox-x.exe, STANDIN_X). It records what it was started
// with and checks it as that DOSBox would, writing recording.txt beside
// itself (UTF-8, one entry a line):
//   cwd <working directory>
//   line <the command line as it came>
//   arg <each argument>
//   conf <each configuration file read>, then "| <line>" for its lines
//   drive <letter> <directory mounted>
//   run <the program started on C:> <its arguments>
//   map <the bytes of the map D: holds, in hex>
//   fault <what DOSBox would have failed at or read otherwise>
// DOSBox 0.74 for Windows is built with SDL 1.2, whose start-up code splits
// the ANSI command line by its own rules (a quoted argument ends at a quote
// without a backslash before it; \" is a quote), and then takes -conf FILE
// (relative to the working directory), -userconf, -noconsole and -c COMMAND
// (at most 11). Staging and DOSBox-X are built with SDL2, whose start-up code
// splits the wide command line as CommandLineToArgvW does. Staging takes
// --noprimaryconf, --nolocalconf (without them it reads its own conf and
// the working directory's dosbox.conf), --conf FILE, -c COMMAND, --exit (it
// refuses an "exit" command that comes at once) and -noconsole; DOSBox-X
// takes -nopromptfolder (without it, started without a terminal, it waits for
// a folder), -conf FILE, -c COMMAND (at most 11) and -exit, opens no console
// and keeps IPXNET.COM in Z:\SYSTEM. The commands run in DOSBox's shell,
// which splits them at blanks.
#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>
#include <shellapi.h>

namespace {

enum class Variant { Classic, Staging, X };
#if defined(STANDIN_STAGING)
constexpr Variant variant = Variant::Staging;
#elif defined(STANDIN_X)
constexpr Variant variant = Variant::X;
#else
constexpr Variant variant = Variant::Classic;
#endif
constexpr std::size_t MaxCommands = 11;

std::string utf8(const std::wstring& text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

struct Recording {
    std::string text;
    void add(const char* key, const std::wstring& value)
    {
        text += key;
        text += ' ';
        text += utf8(value);
        text += '\n';
    }
    void fault(const std::wstring& why) { add("fault", why); }
};

bool isBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// The arguments as SDL 1.2's start-up code cuts the command line, the
// program's name first.
std::vector<std::wstring> sdlArguments(const std::wstring& line)
{
    std::vector<std::wstring> args;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        std::wstring arg;
        if (line[i] == L'"') {
            ++i;
            while (i < line.size() && !(line[i] == L'"' && (arg.empty() || arg.back() != L'\\')))
                arg += line[i++];
        } else {
            while (i < line.size() && !isBlank(line[i]))
                arg += line[i++];
        }
        ++i; // the character that ended it
        // In either, \" stands for a quote.
        std::wstring unescaped;
        for (const wchar_t c : arg) {
            if (c == L'"' && !unescaped.empty() && unescaped.back() == L'\\')
                unescaped.back() = L'"';
            else
                unescaped += c;
        }
        args.push_back(unescaped);
    }
    return args;
}

// A command as DOSBox's shell cuts it into words (blanks between them).
std::vector<std::wstring> words(const std::wstring& command)
{
    std::vector<std::wstring> out;
    std::wstring word;
    bool quoted = false;
    for (const wchar_t c : command) {
        if (c == L'"') {
            quoted = !quoted;
            continue;
        }
        if (c == L' ' && !quoted) {
            if (!word.empty())
                out.push_back(word);
            word.clear();
            continue;
        }
        word += c;
    }
    if (!word.empty())
        out.push_back(word);
    return out;
}

std::wstring upper(std::wstring text)
{
    if (!text.empty())
        ::CharUpperBuffW(text.data(), DWORD(text.size()));
    return text;
}

DWORD attributes(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str());
}

bool isDir(const std::wstring& path)
{
    const DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool isFile(const std::wstring& path)
{
    const DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool readFile(const std::wstring& path, std::string& bytes)
{
    FILE* in = _wfopen(path.c_str(), L"rb");
    if (!in)
        return false;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.append(buffer, n);
    std::fclose(in);
    return true;
}

// A DOS file name: up to eight characters, a dot, up to three, none of
// them one that DOS refuses.
bool isDosName(const std::wstring& name)
{
    const std::size_t dot = name.find(L'.');
    const std::wstring base = name.substr(0, dot);
    const std::wstring ext = dot == std::wstring::npos ? L"" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find(L'.') != std::wstring::npos)
        return false;
    for (const wchar_t c : base + ext) {
        if (c <= L' ' || c > L'~' || std::wstring(L"\"*+,/:;<=>?[\\]|").find(c) != std::wstring::npos)
            return false;
    }
    return true;
}

struct Dos {
    explicit Dos(Recording& recording) : out(recording) {}
    Recording& out;
    std::wstring drive[26];
    wchar_t current = 0;
    bool ipx = false;
    bool ran = false;
    bool exited = false;

    std::wstring& mounted(wchar_t letter) { return drive[(letter | 0x20) - L'a']; }

    void command(const std::wstring& line)
    {
        const std::vector<std::wstring> w = words(line);
        if (w.empty())
            return;
        const std::wstring verb = upper(w[0]);
        if (verb == L"MOUNT" && w.size() == 3 && upper(w[1]) == L"-U" && w[2].size() == 1 &&
            iswalpha(w[2][0])) {
            mounted(w[2][0]).clear();
        } else if (verb == L"MOUNT" && w.size() == 3 && w[1].size() == 1 && iswalpha(w[1][0])) {
            if (!isDir(w[2])) {
                out.fault(L"mount: Directory " + w[2] + L" doesn't exist.");
                return;
            }
            mounted(w[1][0]) = w[2];
            out.add("drive", std::wstring(1, wchar_t(towlower(w[1][0]))) + L" " + w[2]);
        } else if (verb.size() == 2 && verb[1] == L':' && iswalpha(verb[0]) && w.size() == 1) {
            if (mounted(verb[0]).empty())
                out.fault(L"drive " + verb + L" does not exist");
            else
                current = wchar_t(towlower(verb[0]));
        } else if (verb == L"IPXNET" || verb == L"IPXNET.COM" || verb == L"Z:\\IPXNET.COM" ||
                   verb == L"Z:\\SYSTEM\\IPXNET.COM") {
            if (!ipx)
                out.fault(L"ipxnet without ipx=true in a configuration read");
            const bool inSystem = verb == L"Z:\\SYSTEM\\IPXNET.COM";
            if (inSystem != (variant == Variant::X))
                out.fault(L"Illegal command: " + w[0]);
            out.add("ipxnet", line);
        } else if (verb == L"EXIT") {
            if (!ran)
                out.fault(L"exit before any program ran");
            // Staging refuses an exit within 1.5 s of its start.
            if (variant == Variant::Staging)
                out.fault(L"exit refused: the program quit at once");
            exited = true;
        } else {
            run(w);
        }
    }

    // A program on the current drive, with -map D:\NAME (or D:\ alone).
    void run(const std::vector<std::wstring>& w)
    {
        if (!current) {
            out.fault(L"no current drive for " + w[0]);
            return;
        }
        std::wstring line;
        for (const std::wstring& word : w)
            line += (line.empty() ? L"" : L" ") + word;
        out.add("run", line);
        ran = true;
        const std::wstring dir = mounted(current);
        if (!isDosName(w[0]) || !isFile(dir + L"\\" + w[0]))
            out.fault(L"Illegal command: " + w[0]);
        for (std::size_t i = 1; i < w.size(); ++i) {
            const std::wstring arg = upper(w[i]);
            if (arg.size() < 3 || arg[1] != L':' || arg[2] != L'\\')
                continue;
            const std::wstring name = w[i].substr(3);
            if (name.empty())
                continue; // a drive's root: no map chosen
            const std::wstring on = mounted(arg[0]);
            std::string bytes;
            if (on.empty() || !isDosName(name) || !readFile(on + L"\\" + name, bytes)) {
                out.fault(L"no file " + w[i]);
                continue;
            }
            std::wstring hex;
            for (const unsigned char c : bytes) {
                wchar_t two[3];
                std::swprintf(two, 3, L"%02x", c);
                hex += two;
            }
            out.add("map", hex);
        }
    }
};

std::wstring here()
{
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L'\\'));
}

} // namespace

int wmain()
{
    Recording out;
    wchar_t cwd[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH + 1, cwd);
    out.add("cwd", cwd);
    const std::wstring line = ::GetCommandLineW();
    out.add("line", line);

    std::vector<std::wstring> args;
    if (variant == Variant::Classic) {
        // SDL 1.2 reads the command line in the ANSI code page: only plain
        // ASCII arrives as it was sent.
        for (const wchar_t c : line) {
            if (c < L' ' || c > L'~') {
                out.fault(L"a character outside ASCII on the command line");
                break;
            }
        }
        // DOSBox's arguments are SDL's cut, not the C library's.
        args = sdlArguments(line);
    } else {
        // SDL2's start-up code: CommandLineToArgvW on the wide command line.
        int count = 0;
        LPWSTR* split = ::CommandLineToArgvW(line.c_str(), &count);
        for (int i = 0; split && i < count; ++i)
            args.push_back(split[i]);
        ::LocalFree(split);
    }
    if (!args.empty())
        args.erase(args.begin());

    Dos dos(out);
    std::vector<std::wstring> commands;
    bool noPrimary = false, noLocal = false, exitOption = false, noPrompt = false;
    const std::wstring confOption = variant == Variant::Staging ? L"--CONF" : L"-CONF";
    for (std::size_t i = 0; i < args.size(); ++i) {
        out.add("arg", args[i]);
        const std::wstring option = upper(args[i]);
        if (variant == Variant::Classic && option == L"-USERCONF")
            continue;
        if (variant != Variant::X && option == L"-NOCONSOLE")
            continue;
        if (variant == Variant::Staging && option == L"--NOPRIMARYCONF") {
            noPrimary = true;
            continue;
        }
        if (variant == Variant::Staging && option == L"--NOLOCALCONF") {
            noLocal = true;
            continue;
        }
        if ((variant == Variant::Staging && option == L"--EXIT") ||
            (variant == Variant::X && option == L"-EXIT")) {
            exitOption = true;
            continue;
        }
        if (variant == Variant::X && option == L"-NOPROMPTFOLDER") {
            noPrompt = true;
            continue;
        }
        if ((option == confOption || option == L"-C") && i + 1 < args.size()) {
            const std::wstring value = args[++i];
            out.add("arg", value);
            if (option == L"-C") {
                commands.push_back(value);
                continue;
            }
            std::string text;
            if (!readFile(value, text)) {
                out.fault(L"CONFIG: cannot read " + value);
                continue;
            }
            out.add("conf", value);
            std::size_t start = 0;
            while (start < text.size()) {
                std::size_t end = text.find('\n', start);
                if (end == std::string::npos)
                    end = text.size();
                std::string confLine = text.substr(start, end - start);
                if (!confLine.empty() && confLine.back() == '\r')
                    confLine.pop_back();
                out.text += "| " + confLine + "\n";
                if (confLine == "ipx=true")
                    dos.ipx = true;
                start = end + 1;
            }
            continue;
        }
        out.fault(L"not an option of this DOSBox's: " + args[i]);
    }
    if (variant == Variant::Staging && !(noPrimary && noLocal))
        out.fault(L"reads its own conf and the start folder's beside those named");
    if (variant == Variant::X && !noPrompt)
        out.fault(L"asks for a folder and waits");
    if (variant != Variant::Staging && commands.size() > MaxCommands)
        out.fault(L"more than 11 -c commands: the rest are dropped");
    for (const std::wstring& command : commands)
        dos.command(command);
    if (!dos.exited && !exitOption)
        out.fault(L"DOSBox stays open after the game");

    const std::wstring dir = here();
    FILE* file = _wfopen((dir + L"\\recording.tmp").c_str(), L"wb");
    if (!file)
        return 1;
    std::fwrite(out.text.data(), 1, out.text.size(), file);
    std::fclose(file);
    return ::MoveFileExW((dir + L"\\recording.tmp").c_str(), (dir + L"\\recording.txt").c_str(),
                         MOVEFILE_REPLACE_EXISTING)
               ? 0
               : 1;
}
