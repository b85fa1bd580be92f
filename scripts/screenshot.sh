#!/usr/bin/env bash
# Takes the pictures in docs/: the real program under Xvfb on a prepared game
# directory, the main window and each dialog captured by its window id (a
# capture of the whole screen can show dialogs black), and the start button's
# tool tip laid onto the main window's picture.
#   scripts/screenshot.sh [OUTDIR]      OUTDIR defaults to docs/
# QT_SCALE_FACTOR=2 scripts/screenshot.sh /tmp/shots takes them at 192 dpi.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
marvolt_install_missing "${MARVOLT_BUILD_PACKAGES[@]}" "${MARVOLT_RUN_PACKAGES[@]}" \
  "${MARVOLT_SCREENSHOT_PACKAGES[@]}"
out=$(realpath -m "${1:-$root/docs}")
mkdir -p "$out"

cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build/release" --target marvolt

# A short, plain path reads better in the directory tree than a random one.
world=/tmp/Spiele
mkdir -m 700 "$world" 2>/dev/null || world=$(mktemp -d)
xvfb=
marvolt=
cleanup() {
  [ -z "$marvolt" ] || kill "$marvolt" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$world"
}
trap cleanup EXIT

# A game directory with a few maps and a sub-directory of them.
game=$world/Duke3D
mkdir -p "$game/Karten" "$world/config/marvolt"
for map in E1L1 ARENA BUNKER HAFEN STADION; do printf 'map' >"$game/$map.MAP"; done
for map in DACH KELLER WUESTE; do printf 'map' >"$game/Karten/$map.MAP"; done
printf '[Comm Setup]\r\nPlayerName = "Duke"\r\n' >"$game/DUKE3D.CFG"
printf '[Marvolt]\r\nDukeDir=%s/\r\nNetzwerk=1\r\nAnzahlSpieler=4\r\n' "$game" \
  >"$world/config/marvolt/profile.ini"
# The network game's window comes before a network start through DOSBox: the
# DOS launcher's header and a stand-in DOSBox (never run: the window is
# cancelled) bring it up.
{ printf 'MZ'; head -c 62 /dev/zero; } >"$game/COMMIT.EXE"
mkdir -p "$world/bin"
printf '#!/bin/sh\nexit 0\n' >"$world/bin/dosbox"
chmod +x "$world/bin/dosbox"
# Source ports for the window Spielprogramm: EDuke32 beside the game, Raze on
# PATH (never run either: a network start goes through DOSBox).
for port in "$game/eduke32" "$world/bin/raze"; do
  printf '#!/bin/sh\nexit 0\n' >"$port"
  chmod 755 "$port"
done
export PATH=$world/bin:$PATH

# Xvfb picks a free display and names it on the descriptor it is given.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1600x1200x24 -nolisten tcp 2>/dev/null &
xvfb=$!
read -r -u "$display_fd" number
export DISPLAY=:$number
export HOME=$world XDG_CONFIG_HOME=$world/config XDG_DATA_HOME=$world/data
export XDG_RUNTIME_DIR=$world/run QT_QPA_PLATFORM=xcb
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

find_window() { # NAME, waiting for it to be shown; prints the newest id
  timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | tail -n1
}
shoot() { # WINDOW FILE
  xwd -silent -id "$1" | convert xwd:- "$out/$2"
  echo "$out/$2"
}
keys() { # WINDOW KEY...
  local window=$1
  shift
  xdotool windowfocus --sync "$window" key --delay 50 "$@"
}
closed() { # WINDOW, waiting for it to go
  for _ in $(seq 100); do
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.1
  done
  echo "window $1 did not close" >&2
  return 1
}

"$root/build/release/marvolt" &
marvolt=$!
main=$(find_window Marvolt)

# A map clicked in the list, so the map handler opens.
scale=${QT_SCALE_FACTOR:-1}
xdotool mousemove --window "$main" "$(awk -v s="$scale" 'BEGIN { print int(230 * s) }')" \
  "$(awk -v s="$scale" 'BEGIN { print int(45 * s) }')" click 1
# The pointer leaves the window, so no tooltip lies over the picture.
xdotool mousemove 1599 1199
shoot "$main" main.png

keys "$main" alt+m
dialog=$(find_window 'MAP - HANDLER')
shoot "$dialog" maphandler.png
keys "$dialog" Escape
closed "$dialog"

keys "$main" alt+d n
dialog=$(find_window 'Neus Verzeichnis')
shoot "$dialog" newdir.png
keys "$dialog" Escape
closed "$dialog"

keys "$main" alt+d v
dialog=$(find_window 'Duke Verzeichnis')
shoot "$dialog" gamedir.png
keys "$dialog" alt+a
closed "$dialog"

keys "$main" alt+f
dialog=
for _ in $(seq 100); do
  dialog=$(xdotool search --onlyvisible --name '^Marvolt$' | grep -vx "$main" | tail -n1 || true)
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || { echo "the About box did not open" >&2; exit 1; }
shoot "$dialog" about.png
keys "$dialog" Return
closed "$dialog"

keys "$main" alt+s
dialog=$(find_window Netzwerkspiel)
shoot "$dialog" netzwerkspiel.png
keys "$dialog" alt+a
closed "$dialog"

keys "$main" alt+d p
dialog=$(find_window Spielprogramm)
shoot "$dialog" spielprogramm.png
keys "$dialog" Escape
closed "$dialog"

# The start button's tool tip: the pointer rests on the button until the tip,
# a window of its own, shows; it is captured by its id and laid onto the main
# window's picture where it lies on the screen.
# Qt shows tool tips in the active window only.
eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^/main_/')"
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 10 10
xdotool mousemove --window "$main" "$(awk -v s="$scale" 'BEGIN { print int(236 * s) }')" \
  "$(awk -v s="$scale" -v m="$(( main_HEIGHT ))" 'BEGIN { print m - int(18 * s) }')"
tip=
for _ in $(seq 100); do
  tip=$(xdotool search --onlyvisible --pid "$marvolt" 2>/dev/null | grep -vx "$main" | tail -n1 || true)
  [ -n "$tip" ] && break
  sleep 0.1
done
[ -n "$tip" ] || { echo "the start button's tool tip did not show" >&2; exit 1; }
sleep 0.3 # drawn
eval "$(xdotool getwindowgeometry --shell "$tip" | sed 's/^/tip_/')"
shots=$(mktemp -d)
xwd -silent -id "$main" | convert xwd:- "$shots/main.png"
xwd -silent -id "$tip" | convert xwd:- "$shots/tip.png"
convert -page +0+0 "$shots/main.png" \
  -page "+$(( tip_X - main_X ))+$(( tip_Y - main_Y ))" "$shots/tip.png" \
  -background white -layers merge +repage "$out/tooltip.png"
rm -rf "$shots"
echo "$out/tooltip.png"
xdotool mousemove 1599 1199

# The first start with no game directory stored and two installations found:
# the World Tour in Steam's library, the Atomic Edition where GOG's installer
# puts it. Each DUKE3D.GRP is a sparse file of the edition's size whose last
# four bytes make its CRC-32 come out as the edition's (never a game file).
kill "$marvolt"
wait "$marvolt" 2>/dev/null || true
marvolt=
grp() { # FOLDER TAIL
  mkdir -p "$1"
  truncate -s 44356544 "$1/DUKE3D.GRP"
  printf "$2" >>"$1/DUKE3D.GRP"
}
tour="Duke Nukem 3D Twentieth Anniversary World Tour"
mkdir -p "$XDG_DATA_HOME/Steam/steamapps"
printf '"AppState"\n{\n\t"appid"\t\t"434050"\n\t"installdir"\t\t"%s"\n}\n' "$tour" \
  >"$XDG_DATA_HOME/Steam/steamapps/appmanifest_434050.acf"
grp "$XDG_DATA_HOME/Steam/steamapps/common/$tour" '\xec\x13\x69\x2b'
grp "$HOME/GOG Games/Duke Nukem 3D Atomic Edition/data" '\x0b\x14\x05\xe2'
printf '[Marvolt]\r\nNetzwerk=0\r\n' >"$XDG_CONFIG_HOME/marvolt/profile.ini"
"$root/build/release/marvolt" &
marvolt=$!
dialog=$(find_window 'Duke Verzeichnis')
shoot "$dialog" gamedir-found.png
keys "$dialog" alt+a
closed "$dialog"
# The map list with maps inside archives: the program again, on a folder of
# downloads as they come (zips made here with Info-ZIP, beside loose maps).
kill "$marvolt" 2>/dev/null || true
wait "$marvolt" 2>/dev/null || true
marvolt=
downloads=$world/Downloads
mkdir -p "$downloads/pack/maps"
for map in ARENA HAFEN; do printf 'map' >"$downloads/$map.MAP"; done
for map in SEWER SEWER2; do printf 'map' >"$downloads/pack/maps/$map.MAP"; done
printf 'Title : Kanalisation\r\n' >"$downloads/pack/maps/SEWER.TXT"
(cd "$downloads/pack" && zip -q -r ../sewer_v2.zip maps)
rm -rf "$downloads/pack"
mkdir -p "$downloads/pack"
printf 'map' >"$downloads/pack/BUNKER.MAP"
printf 'map' >"$downloads/pack/ZENTRALE.MAP"
(cd "$downloads/pack" && zip -q ../bunker.zip BUNKER.MAP ZENTRALE.MAP)
rm -rf "$downloads/pack"
printf '[Marvolt]\r\nDukeDir=%s/\r\n' "$downloads" >"$world/config/marvolt/profile.ini"
# The window made larger, as a player drags its corner: the lists take the
# new room, and each row reads whole with its archive.
(cd "$downloads" && exec "$root/build/release/marvolt") &
marvolt=$!
main=$(find_window Marvolt)
xdotool windowsize --sync "$main" "$(awk -v s="$scale" 'BEGIN { print int(480 * s) }')" \
  "$(awk -v s="$scale" 'BEGIN { print int(400 * s) }')"
xdotool mousemove 1599 1199
sleep 0.3 # drawn
shoot "$main" archive-maps.png
