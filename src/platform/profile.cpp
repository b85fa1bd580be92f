#include "platform/profile.h"

#include "platform/paths.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <optional>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The files are parsed and edited here by hand rather than through an INI
// library (or QSettings): the game's own files must keep every line this
// program did not write byte for byte, which general INI libraries do not do.

namespace platform {
namespace {

using std::string_view;
constexpr std::size_t npos = string_view::npos;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

string_view trimBlanks(string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

string_view trimTrailingBlanks(string_view s)
{
    std::size_t e = s.size();
    while (e > 0 && isBlank(s[e - 1]))
        --e;
    return s.substr(0, e);
}

// Letter case in Windows-1252, the files' code page: ASCII, the Latin-1
// letters from 0xC0 to 0xDE (not the multiplication sign) and the four pairs in
// 0x80-0x9F fold to their small forms.
constexpr std::array<unsigned char, 256> makeFoldTable()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = static_cast<unsigned char>(c + 32);
    for (int c = 0xC0; c <= 0xDE; ++c) {
        if (c != 0xD7)
            t[c] = static_cast<unsigned char>(c + 32);
    }
    t[0x8A] = 0x9A; // Š
    t[0x8C] = 0x9C; // Œ
    t[0x8E] = 0x9E; // Ž
    t[0x9F] = 0xFF; // Ÿ
    return t;
}
constexpr std::array<unsigned char, 256> kFold = makeFoldTable();

bool equalNoCase(string_view a, string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (kFold[static_cast<unsigned char>(a[i])] != kFold[static_cast<unsigned char>(b[i])])
            return false;
    }
    return true;
}

// A value in one pair of matching quotes loses them.
string_view unquote(string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now and tells whether the close went well (a delayed write error shows here).
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Removes a temporary file unless it was put in place.
class TempFile {
public:
    explicit TempFile(std::string path) : m_path(std::move(path)) {}
    ~TempFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    void keep() { m_path.clear(); }

private:
    std::string m_path;
};

// A file's bytes, read without first filling the buffer.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    string_view view() const { return {data.get(), size}; }
};

// The whole regular file at `path`, in one read pass. False when there is no
// such regular file or it cannot be read.
bool readWholeFile(const char* path, FileBytes& out)
{
    // O_NONBLOCK: a FIFO under the file's name must not block the open.
    Fd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // One byte more than the size, so that the end shows in the same pass.
    std::size_t capacity = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096;
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t used = 0;
    for (;;) {
        if (used == capacity) { // the file grew while being read
            auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(larger.get(), data.get(), used);
            data = std::move(larger);
            capacity *= 2;
        }
        const ssize_t n = ::read(fd.get(), data.get() + used, capacity - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    out.data = std::move(data);
    out.size = used;
    return true;
}

struct Line {
    std::size_t begin = 0; // first byte
    std::size_t first = 0; // first byte that is not a blank (== end for a blank line)
    std::size_t end = 0;   // first byte of its line ending (the end of the text when it has none)
    std::size_t next = 0;  // first byte after its line ending
    bool terminated() const { return next > end; }
    bool blank() const { return first == end; }
};

// Splits text into lines ended by CRLF, LF or a lone CR, looking at every
// byte once. (Plain loops: most lines are short, where a call to memchr per
// line costs more than it saves.)
class LineScanner {
public:
    LineScanner(string_view text, std::size_t begin)
        : m_data(text.data()), m_size(text.size()), m_pos(begin)
    {}

    bool next(Line& line)
    {
        const char* d = m_data;
        const std::size_t n = m_size;
        std::size_t i = m_pos;
        if (i >= n)
            return false;
        line.begin = i;
        while (i < n && (d[i] == ' ' || d[i] == '\t'))
            ++i;
        line.first = i;
        while (i < n && d[i] != '\n' && d[i] != '\r')
            ++i;
        line.end = i;
        if (i < n)
            i += (d[i] == '\r' && i + 1 < n && d[i + 1] == '\n') ? 2 : 1;
        line.next = m_pos = i;
        return true;
    }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos;
};

// What the lines mean: a line whose first non-blank byte is '[' opens a
// section, its name running to the first ']' (or the end of the line); one
// whose first non-blank byte is ';' is a comment; any other with a '=' holds a
// key; the rest (no '=') is kept but means nothing.
bool isHeader(string_view text, const Line& line)
{
    return !line.blank() && text[line.first] == '[';
}

bool isComment(string_view text, const Line& line)
{
    return !line.blank() && text[line.first] == ';';
}

string_view headerName(string_view text, const Line& line)
{
    const string_view rest = text.substr(line.first + 1, line.end - line.first - 1);
    return trimBlanks(rest.substr(0, rest.find(']')));
}

struct Entry {
    string_view key;            // without outer blanks
    string_view value;          // without outer blanks
    std::size_t valueStart = 0; // the first byte after the blanks that follow '='
};

// The key and value of a line that is neither blank, a header nor a comment.
std::optional<Entry> entryOf(string_view text, const Line& line)
{
    const string_view s = text.substr(line.first, line.end - line.first);
    const std::size_t eq = s.find('=');
    if (eq == npos)
        return std::nullopt;
    std::size_t v = eq + 1;
    while (v < s.size() && isBlank(s[v]))
        ++v;
    return Entry{trimTrailingBlanks(s.substr(0, eq)), trimTrailingBlanks(s.substr(v)),
                 line.first + v};
}

// The part of a file that holds lines: without a final DOS end-of-file mark
// (0x1A), and starting after a UTF-8 byte-order mark.
struct Content {
    string_view text;
    std::size_t begin = 0;
};

Content contentOf(string_view file)
{
    Content c;
    std::size_t end = file.size();
    if (end > 0 && file[end - 1] == '\x1A')
        --end;
    c.text = file.substr(0, end);
    if (c.text.substr(0, 3) == "\xEF\xBB\xBF")
        c.begin = 3;
    return c;
}

// Where a section and a key stand in a file, found in one pass that stops as
// soon as the answer is known.
struct Layout {
    string_view content;      // the file without a final DOS end-of-file mark (0x1A)
    std::size_t begin = 0;    // where the first line starts (after a UTF-8 byte-order mark)
    string_view eol = "\r\n"; // the file's own line ending: that of its first line
    bool sectionFound = false;
    Line header;                // the section's header line
    Line lastEntry;             // its last line that is not blank or a comment (else the header)
    std::size_t sectionEnd = 0; // the next header's first byte, or the content's end
    bool keyFound = false;
    Line keyLine;
    Entry key;
};

Layout scan(string_view text, string_view section, std::optional<string_view> key)
{
    Layout l;
    const Content c = contentOf(text);
    l.content = c.text;
    l.begin = c.begin;
    l.sectionEnd = l.content.size();

    LineScanner lines(l.content, l.begin);
    Line line;
    bool first = true;
    while (lines.next(line)) {
        if (first) {
            first = false;
            if (line.terminated())
                l.eol = l.content.substr(line.end, line.next - line.end);
        }
        if (isHeader(l.content, line)) {
            if (l.sectionFound) {
                l.sectionEnd = line.begin;
                break;
            }
            if (equalNoCase(headerName(l.content, line), section)) {
                l.sectionFound = true;
                l.header = line;
                l.lastEntry = line;
            }
            continue;
        }
        if (!l.sectionFound || line.blank() || isComment(l.content, line))
            continue;
        l.lastEntry = line;
        if (!key)
            continue;
        if (const std::optional<Entry> entry = entryOf(l.content, line);
            entry && equalNoCase(entry->key, *key)) {
            l.keyFound = true;
            l.keyLine = line;
            l.key = *entry;
            break;
        }
    }
    return l;
}

// All section names, or all key names of the first section named `section`.
std::vector<string_view> listNames(string_view text, const std::optional<string_view>& section)
{
    std::vector<string_view> names;
    const Content c = contentOf(text);
    LineScanner lines(c.text, c.begin);
    Line line;
    bool inSection = false;
    while (lines.next(line)) {
        if (isHeader(c.text, line)) {
            if (inSection)
                break;
            const string_view name = headerName(c.text, line);
            if (!section)
                names.push_back(name);
            else
                inSection = equalNoCase(name, *section);
        } else if (inSection && !isComment(c.text, line) && !line.blank()) {
            if (const std::optional<Entry> entry = entryOf(c.text, line))
                names.push_back(entry->key);
        }
    }
    return names;
}

std::uint32_t copyOut(string_view value, char* buffer, std::uint32_t size)
{
    const std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    std::memmove(buffer, value.data(), n); // the default text may live in the buffer itself
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

// Names each ended by a NUL, the list by one more; a list that does not fit is
// cut to size - 2 characters and ended by two NULs.
std::uint32_t copyList(const std::vector<string_view>& names, char* buffer, std::uint32_t size)
{
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    const std::size_t room = size - 2;
    std::size_t pos = 0;
    for (const string_view name : names) {
        if (pos + name.size() + 1 > size - 1) {
            if (pos < room)
                std::memcpy(buffer + pos, name.data(), std::min(name.size(), room - pos));
            buffer[room] = '\0';
            buffer[room + 1] = '\0';
            return static_cast<std::uint32_t>(room);
        }
        std::memcpy(buffer + pos, name.data(), name.size());
        pos += name.size();
        buffer[pos++] = '\0';
    }
    buffer[pos] = '\0';
    return static_cast<std::uint32_t>(pos);
}

std::uint32_t readString(const char* section, const char* key, const char* defaultText,
                         char* buffer, std::uint32_t size, const char* file)
{
    if (!buffer || size == 0)
        return 0;
    FileBytes bytes;
    const bool loaded = file && *file && readWholeFile(file, bytes);
    const string_view text = bytes.view();
    if (!section)
        return copyList(loaded ? listNames(text, std::nullopt) : std::vector<string_view>{}, buffer,
                        size);
    const string_view sectionName = trimBlanks(section);
    if (!key)
        return copyList(loaded ? listNames(text, sectionName) : std::vector<string_view>{}, buffer,
                        size);
    if (loaded) {
        const Layout l = scan(text, sectionName, trimBlanks(key));
        if (l.keyFound)
            return copyOut(unquote(l.key.value), buffer, size);
    }
    return copyOut(trimTrailingBlanks(defaultText ? defaultText : ""), buffer, size);
}

// One change of a file: bytes [begin, end) become `insert`.
struct Edit {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string insert;
};

// Removing [begin, end) where it reaches the end of a file whose last line has
// no line ending also takes the line ending before it, so the file still ends
// without one.
Edit removal(const Layout& l, std::size_t begin, std::size_t end)
{
    const string_view c = l.content;
    if (end == c.size() && c.size() > l.begin && !isLineBreak(c.back()) && begin > l.begin) {
        if (c[begin - 1] == '\n' && begin - 1 > l.begin && c[begin - 2] == '\r')
            begin -= 2;
        else
            begin -= 1;
    }
    return {begin, end, {}};
}

// The change that makes `text` hold `value` under `key` in `section` (a null
// value removes the key, no key the section); none when the text already says so.
std::optional<Edit> planWrite(string_view text, string_view section, std::optional<string_view> key,
                              const char* value)
{
    const Layout l = scan(text, section, key);
    if (!key) {
        if (!l.sectionFound)
            return std::nullopt;
        return removal(l, l.header.begin, l.sectionEnd);
    }
    if (!value) {
        if (!l.keyFound)
            return std::nullopt;
        return removal(l, l.keyLine.begin, l.keyLine.next);
    }
    const string_view v(value);
    if (l.keyFound) {
        const std::size_t begin = l.key.valueStart, end = l.keyLine.end;
        if (text.substr(begin, end - begin) == v)
            return std::nullopt;
        return Edit{begin, end, std::string(v)};
    }
    std::string entry;
    entry.reserve(key->size() + v.size() + 1);
    entry.append(*key).append("=").append(v);
    if (l.sectionFound) {
        const Line& after = l.lastEntry;
        if (after.terminated())
            return Edit{after.next, after.next, entry.append(l.eol)};
        // The last line of a file without a final line ending: it stays without one.
        return Edit{after.next, after.next, std::string(l.eol).append(entry)};
    }
    std::string block;
    block.append("[").append(section).append("]").append(l.eol).append(entry);
    const string_view c = l.content;
    if (c.size() > l.begin && !isLineBreak(c.back()))
        return Edit{c.size(), c.size(), std::string(l.eol).append(block)};
    return Edit{c.size(), c.size(), block.append(l.eol)};
}

bool writeAll(int fd, string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string uniqueSuffix()
{
    static std::atomic<unsigned> counter = 0;
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    unsigned long long x = (static_cast<unsigned long long>(::getpid()) << 32) ^
                           static_cast<unsigned long long>(ts.tv_nsec) ^
                           (static_cast<unsigned long long>(++counter) << 20);
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 12; ++i, x >>= 4)
        s.push_back(digits[x & 0xF]);
    return s;
}

// By hand rather than QSaveFile: that takes QString paths (lossy for names
// that are not UTF-8) and does not sync the directory after the rename.
// Puts `pieces` in place of the file `target` (`old` its status, null when it
// does not exist yet): a temporary file in the same directory is written and
// synced, then renamed over the target and the directory synced, so a crash
// leaves either the old file or the new one. The owner and permission bits of
// an existing file are kept; a new file gets 0666 less the umask.
bool replaceFile(const std::string& target, const struct stat* old,
                 std::initializer_list<string_view> pieces)
{
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = target.substr(dir.size());
    std::string temp;
    Fd fd;
    for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
        temp = dir + '.' + base.substr(0, 100) + ".tmp" + uniqueSuffix();
        fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666));
        if (fd.get() < 0 && errno != EEXIST)
            return false;
    }
    if (fd.get() < 0)
        return false;
    TempFile guard(temp);
    if (old) {
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
            // Only possible for root or into one's own groups; otherwise the file becomes ours.
            if (::fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
            }
        }
        if (::fchmod(fd.get(), old->st_mode & 07777) != 0)
            return false;
    }
    for (const string_view piece : pieces) {
        if (!writeAll(fd.get(), piece))
            return false;
    }
    if (::fsync(fd.get()) != 0 || !fd.close())
        return false;
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return false;
    guard.keep();
    Fd dirFd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get()); // the rename is done; a file system without directory sync is fine
    return true;
}

// The file a write goes to: `path` itself, or the file its symbolic links lead
// to (the links stay). `st` is filled when that file exists.
bool resolveTarget(const char* path, std::string& target, struct stat& st, bool& exists)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(target.c_str(), &st) != 0) {
            exists = false;
            return errno == ENOENT;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return true;
        }
        std::string link(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096, '\0');
        ssize_t n;
        while ((n = ::readlink(target.c_str(), link.data(), link.size())) ==
               static_cast<ssize_t>(link.size()))
            link.resize(link.size() * 2);
        if (n <= 0)
            return false;
        link.resize(static_cast<std::size_t>(n));
        const std::size_t slash = target.rfind('/');
        if (link.front() == '/' || slash == npos)
            target = link;
        else
            target = target.substr(0, slash + 1) + link;
    }
    return false; // a loop of links
}

// Makes `dir` and its missing parents, readable for the user only.
bool makeDirectories(const std::string& dir)
{
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos < dir.size() && dir[pos] != '/')
            continue;
        const std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool holdsLineBreak(const char* s)
{
    return s && std::strpbrk(s, "\r\n") != nullptr;
}

bool writeString(const char* section, const char* key, const char* value, const char* file,
                 bool makeFolder)
{
    if (!section || !file || !*file)
        return false;
    // Nothing the caller hands over may add a line or turn its line into
    // another kind (a header, a comment, another key).
    if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value))
        return false;
    const string_view sectionName = trimBlanks(section);
    if (sectionName.find(']') != npos)
        return false;
    std::optional<string_view> keyName;
    if (key) {
        keyName = trimBlanks(key);
        if (keyName->find('=') != npos ||
            (!keyName->empty() && (keyName->front() == '[' || keyName->front() == ';')))
            return false;
    }

    std::string target;
    struct stat st {};
    bool exists = false;
    if (!resolveTarget(file, target, st, exists))
        return false;
    FileBytes bytes;
    if (exists) {
        // A file without any write permission bit is read-only for us even as
        // root, like the read-only attribute on Windows; checked before writing,
        // as the rename would succeed in a writable directory.
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 ||
            ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return false;
        if (!readWholeFile(target.c_str(), bytes))
            return false;
    }
    const string_view all = bytes.view();
    const std::optional<Edit> edit = planWrite(all, sectionName, keyName, value);
    if (!edit)
        return true; // the file already says so: nothing on disk changes
    if (makeFolder && !exists) {
        const std::size_t slash = target.rfind('/');
        if (slash != npos && slash > 0 && !makeDirectories(target.substr(0, slash)))
            return false;
    }
    return replaceFile(target, exists ? &st : nullptr,
                       {all.substr(0, edit->begin), edit->insert, all.substr(edit->end)});
}

std::string homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
        result->pw_dir)
        return result->pw_dir;
    return {};
}

// The user's profile as the system's bytes; empty when no home is known.
std::string userProfileFile()
{
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') { // a relative value is to be ignored
        base = config;
    } else {
        const std::string home = homeDirectory();
        if (home.empty())
            return {};
        base = home + "/.config";
    }
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/marvolt/profile.ini";
}

} // namespace

QString userProfilePath()
{
    return decodeName(QByteArray::fromStdString(userProfileFile()));
}

std::uint32_t GetProfileStringA(const char* section, const char* key, const char* defaultText,
                                char* buffer, std::uint32_t size)
{
    const std::string file = userProfileFile();
    return readString(section, key, defaultText, buffer, size, file.c_str());
}

bool WriteProfileStringA(const char* section, const char* key, const char* value)
{
    const std::string file = userProfileFile();
    return writeString(section, key, value, file.c_str(), true);
}

std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                       const char* defaultText, char* buffer, std::uint32_t size,
                                       const char* file)
{
    return readString(section, key, defaultText, buffer, size, file);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* file)
{
    return writeString(section, key, value, file, false);
}

} // namespace platform
