#include "platform/profileparse.h"

#include <array>

// The files are parsed and edited here by hand rather than through an INI
// library (or QSettings): the game's own files must keep every line this
// program did not write byte for byte, which general INI libraries do not do.

namespace platform::detail {

using std::string_view;

namespace {

constexpr std::size_t npos = string_view::npos;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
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

} // namespace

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

string_view unquote(string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

namespace {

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

} // namespace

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

namespace {

// Removing [begin, end) where it reaches the end of a file whose last line has
// no line ending also takes the line ending before it, so the file still ends
// without one.
Edit removal(const Layout& l, std::size_t begin, std::size_t end)
{
    const string_view c = l.content;
    if (end == c.size() && c.size() > l.begin && !isLineBreak(c.back()) && begin > l.begin) {
        const std::size_t ending =
            (c[begin - 1] == '\n' && begin - 1 > l.begin && c[begin - 2] == '\r') ? 2 : 1;
        // Not when the line before is blank: without its ending it would be no
        // line at all; nor when it ends in 0x1A, which as the file's last byte
        // would read as the DOS end mark instead of the line's own.
        if (begin - ending > l.begin && !isLineBreak(c[begin - ending - 1]) &&
            c[begin - ending - 1] != '\x1A')
            begin -= ending;
    } else if (begin > l.begin && c[begin - 1] == '\r' && end < c.size() && c[end] == '\n') {
        // The lone CR before and the LF after would join into one line ending
        // and swallow a line: the line before ends in CRLF instead.
        return {begin - 1, end, "\r\n"};
    }
    return {begin, end, {}};
}

// The change that puts `value` under `key`, which `l` was scanned for.
std::optional<Edit> valueEdit(const Layout& l, string_view text, string_view section,
                              string_view key, string_view v)
{
    if (l.keyFound) {
        std::size_t begin = l.key.valueStart;
        const std::size_t end = l.keyLine.end;
        // A value with blanks of its own in front takes the place of the
        // line's blanks after '=': kept, they would grow with every write.
        if (!v.empty() && isBlank(v.front())) {
            while (isBlank(text[begin - 1]))
                --begin;
        }
        if (text.substr(begin, end - begin) == v)
            return std::nullopt;
        return Edit{begin, end, std::string(v)};
    }
    std::string entry;
    entry.reserve(key.size() + v.size() + 1);
    entry.append(key).append("=").append(v);
    const string_view c = l.content;
    if (l.sectionFound) {
        const Line& after = l.lastEntry;
        // Every line written ends with a line break; the last line of a file
        // without a final one is ended first.
        std::string insert = after.terminated() ? std::string() : std::string(l.eol);
        // Ended by a lone CR before an LF, the new line would join that LF
        // into one line ending and swallow the line it ends.
        const bool joins = l.eol == "\r" && after.next < c.size() && c[after.next] == '\n';
        return Edit{after.next, after.next, insert.append(entry).append(joins ? "\r\n" : l.eol)};
    }
    std::string block;
    if (c.size() > l.begin && !isLineBreak(c.back()))
        block.append(l.eol);
    block.append("[").append(section).append("]").append(l.eol).append(entry).append(l.eol);
    return Edit{c.size(), c.size(), block};
}

} // namespace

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
    std::optional<Edit> edit = valueEdit(l, text, section, *key, value);
    // A value ending in 0x1A as the file's last byte would read as the DOS
    // end-of-file mark and lose that byte: such a line gets a line ending.
    if (edit && edit->end == l.content.size() && !edit->insert.empty() &&
        edit->insert.back() == '\x1A')
        edit->insert.append(l.eol);
    return edit;
}

} // namespace platform::detail
