#include "platform/registry.h"

namespace platform {

QStringList registryStrings(RegistryRoot, const QString&, const QString&)
{
    return {};
}

} // namespace platform
