#include "install/places.h"

namespace install {

// Lutris runs on Linux only.
QStringList lutrisGameFolders(const QString&)
{
    return {};
}

} // namespace install
