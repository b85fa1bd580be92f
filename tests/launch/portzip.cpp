// The Linux port stand-ins' zip reader (portstandin.h): `portzip ZIP NAME
// OUT` looks NAME up in ZIP as portzip.h says, writes the entry's bytes to
// OUT and its name as stored to standard output. Exits 0 when found, 1 when
// the zip holds no such file, 2 when ZIP is no zip (a loose map, a 7z).
#include "launch/portzip.h"

#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 3;
    // Names marked UTF-8 come out as their bytes, unmarked ones as stored.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    archive* a = portzip::zipReader();
    const bool opened = archive_read_open_filename(a, argv[1], 64 * 1024) == ARCHIVE_OK;
    std::string entry, bytes;
    switch (portzip::find(a, opened, argv[2], entry, bytes)) {
    case portzip::Found::NoZip:
        return 2;
    case portzip::Found::NoEntry:
        return 1;
    case portzip::Found::Entry:
        break;
    }
    FILE* out = std::fopen(argv[3], "wb");
    if (!out)
        return 3;
    const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !whole)
        return 3;
    std::fputs(entry.c_str(), stdout);
    return 0;
}
