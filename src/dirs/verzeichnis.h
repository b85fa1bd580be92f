#pragma once

#include "platform/runtimeerror.h"

#include <QString>

#include <optional>

// Creating directories anywhere and removing empty ones below the game
// directory. No windows here: the dialogs show what these return.
namespace dirs {

// The path handed to the system for a new directory `name` inside `parent`:
// parent, separator, name (at a root thus two separators in a row).
QString neuerVerzeichnisPfad(const QString& parent, const QString& name);

// Creates directory `name` inside `parent` (a directory list's path). The name
// is taken as typed, but it must be one bare name: a name holding a separator,
// an empty name, "." and ".." are refused as a bad file name. Any failure of
// the system call comes back as its error (an existing name: already exists).
[[nodiscard]] std::optional<platform::RunTimeError> VerzeichnisErstellen(const QString& parent,
                                                                         const QString& name);

struct RemovalResult {
    enum Kind { NotInGameDir, IsGameDir, Removed, Failed } kind;
    QString message; // the text to show, empty when nothing is shown
};

// Removes the directory `path` if it lies below the game directory `dukeVerz`
// (ends in a separator; empty when none is chosen). Inside means below it by
// whole path components, with letter case compared as the file system does.
// The game directory itself is never removed. A directory that still holds
// files, is in use or may not be removed gives the two-line message; any other
// failure of the system call is not shown.
[[nodiscard]] RemovalResult VerzeichnisEntfernen(const QString& dukeVerz, const QString& path);

} // namespace dirs
