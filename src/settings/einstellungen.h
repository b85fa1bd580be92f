#pragma once

#include "platform/runtimeerror.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace settings {

// The game directory, always ending in a separator (a root gets a second one).
// Empty while no usable game directory has been chosen.
extern QString DukeVerz;

// The stored values: where each lives, its default, and the buffer its reader uses.
struct StoredKey {
    const char* section;
    const char* key;
    const char* defaultText;
    std::uint32_t bufferSize; // 0: read the whole value
};
inline constexpr const char* ProfileSection = "Marvolt";
inline constexpr const char* GameConfigFile = "Duke3d.cfg";
inline constexpr const char* CommitFile = "Commit.dat";
// The stored directory is read whole (a cut-off path would name a wrong
// directory) and kept as the file system's own bytes, not as Windows-1252 text.
inline constexpr StoredKey DukeDir{ProfileSection, "DukeDir", "", 0};
inline constexpr StoredKey Netzwerk{ProfileSection, "Netzwerk", "0", 10};
inline constexpr StoredKey AnzahlSpieler{ProfileSection, "AnzahlSpieler", "2", 10};
inline constexpr StoredKey PlayerName{"Comm Setup", "PlayerName", "", 11};

// The numeric value of a text: leading blanks skipped, the longest start that
// reads as a decimal number taken; no number gives 0 ("7x" is 7, "x7" is 0).
double numericValue(const QString& text);

// Writers, one key each. A write that cannot be made gives the German text
// to show, but only the first time that file fails in this run: the name is
// written at every keystroke, and one message is enough.
using WriteReport = std::optional<QString>;
[[nodiscard]] WriteReport writeDukeDir(const QString& dukeVerz);
[[nodiscard]] WriteReport writeNetzwerk(int state);
[[nodiscard]] WriteReport writeAnzahlSpieler(const QString& digits);
// Writes "name" (quoted) into Duke3d.cfg of the game directory; nothing without one.
[[nodiscard]] WriteReport writePlayerName(const QString& name);

// The file `name` of the game directory (found without regard to letter case);
// empty when there is no game directory.
QString gameFile(const char* name);

// What the start-up load puts its values into: the main window.
class LoadTarget {
public:
    virtual ~LoadTarget() = default;
    // Shows the game-directory dialog modally; confirming sets DukeVerz.
    virtual void chooseGameDirectory() = 0;
    [[nodiscard]] virtual std::optional<platform::RunTimeError>
    setDirectory(const QString& path) = 0;
    virtual void setPlayerName(const QString& name) = 0;
    // false when `state` is no check-box state (0, 1, 2)
    [[nodiscard]] virtual bool setNetzwerk(int state) = 0;
    virtual void setAnzahlText(const QString& text) = 0;
};

// Reads every stored value back into the target, a failing step skipped silently.
void LadeEinstellungen(LoadTarget& target);

} // namespace settings
