#pragma once

#include "platform/posix/posixio.h"

#include <QString>
#include <QStringList>

namespace platform {

// The entries of the open directory `dir` that spell `name` in any letter
// case: `name` itself first when it is there, then the others sorted. Reads
// the stream to its end.
QStringList namesNoCase(DirHandle& dir, const QString& name);

} // namespace platform
