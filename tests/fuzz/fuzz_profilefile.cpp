// The public profile functions on a real file of arbitrary bytes: reads stay
// inside the caller's buffer and end it as promised; a write either is refused
// and leaves the file byte for byte, or changes only the lines it owns, reads
// back, and leaves no temporary file behind.
#include "platform/profile.h"
#include "profilelines.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A private folder for the run, on tmpfs where there is one (quicker syncs).
const std::string& folder()
{
    static const std::string dir = [] {
        std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                              std::string("/fuzzprof.XXXXXX");
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return dir;
}

void putFile(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::close(fd))
        std::abort();
}

std::string getFile(const std::string& path)
{
    std::string out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, std::size_t(n));
    ::close(fd);
    return out;
}

int entriesIn(const std::string& dir)
{
    int n = 0;
    DIR* d = ::opendir(dir.c_str());
    while (const dirent* e = ::readdir(d))
        n += std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..";
    ::closedir(d);
    return n;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The refusals the write functions promise.
bool writeAllowed(std::string_view section, const std::string* key, const std::string* value)
{
    const auto breaks = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
    if (breaks(section) || (key && breaks(*key)) || (value && breaks(*value)))
        return false;
    if (trimmed(section).find(']') != std::string_view::npos)
        return false;
    if (key) {
        const std::string_view k = trimmed(*key);
        if (k.find('=') != k.npos || (!k.empty() && (k.front() == '[' || k.front() == ';')))
            return false;
    }
    return true;
}

std::string noNul(std::string s)
{
    return s.substr(0, s.find('\0'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int mode = in.ConsumeIntegralInRange(0, 6);
    const auto bufferSize = in.ConsumeIntegralInRange<std::uint32_t>(1, 300);
    const std::string section = noNul(in.ConsumeRandomLengthString(24));
    const std::string key = noNul(in.ConsumeRandomLengthString(24));
    const std::string value = noNul(in.ConsumeRandomLengthString(40));
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    const fuzzcheck::Context context{mode, section, key, value, bytes};
    const std::string path = folder() + "/Duke3d.cfg";
    putFile(path, bytes);

    if (mode >= 4) { // reads: exactly the buffer, ended as promised
        std::vector<char> buffer(bufferSize);
        const char* s = mode == 5 ? nullptr : section.c_str();
        const char* k = mode == 4 ? key.c_str() : nullptr;
        const std::uint32_t n = platform::GetPrivateProfileStringA(
            s, k, value.c_str(), buffer.data(), bufferSize, path.c_str());
        if (n >= bufferSize || buffer[n] != '\0')
            fuzzcheck::fail("read result not ended inside the buffer");
        // A list: each name ended by a NUL and the list by one more, or, cut
        // short, two NULs after the last (cut) name.
        if (mode != 4 && n > 0 && buffer[n - 1] != '\0' &&
            !(n + 2 == bufferSize && buffer[n + 1] == '\0'))
            fuzzcheck::fail("name list not ended as promised");
        if (getFile(path) != bytes)
            fuzzcheck::fail("a read changed the file");
        return 0;
    }

    const std::string* k = mode == 3 ? nullptr : &key;
    const std::string* v = mode >= 2 ? nullptr : &value;
    const bool written = platform::WritePrivateProfileStringA(
        section.c_str(), k ? k->c_str() : nullptr, v ? v->c_str() : nullptr, path.c_str());
    const std::string after = getFile(path);
    if (entriesIn(folder()) != 1)
        fuzzcheck::fail("a temporary file was left behind");
    if (!writeAllowed(section, k, v)) {
        if (written || after != bytes)
            fuzzcheck::fail("a refused write touched the file");
        return 0;
    }
    if (!written)
        fuzzcheck::fail("an allowed write failed");
    fuzzcheck::expectLocalChange(bytes, after, mode == 3 ? ~std::size_t(0) : 1, v ? 2 : 0);
    if (v) {
        std::vector<char> buffer(value.size() + 2);
        const std::uint32_t n =
            platform::GetPrivateProfileStringA(section.c_str(), key.c_str(), "\x01", buffer.data(),
                                               std::uint32_t(buffer.size()), path.c_str());
        if (fuzzcheck::isPlainValue(value) && std::string_view(buffer.data(), n) != value)
            fuzzcheck::fail("written value does not read back");
    }
    return 0;
}
