// The Windows form of the tests' recording stand-in for the game, its
// launcher or DOSBox (tests/launch/fakeprogram.h copies it into place). What
// to record where is appended to the program file itself:
//   <record> '\n' <gate> '\n' <port> <their length, 4 bytes little-endian> "MVSTANDN"
// (UTF-8). With a gate, it waits (up to ten seconds) until that file exists. Then it
// adds its process id as a line to <record>.starts and writes, into
// <record>.tmp, renamed to <record> when whole:
//   args  each argument as the C run-time split the command line, UTF-8, each
//         followed by a NUL byte
//   cwd   the working directory
//   pid   its process id
// With a port (eduke32, raze or jfduke3d) it then looks for the game data and
// the map as that source port does (tests/launch/portstandin.h; a zip as
// tests/launch/portzip.h reads it) and records
//   grp       the game data file found, empty when none
//   map       the map file found (a loose map, or the zip that held it),
//             empty when none
//   mapentry  the map's name inside that zip as stored, else empty
//   mapbytes  the map's bytes as the port read them
#include "launch/portzip.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

namespace {

std::string utf8(const std::wstring& text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

std::wstring wide(const std::string& text)
{
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

bool writeFile(const std::wstring& path, const std::string& bytes, bool append = false)
{
    FILE* out = _wfopen(path.c_str(), append ? L"ab" : L"wb");
    if (!out)
        return false;
    const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && whole;
}

// The record and gate appended to this program's own file.
bool readOrders(std::wstring& record, std::wstring& gate, std::string& port)
{
    wchar_t self[32768] = {};
    if (!::GetModuleFileNameW(nullptr, self, 32768))
        return false;
    FILE* in = _wfopen(self, L"rb");
    if (!in)
        return false;
    char tail[12] = {};
    std::string orders;
    if (std::fseek(in, -12, SEEK_END) == 0 && std::fread(tail, 1, 12, in) == 12 &&
        std::memcmp(tail + 4, "MVSTANDN", 8) == 0) {
        const unsigned long size = (unsigned char)tail[0] | (unsigned char)tail[1] << 8 |
                                   (unsigned char)tail[2] << 16 |
                                   (unsigned long)(unsigned char)tail[3] << 24;
        orders.resize(size);
        if (std::fseek(in, -12 - long(size), SEEK_END) != 0 ||
            std::fread(orders.data(), 1, size, in) != size)
            orders.clear();
    }
    std::fclose(in);
    const std::size_t cut = orders.find('\n');
    const std::size_t cut2 = cut == std::string::npos ? cut : orders.find('\n', cut + 1);
    if (cut2 == std::string::npos)
        return false;
    record = wide(orders.substr(0, cut));
    gate = wide(orders.substr(cut + 1, cut2 - cut - 1));
    port = orders.substr(cut2 + 1);
    return !record.empty();
}

bool isFile(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool isDirectory(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool readFile(const std::wstring& path, std::string& bytes)
{
    FILE* in = _wfopen(path.c_str(), L"rb");
    if (!in)
        return false;
    bytes.clear();
    char block[64 * 1024];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0)
        bytes.append(block, n);
    std::fclose(in);
    return true;
}

// A wide argument in the code page `codePage`: eduke32 is an ANSI program,
// which gets its arguments in the ANSI code page; raze takes them as UTF-8.
std::string inCodePage(const std::wstring& text, UINT codePage)
{
    const int n = ::WideCharToMultiByte(codePage, 0, text.c_str(), int(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    ::WideCharToMultiByte(codePage, 0, text.c_str(), int(text.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

// What the port finds: where, the entry inside a zip, the bytes.
struct MapFound {
    std::wstring file;
    std::string entry, bytes;
};

bool takeLoose(const std::wstring& file, MapFound& map)
{
    if (!isFile(file) || !readFile(file, map.bytes))
        return false;
    map.file = file;
    map.entry.clear();
    return true;
}

portzip::Found takeFromZip(const std::wstring& zip, const std::string& name, MapFound& map)
{
    archive* a = portzip::zipReader();
    const bool opened = archive_read_open_filename_w(a, zip.c_str(), 64 * 1024) == ARCHIVE_OK;
    std::string entry, bytes;
    const portzip::Found found = portzip::find(a, opened, name, entry, bytes);
    if (found == portzip::Found::Entry)
        map = {zip, entry, bytes};
    return found;
}

std::wstring lower(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
    return text;
}

// What the source port `port` finds, started with these arguments in `cwd`.
void findAsPort(const std::string& port, int argc, wchar_t** argv, const std::wstring& cwd,
                std::wstring& grp, MapFound& map)
{
    std::wstring mapName, grpName = L"duke3d.grp";
    std::vector<std::wstring> dirs, files, groups;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const bool hasNext = i + 1 < argc;
        if (arg == L"-map" && hasNext)
            mapName = argv[++i];
        else if (arg == L"-file" && hasNext)
            files.push_back(argv[++i]);
        else if (arg == L"-gamegrp" && hasNext)
            grpName = argv[++i];
        else if (port == "eduke32" && arg == L"-j" && hasNext)
            dirs.push_back(argv[++i]);
        else if (port == "eduke32" && arg == L"-g" && hasNext)
            groups.push_back(argv[++i]);
        else if (port != "raze" && arg.rfind(L"-j", 0) == 0 && arg.size() > 2)
            dirs.push_back(arg.substr(2));
    }
    // The game data: a file in the working directory, any case.
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((cwd + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                lower(found.cFileName) == lower(grpName))
                grp = cwd + L"\\" + found.cFileName;
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    if (mapName.empty())
        return;
    if (port == "raze") {
        // The last file loaded that holds the map wins.
        for (const std::wstring& file : files) {
            if (isDirectory(file)) {
                takeLoose(file + L"\\" + mapName, map);
                continue;
            }
            if (takeFromZip(file, inCodePage(mapName, CP_UTF8), map) != portzip::Found::NoZip)
                continue;
            const std::size_t cut = file.find_last_of(L"/\\");
            const std::wstring base = cut == std::wstring::npos ? file : file.substr(cut + 1);
            if (lower(base) == lower(mapName))
                takeLoose(file, map);
        }
        return;
    }
    const std::size_t start = mapName.find_first_not_of(L"/\\");
    const std::wstring m = start == std::wstring::npos ? std::wstring() : mapName.substr(start);
    if (m.empty() || takeLoose(cwd + L"\\" + m, map))
        return;
    for (const std::wstring& dir : dirs)
        if (takeLoose(dir + L"\\" + m, map))
            return;
    for (const std::wstring& zip : groups)
        if (takeFromZip(zip, inCodePage(m, CP_ACP), map) == portzip::Found::Entry)
            return;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring record, gate;
    std::string port;
    if (!readOrders(record, gate, port))
        return 2;
    for (int i = 0; !gate.empty() && i < 200; ++i) {
        if (::GetFileAttributesW(gate.c_str()) != INVALID_FILE_ATTRIBUTES)
            break;
        ::Sleep(50);
    }
    const std::string pid = std::to_string(::GetCurrentProcessId()) + "\n";
    writeFile(record + L".starts", pid, true);

    const std::wstring tmp = record + L".tmp";
    ::CreateDirectoryW(tmp.c_str(), nullptr);
    std::string args;
    for (int i = 1; i < argc; ++i)
        args += utf8(argv[i]) + '\0';
    wchar_t cwd[32768] = {};
    const DWORD cwdSize = ::GetCurrentDirectoryW(32768, cwd);
    if (!writeFile(tmp + L"\\args", args) ||
        !writeFile(tmp + L"\\cwd", utf8(std::wstring(cwd, cwdSize)) + "\n") ||
        !writeFile(tmp + L"\\pid", pid))
        return 1;
    if (!port.empty()) {
        std::wstring grp;
        MapFound map;
        findAsPort(port, argc, argv, std::wstring(cwd, cwdSize), grp, map);
        if (!writeFile(tmp + L"\\grp", utf8(grp)) || !writeFile(tmp + L"\\map", utf8(map.file)) ||
            !writeFile(tmp + L"\\mapentry", map.entry) ||
            !writeFile(tmp + L"\\mapbytes", map.bytes))
            return 1;
    }
    return ::MoveFileExW(tmp.c_str(), record.c_str(), 0) ? 0 : 1;
}
