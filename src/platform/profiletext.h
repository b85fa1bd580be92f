#pragma once

#include "platform/profile.h"

#include <QString>

#include <cstdint>
#include <optional>

// The program's way into the profile files: QStrings in, QStrings out. The
// files hold 8-bit text in Windows-1252 (the code page of the German Windows
// they come from); file paths are passed as the system's own bytes.
namespace platform {

struct ProfileText {
    QString text;            // the value read, cut before its first NUL
    std::uint32_t count = 0; // what the read returned: characters copied, without the NUL
};

// bufferSize as the reader would hand it to GetProfileStringA (at most
// bufferSize - 1 characters come back); 0 reads the whole value, however long.
ProfileText readProfile(const QString& section, const QString& key, const QString& defaultText,
                        std::uint32_t bufferSize);
[[nodiscard]] bool writeProfile(const QString& section, const QString& key, const QString& value);
// The value as its line holds it, blanks at its end kept
// (profileValueAsWritten); nothing when the key is missing.
std::optional<QString> readProfileAsWritten(const QString& section, const QString& key);

// A path in the user's profile, kept as the file system's own bytes rather than
// as Windows-1252 text: on Linux a directory's name may hold any character (or
// bytes that are not UTF-8), and the stored path must open that same directory.
// A missing key reads as the empty text.
ProfileText readProfilePath(const QString& section, const QString& key, std::uint32_t bufferSize);
[[nodiscard]] bool writeProfilePath(const QString& section, const QString& key,
                                    const QString& path);

ProfileText readPrivateProfile(const QString& section, const QString& key,
                               const QString& defaultText, std::uint32_t bufferSize,
                               const QString& file);
[[nodiscard]] bool writePrivateProfile(const QString& section, const QString& key,
                                       const QString& value, const QString& file);

// Why a write was not made (lastProfileWriteError()), as the user reads it.
QString profileWriteErrorText(ProfileWriteError error);

// Windows-1252 both ways (a character it cannot hold becomes '?').
QByteArray toWindows1252(const QString& text);
QString fromWindows1252(const QByteArray& bytes);

} // namespace platform
