#!/usr/bin/env bash
# The installer tried under Wine, in a Wine prefix of its own: installed
# silently (/S) without administrator rights, the installed program opened
# on a virtual X server (Qt's windows platform) with a game directory on C:
# that holds two maps and a recording duke3d.exe, the picture of its window
# and of the opened drive list taken, the first map started with a double
# click. Then the DOS game: the program opened again on a game directory
# laid out as GOG's (DOSBox in its DOSBOX folder) whose DUKE3D.EXE is the
# tests' DOS program, a map started the same way, the picture of DOSBox's
# window taken while the DOS program waits, and what the DOS program got
# checked. Then a network game of two: two programs, each with its own
# profile, host and join over 127.0.0.1 as a player would, by the window
# Netzwerkspiel, and the two network launchers in their DOSBoxes exchange
# IPX packets. Last the uninstaller runs, which must leave nothing behind.
# Every wait has a deadline and polls a condition.
# usage: installer.sh BUILD_DIR SETUP_EXE DOSBOX_EXE DOSPROBE_EXE NETPROBE_EXE
#   (pictures: BUILD_DIR/installed*.png, BUILD_DIR/dosbox-window.png)
set -euo pipefail
build=$(realpath "$1")
setup=$(realpath "$2")
dosbox=$(realpath "$3")
dosprobe=$(realpath "$4")
netprobe=$(realpath "$5")
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: installer: $*" >&2
  # What the screen showed then, for the one who reads the failure.
  [ -n "${DISPLAY:-}" ] && xwd -silent -root | convert xwd:- "$build/installer-failure.png" || true
  [ -f "$work/marvolt.log" ] && sed 's/^/marvolt: /' "$work/marvolt.log" >&2
  exit 1
}
# wait_for DESCRIPTION COMMAND...: runs COMMAND until it succeeds, for at most 180 s
# (Wine starts slowly on a loaded machine).
wait_for() {
  local what=$1 deadline=$((SECONDS + 180))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "timed out waiting for $what"
    sleep 0.2
  done
}

# shoot_stable ID FILE [N]: the picture of a window, retaken (for at most
# 30 s) until N in a row, 0.2 s apart, are the same and not all black: drawn.
shoot_stable() {
  local id=$1 out=$2 need=${3:-2} previous="" sum same=1
  for _ in $(seq 1 150); do
    xwd -silent -id "$id" | convert xwd:- "$work/stable.png" || return 1
    sum=$(md5sum <"$work/stable.png")
    if [ "$sum" = "$previous" ]; then same=$((same + 1)); else same=1; fi
    previous=$sum
    ((same >= need)) && [ "$(convert "$work/stable.png" -format '%[fx:maxima>0]' info:)" = 1 ] && break
    sleep 0.2
  done
  cp "$work/stable.png" "$out"
}

# start_first_map WINDOW: a double click on the map list's first map, as a
# player starts it.
start_first_map() {
  xdotool windowfocus --sync "$1"
  xdotool mousemove --window "$1" 230 31 click --repeat 2 --delay 80 1
}

# The X server first: Wine's first processes keep the display they start with.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/displayfd" 2>"$work/xvfb.log" &
pids+=($!)
read -r -t 30 display <"$work/displayfd" || fail "Xvfb did not start"
export DISPLAY=":$display"

export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# Wine's Recycle Bin is the Unix user's trash: a private home and trash.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
wine wineboot --init
wine "$setup" /S
wineserver -w
user=$(ls "$WINEPREFIX/drive_c/users" | grep -vx Public | head -n 1)
home="$WINEPREFIX/drive_c/users/$user"
inst="$home/AppData/Local/Programs/Marvolt"
menu="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Marvolt/Marvolt.lnk"
[ -f "$inst/marvolt.exe" ] || fail "no marvolt.exe in $inst"
[ -f "$inst/platforms/qwindows.dll" ] || fail "no platform plugin"
[ -f "$menu" ] || fail "no Start-menu entry"

# The game directory C:\DUKE3D with two maps and the recorder as the game.
game="$WINEPREFIX/drive_c/DUKE3D"
# C: with a volume label, which Wine reads from this file: the drive list
# shows it beside the letter.
printf 'SPIELE' >"$WINEPREFIX/drive_c/.windows-label"
mkdir -p "$game/MAPS" "$home/AppData/Roaming/Marvolt"
cp "$build/duke3d.exe" "$game/"
printf 'map' >"$game/ARENA.MAP"
printf 'map' >"$game/my map.map"
printf '[Marvolt]\r\nDukeDir=C:\\DUKE3D\\\r\n' >"$home/AppData/Roaming/Marvolt/profile.ini"


wine "$inst/marvolt.exe" >"$work/marvolt.log" 2>&1 &
program=$!
pids+=("$program")
main_window() { xdotool search --onlyvisible --name '^Marvolt$' | head -n 1 | grep .; }
wait_for "the main window" main_window
win=$(main_window)
# The window has drawn its lists once the map list shows the maps.
shoot_stable "$win" "$build/installed.png"

# The drive list opened: the drive letters with their labels. Wine draws
# the drop-down list in a window of its own, which a picture of the screen
# shows black: it is taken by its id and laid onto the main window's picture
# where it stands, once it shows the same twice in a row (drawn).
xdotool windowfocus --sync "$win"
xdotool mousemove --window "$win" 90 194 click 1
drop_list() { xdotool search --onlyvisible --name '^Marvolt$' | grep -vx "$win" | head -n 1 | grep .; }
wait_for "the drive list" drop_list
list=$(drop_list)
origin() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}'; }
read -r wx wy < <(origin "$win")
read -r lx ly < <(origin "$list")
shoot_stable "$list" "$work/list.png"
convert "$build/installed.png" \( "$work/list.png" -repage "+$((lx - wx))+$((ly - wy))" \) \
  -background white -layers merge +repage "$build/installed-drives.png"
xdotool key Escape

# The first map started with a double click, as a player would: the
# recorder gets the command line the game would.
start_first_map "$win"
wait_for "the game's start" test -f "$game/recording.txt"
expected=$(printf 'C:\\DUKE3D\n-map\nC:\\DUKE3D\\ARENA.MAP\n')
[ "$(cat "$game/recording.txt")" = "$expected" ] ||
  fail "the game got: $(cat "$game/recording.txt")"

# Ended (the started game has the foreground now, so no keys: the program's
# Wine process is stopped).
kill "$program"
wait "$program" 2>/dev/null || true
wineserver -w

# The DOS game in C:\DUKE DOS, with DOSBox where GOG puts it. The DOS
# program waits for a file GATE (up to a minute) while its picture is taken,
# then writes its command tail to TAIL.TXT and copies the map from D: to
# GOT.MAP.
dos="$WINEPREFIX/drive_c/DUKE DOS"
mkdir -p "$dos/DOSBOX"
cp "$dosbox" "$dos/DOSBOX/DOSBox.exe"
cp "$dosprobe" "$dos/DUKE3D.EXE"
: >"$dos/WAIT"
head -c 4096 /dev/urandom >"$dos/ARENA.MAP"
before=$(cd "$dos" && find . | sort)
printf '[Marvolt]\r\nDukeDir=C:\\DUKE DOS\\\r\n' >"$home/AppData/Roaming/Marvolt/profile.ini"
wine "$inst/marvolt.exe" >"$work/marvolt.log" 2>&1 &
program=$!
pids+=("$program")
wait_for "the main window on the DOS game" main_window
win=$(main_window)
# The map list lists the map once the window has drawn.
shoot_stable "$win" "$work/dos-main.png"
start_first_map "$win"
dosbox_window() { xdotool search --onlyvisible --name '^DOSBox' | head -n 1 | grep .; }
wait_for "DOSBox's window" dosbox_window
# DOSBox has run the start's commands once the DOS program waits: its
# window has shown the same for a second.
shoot_stable "$(dosbox_window)" "$build/dosbox-window.png" 6 || fail "no picture of DOSBox's window"
: >"$dos/GATE"
wait_for "the DOS program's copy of the map" test -f "$dos/GOT.MAP"
wait_for "DOSBox's end" bash -c '! xdotool search --onlyvisible --name "^DOSBox" | grep -q .'
[ "$(cat "$dos/TAIL.TXT")" = ' -map D:\ARENA.MAP' ] || fail "the DOS game got: $(cat "$dos/TAIL.TXT")"
cmp -s "$dos/ARENA.MAP" "$dos/GOT.MAP" || fail "the DOS game got other bytes than the map's"
rm -f "$dos/GATE" "$dos/TAIL.TXT" "$dos/GOT.MAP" "$dos/IPX.TXT"
after=$(cd "$dos" && find . | sort)
[ "$after" = "$before" ] || fail "new in the game directory: $(diff <(echo "$before") <(echo "$after") | grep '^>')"
kill "$program"
wait "$program" 2>/dev/null || true
wineserver -w

# A network game of two on this computer: two installed programs, each with
# its own profile, start folders and game directory (GOG's layout, the
# network launcher COMMIT.EXE the tests' DOS program that broadcasts its IPX
# node and records what it receives, and a dosbox.conf fixing the cycles so
# that two DOSBoxes share the two cores). Each profile holds the player's
# earlier choice (host, or join 127.0.0.1), so that Enter in the window
# Netzwerkspiel starts: the host first, the guest once the host's launcher runs.
# Only the host has the map it plays: the guest's Marvolt fetches it from the
# host's before its DOSBox starts, and DOSBox gets it on D:.
port=$((20000 + RANDOM % 20000))
for player in HOST GUEST; do
  game="$WINEPREFIX/drive_c/NET$player"
  mkdir -p "$game/DOSBOX" "$WINEPREFIX/drive_c/PLAYERS/$player/Roaming/Marvolt" \
    "$WINEPREFIX/drive_c/PLAYERS/$player/Local"
  cp "$dosbox" "$game/DOSBOX/DOSBox.exe"
  cp "$netprobe" "$game/COMMIT.EXE"
  printf 'KenSilverman' >"$game/DUKE3D.GRP"
  if [ "$player" = HOST ]; then
    printf "the host's map" >"$game/E1L1.MAP"
  else
    printf 'map' >"$game/OTHER.MAP"
  fi
  printf '[cpu]\r\ncycles=fixed 3000\r\n' >"$game/dosbox.conf"
  server=0
  [ "$player" = HOST ] && server=1
  printf '[Marvolt]\r\nDukeDir=C:\\NET%s\\\r\nNetzwerk=1\r\nNetzServer=%s\r\nNetzAdresse=127.0.0.1\r\nNetzPort=%s\r\n' \
    "$player" "$server" "$port" >"$WINEPREFIX/drive_c/PLAYERS/$player/Roaming/Marvolt/profile.ini"
  # Wine sets APPDATA and LOCALAPPDATA from its registry: a batch file
  # sets them for the program it starts.
  printf '@set APPDATA=C:\\PLAYERS\\%s\\Roaming\r\n@set LOCALAPPDATA=C:\\PLAYERS\\%s\\Local\r\n@"%s"\r\n' \
    "$player" "$player" "$(winepath -w "$inst/marvolt.exe")" >"$WINEPREFIX/drive_c/PLAYERS/$player.bat"
done
netplayer() { # netplayer PLAYER: opens the program, starts the map, Enter in Netzwerkspiel
  local others window dialog
  others=$(xdotool search --onlyvisible --name '^Marvolt$' || true)
  wine cmd /c "C:\\PLAYERS\\$1.bat" >"$work/marvolt-$1.log" 2>&1 &
  pids+=($!)
  new_window() { xdotool search --onlyvisible --name '^Marvolt$' | grep -vxF "${others:-none}" | head -n 1 | grep .; }
  wait_for "$1's main window" new_window
  window=$(new_window)
  shoot_stable "$window" "$work/net-$1.png"
  start_first_map "$window"
  net_dialog() { xdotool search --onlyvisible --name '^Netzwerkspiel$' | head -n 1 | grep .; }
  wait_for "$1's window Netzwerkspiel" net_dialog
  dialog=$(net_dialog)
  xdotool windowfocus --sync "$dialog"
  xdotool key --window "$dialog" Return
}
netplayer HOST
wait_for "the host's launcher in its network" test -s "$WINEPREFIX/drive_c/NETHOST/NODE.TXT"
netplayer GUEST
for player in HOST GUEST; do
  wait_for "the end of $player's launcher" test -f "$WINEPREFIX/drive_c/NET$player/DONE.TXT"
done
host_node=$(cat "$WINEPREFIX/drive_c/NETHOST/NODE.TXT")
guest_node=$(cat "$WINEPREFIX/drive_c/NETGUEST/NODE.TXT")
[[ $host_node == 7F000001* && $guest_node == 7F000001* && $host_node != "$guest_node" ]] ||
  fail "the launchers' nodes: host $host_node, guest $guest_node"
[ "$(cat "$WINEPREFIX/drive_c/NETHOST/RECV.TXT")" = "$guest_node $guest_node" ] ||
  fail "the host received: $(cat "$WINEPREFIX/drive_c/NETHOST/RECV.TXT" 2>&1)"
[ "$(cat "$WINEPREFIX/drive_c/NETGUEST/RECV.TXT")" = "$host_node $host_node" ] ||
  fail "the guest received: $(cat "$WINEPREFIX/drive_c/NETGUEST/RECV.TXT" 2>&1)"
for player in HOST GUEST; do
  grep -q COMMTYPE=3 "$WINEPREFIX/drive_c/NET$player/Commit.dat" || fail "$player's Commit.dat"
done
# The host's map arrived: the guest's DOSBox had it on D: (in its start folder).
arrived=$(find "$WINEPREFIX/drive_c/PLAYERS/GUEST/Local" -name E1L1.MAP 2>/dev/null | head -n 1)
[ -n "$arrived" ] && [ "$(cat "$arrived")" = "the host's map" ] ||
  fail "the host's map on the guest's D: (${arrived:-none found})"
# Both programs ended with their Wine processes.
for window in $(xdotool search --onlyvisible --name '^Marvolt$'); do
  kill "$(xdotool getwindowpid "$window")" 2>/dev/null || true
done
wineserver -w

# Uninstalled.
wine "$inst/Uninstall.exe" /S
wait_for "the uninstaller" test ! -e "$inst"
[ ! -e "$menu" ] || fail "the Start-menu entry stayed"
echo "installer: installed, started ARENA.MAP, the DOS game in DOSBox, a network game of two" \
  "(host $host_node and guest $guest_node exchanged packets), uninstalled;" \
  "pictures in $build/installed*.png and $build/dosbox-window.png"
