// The profile text layer on arbitrary file bytes: a write of a plain value
// reads back, changes only the lines it owns, and a second identical write
// changes nothing; removals take out only their own lines.
#include "platform/profileparse.h"
#include "profilelines.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <string>

using namespace platform::detail;

namespace {

std::string apply(std::string_view text, const Edit& edit)
{
    std::string out(text.substr(0, edit.begin));
    out.append(edit.insert).append(text.substr(edit.end));
    return out;
}

// Names as the public write functions let them through.
bool allowedSection(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n]\0", 4)) == std::string_view::npos;
}

bool allowedKey(std::string_view k)
{
    return k.find_first_of(std::string_view("\r\n=\0", 4)) == std::string_view::npos &&
           (k.empty() || (k.front() != '[' && k.front() != ';'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int mode = in.ConsumeIntegralInRange(0, 3);
    const std::string sectionRaw = in.ConsumeRandomLengthString(24);
    const std::string keyRaw = in.ConsumeRandomLengthString(24);
    const std::string value = in.ConsumeRandomLengthString(40);
    const std::string file = in.ConsumeRemainingBytesAsString();
    const std::string_view section = trimBlanks(sectionRaw);
    const std::string_view key = trimBlanks(keyRaw);

    // Reading never fails, whatever the bytes.
    (void)scan(file, section, key);
    (void)listNames(file, std::nullopt);
    (void)listNames(file, section);

    if (!allowedSection(section) || !allowedKey(key) ||
        value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return 0;

    fuzzcheck::Context context{mode, section, key, value, file};
    switch (mode) {
    case 0:
    case 1: { // write a value
        const std::optional<Edit> edit = planWrite(file, section, key, value.c_str());
        const std::string after = edit ? apply(file, *edit) : file;
        fuzzcheck::expectLocalChange(file, after, 1, 2);
        const Layout l = scan(after, section, key);
        if (!l.keyFound)
            fuzzcheck::fail("written key not found");
        if (fuzzcheck::isPlainValue(value) && unquote(l.key.value) != value)
            fuzzcheck::fail("written value does not read back");
        if (planWrite(after, section, key, value.c_str()))
            fuzzcheck::fail("the same write again would change the file");
        break;
    }
    case 2: { // remove a key
        const std::optional<Edit> edit = planWrite(file, section, key, nullptr);
        if (edit)
            fuzzcheck::expectLocalChange(file, apply(file, *edit), 1, 0);
        break;
    }
    case 3: { // remove a section
        const std::optional<Edit> edit = planWrite(file, section, std::nullopt, nullptr);
        if (edit)
            fuzzcheck::expectLocalChange(file, apply(file, *edit), ~std::size_t(0), 0);
        break;
    }
    }
    return 0;
}
