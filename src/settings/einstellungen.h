#pragma once

#include "platform/namelist.h"
#include "platform/runtimeerror.h"
#include "settings/storedkeys.h"

#include <QSize>
#include <QString>

#include <optional>

namespace settings {

// The game directory (DukeVerz) always ends in a separator (a root gets a
// second one) and is empty while no usable one has been chosen. The main
// window holds it and hands it to everything here by value.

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
[[nodiscard]] WriteReport writePlayerName(const QString& dukeVerz, const QString& name);

// The network game's choice as its dialog shows it and stores it when a game
// is started: text as typed, checked only when the game starts.
struct NetzEinstellungen {
    bool server = true;
    QString adresse;
    QString port;       // through DOSBox's IPX tunnel
    QString portQuelle = QStringLiteral("23513"); // through a source port
    bool ueberServer = false; // "Über einen Server" (server then false); stored as NetzServer=2
};
NetzEinstellungen readNetzEinstellungen();
[[nodiscard]] WriteReport writeNetzEinstellungen(const NetzEinstellungen& netz);

// The main window's stored size (client area, twips): two decimal numbers
// above 0 joined by "x", nothing else; none for anything else. Whether it
// fits the window and the screen is the window's to judge.
std::optional<QSize> readFenstergroesse();
[[nodiscard]] WriteReport writeFenstergroesse(QSize twips);

// The file `name` of the game directory (found without regard to letter case);
// empty when there is no game directory.
QString gameFile(const QString& dukeVerz, const char* name);
// The same from what a pass over the game directory saw (when one has).
QString gameFile(const QString& dukeVerz, const platform::NoCaseLookup& seen);

// What the start-up load puts its values into: the main window.
class LoadTarget {
public:
    virtual ~LoadTarget() = default;
    // No usable game directory is stored: shows the game-directory dialog
    // modally. Returns the directory confirmed there (already stored), empty
    // when the dialog was cancelled.
    virtual QString chooseGameDirectory() = 0;
    // The game directory from here on, as stored or as chosen.
    virtual void setDukeVerz(const QString& dukeVerz) = 0;
    // Opens `path` in the directory list; the pass that lists it also fills
    // in `lookup` (the game's configuration looked for in the game directory).
    [[nodiscard]] virtual std::optional<platform::RunTimeError>
    setDirectory(const QString& path, platform::NoCaseLookup& lookup) = 0;
    virtual void setPlayerName(const QString& name) = 0;
    // false when `state` is no check-box state (0, 1, 2)
    [[nodiscard]] virtual bool setNetzwerk(int state) = 0;
    virtual void setAnzahlText(const QString& text) = 0;
};

// Reads every stored value back into the target, a failing step skipped silently.
void LadeEinstellungen(LoadTarget& target);

} // namespace settings
