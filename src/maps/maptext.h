#pragma once

#include "platform/filebeside.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// What a map says about itself: most user maps come with NAME.TXT beside
// NAME.MAP, written on DOS in code page 437 as "Label : value" lines, the
// labels varying from author to author. The text file is outside input: only
// its first bytes are looked at, and a file that is too large, binary, or
// holds none of the labels below says nothing.
namespace maps {

struct MapText {
    QString title;
    QString author;
    QString description; // its continued lines joined, blanks collapsed
    // What the text claims the map is made for, as written ("Yes", "No",
    // "Yes, 8 starts"); empty when it does not say.
    QString singlePlayer, cooperative, dukematch;

    bool operator==(const MapText&) const = default;
};

// A text file larger than this is no map's description; no more is ever read.
inline constexpr qsizetype MaxMapTextBytes = 64 * 1024;

// The text in `data` (at most MaxMapTextBytes of it are looked at); nothing
// when it is binary or names none of the labels above with a value.
std::optional<MapText> readMapText(QByteArrayView data);

// Which text file was read for a map, to tell later whether that may have
// changed: the map's directory (a text file added, removed or renamed changes
// it) and the file itself.
using MapTextSource = platform::FileBesideStamps;

struct MapTextLookup {
    MapTextSource source;
    std::optional<MapText> text;
};

// The text file beside the map at `mapPath`: the map's name with .TXT for
// .MAP, in any letter case, reached through the open directory. No text when
// there is none, when it cannot be read or is not a regular file, or when it
// is larger than MaxMapTextBytes (then nothing of it is read).
MapTextLookup readMapTextBeside(const QString& mapPath);

// The text file's name for the map `mapName`: NAME.MAP gives NAME.TXT,
// name.map name.txt (the spelling looked for first).
QString mapTextNameFor(const QString& mapName);

// True while the map's directory and the text file of `source` look as they
// did (platform::fileBesideUnchanged: no listing, no reading, and nothing
// changed within the file system's time step before the lookup trusted).
bool mapTextUnchanged(const QString& mapPath, const MapTextSource& source);

// Code page 437 as the DOS screen showed it: box drawing, accented letters,
// the German letters. (Qt has no codec for it without ICU, so the table is
// our own.) Control bytes stay ASCII controls.
QString decodeCp437(QByteArrayView bytes);

// `text` cut to at most `maxChars` characters at the end of a word, with
// "…" when something was cut.
QString cutAtWord(const QString& text, qsizetype maxChars);

// `text` broken into lines of at most `width` characters between words; a
// word longer than that is broken inside.
QStringList wrapWords(const QString& text, qsizetype width);

} // namespace maps
