#pragma once

#include "launch/fakeprogram.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Stand-ins for the source ports (on Windows the stand-in program, acting the
// same): shell scripts that record what they got
// (as fake::writeProgram does) and then look for the game data and the map
// the way the real port does, recording what they found:
//   <record>/grp  the game data file found, empty when none
//   <record>/map  the map file found, empty when none
namespace fake {

enum class PortFlavour {
    // -jDIR or -j DIR adds a search directory; -map NAME is looked up as
    // ./NAME, then in each search directory (a leading '/' is dropped first);
    // the game data DUKE3D.GRP (any case) in the working directory.
    EDuke32,
    // -gamegrp NAME picks the game data by name among what lies in the
    // working directory; -file PATH loads a file as it is; -map NAME must be
    // the name of a loaded file.
    Raze,
    // As EDuke32, but only the attached -jDIR adds a search directory (a
    // bare -j does nothing).
    JFDuke3D,
};

inline void writePort(const QString& path, const QString& record, PortFlavour flavour)
{
#ifdef _WIN32
    writeStandIn(path, record, {},
                 flavour == PortFlavour::EDuke32 ? "eduke32"
                 : flavour == PortFlavour::Raze  ? "raze"
                                                 : "jfduke3d");
#else
    const QByteArray r = shellQuoted(platform::encodeName(record));
    QByteArray script = "#!/bin/sh\nPATH=/usr/bin:/bin\nr=" + r +
                        "\n"
                        "echo $$ >> \"$r.starts\"\n"
                        "mkdir -p \"$r.tmp\"\n"
                        "printf '%s\\0' \"$@\" > \"$r.tmp/args\"\n"
                        "pwd -P > \"$r.tmp/cwd\"\n"
                        "nl='\n'\n"
                        "map=; dirs=; files=; grpname=\n"
                        "while [ $# -gt 0 ]; do\n"
                        "  case \"$1\" in\n"
                        "    -map) map=$2; shift 2 ;;\n"
                        "    -file) files=\"$files$2$nl\"; shift 2 ;;\n"
                        "    -gamegrp) grpname=$2; shift 2 ;;\n";
    if (flavour == PortFlavour::EDuke32)
        script += "    -j) dirs=\"$dirs$2$nl\"; shift 2 ;;\n";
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
              "found=\n";
    if (flavour == PortFlavour::Raze) {
        script += "printf '%s' \"$files\" | while IFS= read -r f; do\n"
                  "  base=${f##*/}\n"
                  "  lb=$(printf '%s' \"$base\" | tr 'A-Z' 'a-z')\n"
                  "  lm=$(printf '%s' \"$map\" | tr 'A-Z' 'a-z')\n"
                  "  [ -f \"$f\" ] && [ -n \"$map\" ] && [ \"$lb\" = \"$lm\" ] && "
                  "printf '%s' \"$f\" > \"$r.tmp/map\"\n"
                  "done\n";
    } else {
        script += "m=$(printf '%s' \"$map\" | sed 's#^/*##')\n"
                  "if [ -n \"$m\" ] && [ -f \"./$m\" ]; then found=\"$PWD/$m\"; fi\n";
        script += "if [ -z \"$found\" ] && [ -n \"$m\" ]; then\n"
                      "  found=$(printf '%s' \"$dirs\" | while IFS= read -r d; do\n"
                      "    [ -f \"$d/$m\" ] && { printf '%s' \"$d/$m\"; break; }\n"
                      "  done)\n"
                      "fi\n";
        script += "printf '%s' \"$found\" > \"$r.tmp/map\"\n";
    }
    script += "[ -f \"$r.tmp/map\" ] || : > \"$r.tmp/map\"\n"
              "printf '%s' \"$grp\" > \"$r.tmp/grp\"\n"
              "mv \"$r.tmp\" \"$r\"\n";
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
    QByteArray grp, map;
};

inline PortFindings readFindings(const QString& record)
{
    return {readAll(record + QStringLiteral("/grp")), readAll(record + QStringLiteral("/map"))};
}

} // namespace fake
