#pragma once

#include "platform/process.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The three DOSBoxes players keep, how each is told apart and named, and the
// command line each is driven with. They share the DOS side (the same
// mounts, the private folder, the 8.3 map name, the same ipxnet commands and
// wire protocol, so players with different ones play together) and differ in
// how they read configurations, run -c commands and quit:
//
//   DOSBox 0.74   -userconf (the player's own dosbox-0.74-3.conf) or, where
//                 the game directory holds a trusted dosbox.conf, -conf with
//                 its copy (0.74 reads that one instead of the player's);
//                 -c commands (at most 11, after [autoexec]) ending in exit.
//   Staging       --noprimaryconf --nolocalconf, so that it reads only the
//                 confs named: the player's dosbox-staging.conf and the game
//                 directory's dosbox.conf copy, each through --conf; the -c
//                 commands (which it runs before [autoexec]), then --exit
//                 (it refuses an "exit" within 1.5 s of its start).
//   DOSBox-X      -nopromptfolder (else, started without a terminal, it asks
//                 for a folder and waits); its own conf or the dosbox.conf
//                 copy through -conf (it reads only what -conf names); the -c
//                 commands as for 0.74, then -exit.
// A network game adds our ipx.conf ([ipx] ipx=true) through -conf/--conf. On
// Windows 0.74 and Staging get -noconsole; DOSBox-X opens no console.
namespace launch {

enum class DosBoxVariant { Classic, Staging, X };

struct DosBoxIdentity {
    DosBoxVariant variant = DosBoxVariant::Classic;
    QString version; // "0.82.2"; empty when unknown
    bool operator==(const DosBoxIdentity&) const = default;
};

// The Flatpaks' application ids.
inline const QString StagingFlatpakId = QStringLiteral("io.github.dosbox-staging");
inline const QString DosBoxXFlatpakId = QStringLiteral("com.dosbox_x.DOSBox-X");

// What `<program> --noprimaryconf --version` answered (standard output and
// error together): "dosbox-staging, version 0.82.2 (f8c24)" is Staging,
// "DOSBox-X version 2026.08.02 SDL2" DOSBox-X, "DOSBox version 0.74-3" 0.74.
// Anything else, garbled or empty, is 0.74 of no known version. A version is
// digits and dots with at most a short suffix, never more of the answer.
DosBoxIdentity parseVersionAnswer(const QByteArray& answer);
// The version a text starts with, kept to the same pattern: "0.82.2" of
// "0.82.2 (f8c24)", "1.0" of "1.0;reboot"; empty for "0, 82, 2" or "../1".
QString dosBoxVersionOf(const QString& text);

// What a DOSBox found as `program` is. On Linux it is asked, once per
// program file (by its stamp, remembered for the session and in dosboxes.txt
// beside the player's profile, so that later sessions need not ask again): a
// probe that writes nothing for any of the three, given 2 s and 4 KB; a
// program that is slow, says too much or fails to answer is taken for 0.74.
// A DOSBox-X (dosbox-x*) that answers no version stays DOSBox-X. On Windows
// its version information says it, read without starting it: the product
// ("DOSBox Staging", "DOSBox-X", "DOSBox") and the version its
// ProductVersion, else its FileVersion, starts with (dosBoxVersionOf).
// `program` must have passed the trust rule (no error): nothing else is run.
DosBoxIdentity identifyDosBox(const platform::ProgramLookup& program);

// How it is shown: "DOSBox Staging 0.82.2", "DOSBox-X 2026.08.02", "DOSBox 0.74-3".
QString dosBoxDisplayName(const DosBoxIdentity& identity);
// What Spielprogramm stores to pin it: "dosbox-staging", "dosbox-x", "dosbox-0.74".
QString dosBoxChoice(DosBoxVariant variant);
// The variant a stored choice pins; nothing for any other text. The plain
// "dosbox" (stored before there were three) is any DOSBox, in the automatic order.
std::optional<DosBoxVariant> pinnedDosBox(const QString& choice);
inline const QString AnyDosBoxChoice = QStringLiteral("dosbox");

// The player's own configuration of a Staging or DOSBox-X (for a Flatpak:
// its own, in its data folder), when it is there; empty for 0.74 (which
// reads its own by -userconf) and where there is none.
QString playerDosBoxConf(const DosBoxIdentity& identity, const QString& flatpakId);

// The private folder's entries that the line names.
inline const QString GameLinkName = QStringLiteral("game");
inline const QString MapFolderName = QStringLiteral("map");
inline const QString NetworkConfName = QStringLiteral("ipx.conf");
inline const QString LocalConfName = QStringLiteral("dosbox.conf");

// What DOSBox is told for one start.
struct DosBoxCall {
    QString folder;  // the private folder (a plain host path)
    QString gameDir; // C: by a plain host path; empty for its link in the folder
    QString program; // DUKE3D.EXE or COMMIT.EXE
    QString mapName; // the map's name on D:, empty for none
    bool network = false;
    bool localConf = false; // the folder holds a copy of the game directory's dosbox.conf
    QString ipxnet;         // the tunnel's command (ipxnetCommand), run first; empty for none
    DosBoxVariant variant = DosBoxVariant::Classic;
    QString playerConf; // Staging, DOSBox-X: the player's own conf (playerDosBoxConf), or empty
    // Run as this Flatpak (flatpak run ID ...): the folders its sandbox must
    // reach, the private folder and the game directory, are granted.
    QString flatpakId;
    QString grantedGameDir; // the game directory itself, for the grant
};
// The arguments for DOSBox (for a Flatpak: for the flatpak program).
QStringList dosboxArguments(const DosBoxCall& call);
// How it reads them on Windows: 0.74 by SDL 1.2's rules, the others by SDL2's.
inline platform::DosBoxCommandLine dosBoxCommandLine(DosBoxVariant variant)
{
    return variant == DosBoxVariant::Classic ? platform::DosBoxCommandLine::Sdl12
                                             : platform::DosBoxCommandLine::Sdl2;
}

} // namespace launch
