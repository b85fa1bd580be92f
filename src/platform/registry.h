#pragma once

#include <QString>
#include <QStringList>

// The Windows registry, read only, for where other programs installed
// themselves. Systems without a registry have no values.
namespace platform {

enum class RegistryRoot { LocalMachine, CurrentUser };

// The string value `name` (empty: the key's default value) of `key` below
// `root`, from the 64-bit view of the registry and then from the 32-bit one
// (a 32-bit installer writes there); a value is listed once, empty values
// and values of other types not at all.
QStringList registryStrings(RegistryRoot root, const QString& key, const QString& name);

} // namespace platform
