#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// What the fuzz targets check a profile write against, written apart from the
// code under test: a file's lines as a reader sees them (ended by CRLF, LF or
// a lone CR; a leading UTF-8 byte-order mark and a final DOS end-of-file mark
// are no part of any line), and whether two versions differ only in a short
// run of lines.
namespace fuzzcheck {

struct Lines {
    bool bom = false;
    bool eofMark = false;
    std::vector<std::string_view> lines; // without their line endings
};

inline Lines splitLines(std::string_view text)
{
    Lines out;
    if (!text.empty() && text.back() == '\x1A') {
        out.eofMark = true;
        text.remove_suffix(1);
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        out.bom = true;
        text.remove_prefix(3);
    }
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t e = i;
        while (e < text.size() && text[e] != '\r' && text[e] != '\n')
            ++e;
        out.lines.push_back(text.substr(i, e - i));
        if (e < text.size())
            e += (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? 2 : 1;
        i = e;
    }
    return out;
}

// The case at hand, printed when a check fails.
struct Context;
inline const Context*& currentContext()
{
    static const Context* c = nullptr;
    return c;
}
struct Context {
    int mode;
    std::string_view section, key, value, file;
    Context(int m, std::string_view s, std::string_view k, std::string_view v, std::string_view f)
        : mode(m), section(s), key(k), value(v), file(f)
    {
        currentContext() = this;
    }
    ~Context() { currentContext() = nullptr; }
};

inline void printBytes(const char* label, std::string_view s)
{
    std::fprintf(stderr, "%s \"", label);
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\')
            std::fputc(c, stderr);
        else
            std::fprintf(stderr, "\\x%02X", u);
    }
    std::fprintf(stderr, "\"\n");
}

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "profile check failed: %s\n", what);
    if (const Context* c = currentContext()) {
        std::fprintf(stderr, "mode %d\n", c->mode);
        printBytes("section", c->section);
        printBytes("key", c->key);
        printBytes("value", c->value);
        printBytes("file", c->file);
    }
    std::abort();
}

// `after` keeps `before`'s byte-order mark and end-of-file mark, and its lines
// are `before`'s except that at most `removed` lines of `before` were taken
// out and at most `added` lines put in, all in one place.
inline void expectLocalChange(std::string_view before, std::string_view after, std::size_t removed,
                              std::size_t added)
{
    const Lines a = splitLines(before), b = splitLines(after);
    if (a.bom != b.bom)
        fail("byte-order mark changed");
    if (a.eofMark != b.eofMark)
        fail("end-of-file mark changed");
    std::size_t front = 0;
    while (front < a.lines.size() && front < b.lines.size() && a.lines[front] == b.lines[front])
        ++front;
    std::size_t back = 0;
    while (back < a.lines.size() - front && back < b.lines.size() - front &&
           a.lines[a.lines.size() - 1 - back] == b.lines[b.lines.size() - 1 - back])
        ++back;
    if (a.lines.size() - front - back > removed)
        fail("a line the write did not own changed or vanished");
    if (b.lines.size() - front - back > added)
        fail("more lines added than the write owns");
}

// A value a read gives back exactly as written: no CR, LF or NUL, no outer
// blanks, not enclosed in a pair of matching quotes.
inline bool isPlainValue(std::string_view v)
{
    if (v.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return false;
    if (!v.empty() &&
        (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t'))
        return false;
    return !(v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front());
}

} // namespace fuzzcheck
