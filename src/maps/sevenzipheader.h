#pragma once

#include <QIODevice>

// A 7z archive's header tells how many files, folders and streams it holds,
// and libarchive allocates for every one of them before a single entry is
// listed: a 12 kB archive can claim 20 million files and cost gigabytes.
// This look at the header comes first and lets through only what stays
// within the caps. It reads the header by the format's grammar, refusing
// whatever part libarchive 3.6.2 would read otherwise (archive properties,
// additional streams, external data), so that both see the same counts.
namespace maps {

enum class SevenZipHeader { Fine, TooManyEntries, Broken };

// The header of the 7z in `file` (of `size` bytes, its signature at the
// start): fine when no count in it exceeds `maxEntries` (files, folders,
// streams) and it unpacks to at most 16 MB.
[[nodiscard]] SevenZipHeader checkSevenZipHeader(QIODevice& file, qint64 size, int maxEntries);

} // namespace maps
