#pragma once

#include <QString>

// What the stored settings say to the user.
namespace settings::text {

// %1 the file, %2 why (the platform layer's text).
inline const QString CannotSave =
    QStringLiteral("Die Einstellung kann nicht gespeichert werden in\n%1\n\n%2");

} // namespace settings::text
