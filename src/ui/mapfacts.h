#pragma once

#include "maps/mapfactscache.h"

#include <QImage>
#include <QPalette>
#include <QString>
#include <QStringList>

// How the map list tells what is in a map: a few lines of facts and a
// top-down drawing of its walls, together as one tooltip.
namespace ui {

// The facts, one line each: for a map its version and counts, its player
// starts and, when the DOS game cannot load it, a warning; for any other
// file its size and that it is no map.
QStringList mapFactsLines(const maps::MapFacts& facts);

// What the map's text file says, one line each: the title, "von" the author,
// the description's first lines (about 300 characters, cut at a word), and
// what the text claims the map is made for. Plain text, to be escaped.
QStringList mapTextLines(const maps::MapText& text);

// The walls seen from above, fitted into `maxSide` logical pixels and keeping
// the map's proportions, drawn for a screen of pixel ratio `dpr` (so lines
// stay sharp on a high-density screen): one-sided walls, walls between two
// sectors and the single-player start as an arrow, each in its own colour
// from `palette`'s tooltip colours. The image's own pixel ratio is set.
QImage mapPreview(const maps::MapInfo& info, int maxSide, qreal dpr, const QPalette& palette);

// The tooltip as rich text: the file name, what the text file beside the map
// says (the title in bold), the facts and, for a map, the preview beneath.
// Every text from a file is escaped: a text file may well hold '<'.
QString mapToolTip(const QString& fileName, const maps::MapFacts& facts, qreal dpr,
                   const QPalette& palette);

} // namespace ui
