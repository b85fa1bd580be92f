#pragma once

#include "maps/archive.h"

#include <QChar>
#include <QString>

// The rules for archive entries' names that the units reading archives share
// beside plainEntryPath; none of them needs libarchive.
namespace maps::detail {

// A name read as CP437 whose bytes are valid UTF-8 was UTF-8 all along
// (Info-ZIP on Linux stores it so, without the zip's UTF-8 mark).
QString mendUtf8(const QString& name);

// A map, a text or anything else, by the name's extension in any letter case.
EntryKind kindOf(const QString& name);

// A control (C0, DEL, C1), or a format or bidi mark: what hides or turns
// round the text a name is shown in.
bool hidesText(QChar c);

} // namespace maps::detail
