#pragma once

// While one of these lives, the calling thread converts multibyte text as
// UTF-8, whatever locale the process runs in. libarchive converts entry names
// through the thread's locale: in the "C" locale of a POSIX system it cannot
// give a name with an umlaut at all. Windows converts by code pages and needs
// nothing.
namespace platform {

class Utf8CharsetScope {
public:
    Utf8CharsetScope();
    ~Utf8CharsetScope();
    Utf8CharsetScope(const Utf8CharsetScope&) = delete;
    Utf8CharsetScope& operator=(const Utf8CharsetScope&) = delete;

private:
    void* m_previous = nullptr;
};

} // namespace platform
