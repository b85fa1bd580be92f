#pragma once

#include "launch/fakeprogram.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Stand-ins for the source ports (on Windows the stand-in program, acting the
// same): shell scripts that record what they got
// (as fake::writeProgram does) and then look for the game data and the map
// the way the real port does, recording what they found:
//   <record>/grp       the game data file found, empty when none
//   <record>/map       the map file found (a loose map, or the zip that held
//                      it), empty when none
//   <record>/mapentry  the map's name inside that zip as stored, else empty
//   <record>/mapbytes  the map's bytes as the port read them
//   <record>/net       a network game's words as the port reads them and how
//                      its first UDP exchange went (netport.cpp), played only
//                      where <record>.net exists; only where the line has
//                      the port's network words
// An executable <record>.before runs first, before the port reads anything.
// A zip is read as the ports read one (portzip.h, here through the portzip
// program, on Windows within the stand-in).
namespace fake {

enum class PortFlavour {
    // -jDIR or -j DIR adds a search directory, -g ZIP a zip to the groups;
    // -map NAME is looked up as ./NAME, then in each search directory, then
    // in each zip (a leading '/' is dropped first); the game data
    // DUKE3D.GRP (any case) in the working directory.
    EDuke32,
    // -gamegrp NAME picks the game data by name among what lies in the
    // working directory; -file PATH loads a zip's files, a folder's files
    // (by their paths below it) or a file as it is; -map NAME must be the
    // name of a loaded file (the last one loaded wins).
    Raze,
    // As EDuke32, but only the attached -jDIR adds a search directory (a
    // bare -j does nothing), and it reads no zip. Its network game: as NetDuke32's.
    JFDuke3D,
    // As EDuke32 for the map; its network game is the Build engine's
    // (-net and what follows), where EDuke32's is -server / -connect.
    NetDuke32,
};

inline void writePort(const QString& path, const QString& record, PortFlavour flavour)
{
#ifdef _WIN32
    writeStandIn(path, record, {},
                 flavour == PortFlavour::EDuke32 || flavour == PortFlavour::NetDuke32 ? "eduke32"
                 : flavour == PortFlavour::Raze  ? "raze"
                                                 : "jfduke3d");
#else
    const QByteArray r = shellQuoted(platform::encodeName(record));
    QByteArray script = "#!/bin/sh\nPATH=/usr/bin:/bin\nr=" + r +
                        "\nz=" + shellQuoted(QByteArray(MARVOLT_PORTZIP)) +
                        "\n"
                        "echo $$ >> \"$r.starts\"\n"
                        // What a test has happen once the port runs, before it reads.
                        "[ -x \"$r.before\" ] && \"$r.before\"\n"
                        "mkdir -p \"$r.tmp\"\n"
                        "printf '%s\\0' \"$@\" > \"$r.tmp/args\"\n"
                        "pwd -P > \"$r.tmp/cwd\"\n"
                        // The network game, by the port's own rules.
                        // It plays over UDP only where <record>.net exists.
                        "x=parse; [ -e \"$r.net\" ] && x=exchange\n"
                        "case \" $* \" in *' -net '*|*' -server '*|*' -connect '*) \"" +
                        QByteArray(MARVOLT_NETPORT) + "\" " +
                        (flavour == PortFlavour::EDuke32 ? "enet" : "mmulti") +
                        " $x \"$r.tmp/net\" \"$@\" ;; esac\n"
                        "nl='\n'\n"
                        "map=; dirs=; files=; groups=; grpname=\n"
                        "while [ $# -gt 0 ]; do\n"
                        "  case \"$1\" in\n"
                        "    -map) map=$2; shift 2 ;;\n"
                        "    -file) files=\"$files$2$nl\"; shift 2 ;;\n"
                        "    -gamegrp) grpname=$2; shift 2 ;;\n";
    if (flavour == PortFlavour::EDuke32 || flavour == PortFlavour::NetDuke32)
        script += "    -j) dirs=\"$dirs$2$nl\"; shift 2 ;;\n"
                  "    -g) groups=\"$groups$2$nl\"; shift 2 ;;\n";
    if (flavour != PortFlavour::Raze)
        script += "    -j?*) dirs=\"$dirs${1#-j}$nl\"; shift ;;\n";
    script += "    *) shift ;;\n"
              "  esac\n"
              "done\n"
              // The game data: a file in the working directory, any case.
              "grp=\n"
              "for f in *; do\n"
              "  lower=$(printf '%s' \"$f\" | tr 'A-Z' 'a-z')\n"
              "  want=$(printf '%s' \"${grpname:-duke3d.grp}\" | tr 'A-Z' 'a-z')\n"
              "  [ -f \"$f\" ] && [ \"$lower\" = \"$want\" ] && grp=\"$PWD/$f\"\n"
              "done\n"
              ": > \"$r.tmp/map\"; : > \"$r.tmp/mapentry\"; : > \"$r.tmp/mapbytes\"\n"
              "found() { printf '%s' \"$1\" > \"$r.tmp/map\"; "
              "printf '%s' \"$2\" > \"$r.tmp/mapentry\"; }\n"
              "loose() { found \"$1\" ''; cat \"$1\" > \"$r.tmp/mapbytes\"; }\n"
              "inzip() { e=$(\"$z\" \"$1\" \"$2\" \"$r.tmp/mapbytes\"); s=$?; "
              "[ $s -eq 0 ] && found \"$1\" \"$e\"; return $s; }\n"
              "set -f; IFS=$nl\n";
    if (flavour == PortFlavour::Raze) {
        script += "lm=$(printf '%s' \"$map\" | tr 'A-Z' 'a-z')\n"
                  "for f in $files; do\n"
                  "  [ -n \"$map\" ] || break\n"
                  "  if [ -d \"$f\" ]; then\n"
                  "    [ -f \"$f/$map\" ] && loose \"$f/$map\"\n"
                  "  else\n"
                  "    inzip \"$f\" \"$map\"\n"
                  "    if [ $? -eq 2 ] && [ -f \"$f\" ]; then\n"
                  "      lb=$(printf '%s' \"${f##*/}\" | tr 'A-Z' 'a-z')\n"
                  "      [ \"$lb\" = \"$lm\" ] && loose \"$f\"\n"
                  "    fi\n"
                  "  fi\n"
                  "done\n";
    } else {
        script += "m=$(printf '%s' \"$map\" | sed 's#^/*##')\n"
                  "hit=\n"
                  "if [ -n \"$m\" ] && [ -f \"./$m\" ]; then loose \"$PWD/$m\"; hit=1; fi\n"
                  "for d in $dirs; do\n"
                  "  [ -z \"$hit\" ] && [ -n \"$m\" ] && [ -f \"$d/$m\" ] && "
                  "{ loose \"$d/$m\"; hit=1; }\n"
                  "done\n"
                  "for g in $groups; do\n"
                  "  [ -z \"$hit\" ] && [ -n \"$m\" ] && inzip \"$g\" \"$m\" && hit=1\n"
                  "done\n";
    }
    script += "printf '%s' \"$grp\" > \"$r.tmp/grp\"\n";
    script += "mv \"$r.tmp\" \"$r\"\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(script);
    file.close();
    file.setPermissions(Executable);
#endif
}

// What a port stand-in found.
struct PortFindings {
    QByteArray grp, map, mapEntry, mapBytes;
};

inline PortFindings readFindings(const QString& record)
{
    return {readAll(record + QStringLiteral("/grp")), readAll(record + QStringLiteral("/map")),
            readAll(record + QStringLiteral("/mapentry")),
            readAll(record + QStringLiteral("/mapbytes"))};
}

} // namespace fake
