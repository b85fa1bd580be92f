#pragma once

// How the port stand-ins (portstandin.h, tests/windows/standin.cpp) look a
// map up inside a zip, as eduke32 does in its groups and raze in its files:
// by the entry's name as the zip stores its bytes, letters A-Z in either
// case, '/' between folders, a leading '/' of the name looked for dropped.
// Only a zip: the ports open no 7z or rar. Plain libarchive and the
// standard library, so that both stand-ins build it.
#include <archive.h>
#include <archive_entry.h>
#include <string>

namespace portzip {

enum class Found { Entry, NoEntry, NoZip };

inline bool sameName(const std::string& stored, const std::string& wanted)
{
    if (stored.size() != wanted.size())
        return false;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (fold(stored[i]) != fold(wanted[i]))
            return false;
    }
    return true;
}

// Looks `name` up in the zip `a` has been opened on (by the caller, with
// the zip format alone supported), and frees `a`. On Found::Entry `entry`
// holds the name as stored and `bytes` the entry's bytes.
inline Found find(archive* a, bool opened, std::string name, std::string& entry, std::string& bytes)
{
    while (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    Found result = opened ? Found::NoEntry : Found::NoZip;
    archive_entry* header = nullptr;
    bool first = true;
    while (opened) {
        const int r = archive_read_next_header(a, &header);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN) {
            if (first)
                result = Found::NoZip;
            break;
        }
        first = false;
        const char* stored = archive_entry_pathname(header);
        if (!stored || archive_entry_filetype(header) != AE_IFREG || !sameName(stored, name))
            continue;
        entry = stored;
        bytes.clear();
        char block[64 * 1024];
        la_ssize_t n = 0;
        while ((n = archive_read_data(a, block, sizeof block)) > 0)
            bytes.append(block, std::size_t(n));
        result = n == 0 ? Found::Entry : Found::NoEntry;
        break;
    }
    archive_read_free(a);
    return result;
}

// A reader for the zip format alone.
inline archive* zipReader()
{
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    return a;
}

} // namespace portzip
