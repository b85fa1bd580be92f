#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text side of the profile files: finding sections and keys in a file's
// bytes, reading their values and planning the change a write makes. Nothing
// here touches the disk.
namespace platform::detail {

std::string_view trimBlanks(std::string_view s);
std::string_view trimTrailingBlanks(std::string_view s);

// A value in one pair of matching quotes loses them.
std::string_view unquote(std::string_view value);

struct Line {
    std::size_t begin = 0; // first byte
    std::size_t first = 0; // first byte that is not a blank (== end for a blank line)
    std::size_t end = 0;   // first byte of its line ending (the end of the text when it has none)
    std::size_t next = 0;  // first byte after its line ending
    bool terminated() const { return next > end; }
    bool blank() const { return first == end; }
};

struct Entry {
    std::string_view key;       // without outer blanks
    std::string_view value;     // without outer blanks
    std::size_t valueStart = 0; // the first byte after the blanks that follow '='
};

// Where a section and a key stand in a file, found in one pass that stops as
// soon as the answer is known.
struct Layout {
    std::string_view content;      // the file without a final DOS end-of-file mark (0x1A)
    std::size_t begin = 0;         // where the first line starts (after a UTF-8 byte-order mark)
    std::string_view eol = "\r\n"; // the file's own line ending: that of its first line
    bool sectionFound = false;
    Line header;                // the section's header line
    Line lastEntry;             // its last line that is not blank or a comment (else the header)
    std::size_t sectionEnd = 0; // the next header's first byte, or the content's end
    bool keyFound = false;
    Line keyLine;
    Entry key;
};

// `section` and `key` are the caller's names without their outer blanks; no
// key finds the section only.
Layout scan(std::string_view text, std::string_view section, std::optional<std::string_view> key);

// All section names, or all key names of the first section named `section`.
std::vector<std::string_view> listNames(std::string_view text,
                                        const std::optional<std::string_view>& section);

// One change of a file: bytes [begin, end) become `insert`.
struct Edit {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string insert;
};

// The change that makes `text` hold `value` under `key` in `section` (a null
// value removes the key, no key the section); none when the text already says so.
std::optional<Edit> planWrite(std::string_view text, std::string_view section,
                              std::optional<std::string_view> key, const char* value);

} // namespace platform::detail
