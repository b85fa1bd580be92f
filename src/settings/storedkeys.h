#pragma once

#include <cstdint>

// Every value the program keeps in a file: where it lives, its default, and
// the buffer its reader uses.
namespace settings {

struct StoredKey {
    const char* section;
    const char* key;
    const char* defaultText;
    std::uint32_t bufferSize; // 0: read the whole value
};

// The files in the game directory (found there without regard to letter case).
inline constexpr const char* GameConfigFile = "Duke3d.cfg";
inline constexpr const char* CommitFile = "Commit.dat";

// The program's own profile section.
inline constexpr const char* ProfileSection = "Marvolt";
// The stored directory is read whole (a cut-off path would name a wrong
// directory) and kept as the file system's own bytes, not as Windows-1252 text.
inline constexpr StoredKey DukeDir{ProfileSection, "DukeDir", "", 0};
inline constexpr StoredKey Netzwerk{ProfileSection, "Netzwerk", "0", 10};
inline constexpr StoredKey AnzahlSpieler{ProfileSection, "AnzahlSpieler", "2", 10};
// The network game through DOSBox: host (1) or join (0), the server's address
// and the port, as typed in the network game's dialog.
inline constexpr StoredKey NetzServer{ProfileSection, "NetzServer", "1", 10};
inline constexpr StoredKey NetzAdresse{ProfileSection, "NetzAdresse", "", 256};
inline constexpr StoredKey NetzPort{ProfileSection, "NetzPort", "21300", 10};
// The port of a network game through a source port (its own default: 23513).
inline constexpr StoredKey NetzPortQuelle{ProfileSection, "NetzPortQuelle", "23513", 10};
// The program that starts the game: a source port's name, "dosbox", a full
// path, or empty for the first one found. Set in the window Spielprogramm
// (or by hand), read at every start, read whole (a cut value could name
// another program).
inline constexpr StoredKey Spielprogramm{ProfileSection, "Spielprogramm", "", 0};
// The main window's size as the player last left it: its client area in
// twips, "width x height" ("7365x6120"). Written once a resize has settled;
// read at start, where a value that is no such size is passed over.
inline constexpr StoredKey Fenstergroesse{ProfileSection, "Fenstergroesse", "", 32};

// In GameConfigFile.
inline constexpr StoredKey PlayerName{"Comm Setup", "PlayerName", "", 11};

// In CommitFile, written before every network start and never read back.
inline constexpr StoredKey NumPlayers{"Commit", "NUMPLAYERS", "", 0};
inline constexpr StoredKey CommType{"Commit", "COMMTYPE", "", 0};

} // namespace settings
