#!/usr/bin/env bash
# End-to-end: the built program on a virtual X server of its own, driven by
# real key presses (xdotool), the way a user types. Every step waits for a
# condition (a window with a given title, a file's content, the program's
# end), with a deadline, never for a fixed time.
# Usage: keyboard.sh PATH/TO/marvolt
# Xvfb has no window manager: after a dialog closes, the test itself gives the
# focus back to the main window, as a window manager would.
set -euo pipefail

prog=$(realpath "$1")
for tool in Xvfb xdotool xprop xwininfo openbox; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/test.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
passed=0
current=""
fail() {
  echo "FAIL: $current: $*" >&2
  return 1
}

# wait_for DESCRIPTION COMMAND...: runs COMMAND until it succeeds, for at most 30 s.
wait_for() {
  local what=$1 deadline=$((SECONDS + 30))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || { fail "timed out waiting for $what"; return 1; }
    sleep 0.05
  done
}

# The X server, on a display number it picks itself.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/displayfd" 2>"$work/xvfb.log" &
pids+=($!)
read -r -t 30 display <"$work/displayfd" || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The X libraries keep a few allocations to the end of the process.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# --- one case's world -----------------------------------------------------------

# new_case NAME: a fresh home, profile location and game directory with a fake
# game that records its arguments in $case/started.
new_case() {
  current=$1
  case_dir="$work/$1"
  game="$case_dir/game"
  mkdir -p "$game" "$case_dir/home" "$case_dir/config/marvolt" "$case_dir/data"
  profile="$case_dir/config/marvolt/profile.ini"
  cat >"$game/duke3d.exe" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$case_dir/started.part" && mv "$case_dir/started.part" "$case_dir/started"
EOF
  chmod +x "$game/duke3d.exe"
}

# start_program DIR: runs the program with DIR as its current directory.
start_program() {
  (cd "$1" && HOME="$case_dir/home" XDG_CONFIG_HOME="$case_dir/config" \
    XDG_DATA_HOME="$case_dir/data" exec "$prog") >"$case_dir/out.log" 2>&1 &
  program=$!
  pids+=("$program")
}

# The id of the program's visible window titled exactly TITLE (the first one).
window_named() {
  xdotool search --all --onlyvisible --pid "$program" --name "^$1\$" 2>/dev/null | head -n1
}
has_window() { [ -n "$(window_named "$1")" ]; }
no_window() { [ -z "$(window_named "$1")" ]; }

# focus_window TITLE: waits for the window and gives it the keyboard focus.
focus_window() {
  wait_for "window \"$1\"" has_window "$1" || return 1
  win=$(window_named "$1")
  xdotool windowfocus --sync "$win"
}

keys() { xdotool key --delay 40 "$@"; }

file_is() { [ -f "$1" ] && [ "$(cat "$1")" = "$2" ]; }
bytes_are() { [ -f "$1" ] && cmp -s "$1" <(printf '%b' "$2"); }
started_with() { file_is "$case_dir/started" "$(printf -- '-map\n%s' "$1")"; }
program_ended() { ! kill -0 "$program" 2>/dev/null; }

stop_program() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}

run_case() {
  local name=$1 rc
  set +e
  (
    set -e
    "$name"
  )
  rc=$?
  set -e
  if [ "$rc" -eq 0 ]; then
    echo "PASS: $name"
    passed=$((passed + 1))
  else
    echo "FAIL: $name" >&2
    [ -f "$work/$name/out.log" ] && sed 's/^/  | /' "$work/$name/out.log" >&2
    failures=$((failures + 1))
  fi
}

# --- the cases --------------------------------------------------------------------

# The map list: Tab to it, the first Down selects the first map, a typed
# letter the next map starting with it; Enter starts the game on it. The menu
# ends the program.
map_list_keys() {
  new_case map_list_keys
  printf '[Marvolt]\r\nDukeDir=%s/\r\nNetzwerk=0\r\n' "$game" >"$profile"
  for m in A1.MAP B2.MAP C3.MAP; do echo "$m" >"$game/$m"; done
  start_program "$case_dir"
  focus_window Marvolt
  keys Tab Tab Down Return
  wait_for "a start on A1.MAP" started_with "$game/A1.MAP"
  rm "$case_dir/started"
  xdotool windowfocus --sync "$win"
  keys c Return
  wait_for "a start on C3.MAP" started_with "$game/C3.MAP"
  xdotool windowfocus --sync "$win"
  keys alt+d e
  wait_for "the program's end" program_ended
}

# A single map: Down selects it, and the map handler opens on it by its access key.
single_map() {
  new_case single_map
  printf '[Marvolt]\r\nDukeDir=%s/\r\nNetzwerk=0\r\n' "$game" >"$profile"
  echo only >"$game/ONLY.MAP"
  start_program "$case_dir"
  focus_window Marvolt
  keys Tab Tab Down alt+m
  focus_window "MAP - HANDLER"
  keys Escape
  wait_for "the map handler to close" no_window "MAP - HANDLER"
  focus_window Marvolt
  keys Return
  wait_for "a start on ONLY.MAP" started_with "$game/ONLY.MAP"
  stop_program
}

# The directory list by keys: Right opens the highlighted sub-directory, the
# map list shows its maps, and the game starts on one found there; Backspace
# goes back up to the game directory and its own maps.
directory_keys() {
  new_case directory_keys
  printf '[Marvolt]\r\nDukeDir=%s/\r\nNetzwerk=0\r\n' "$game" >"$profile"
  echo a >"$game/A1.MAP"
  mkdir "$game/maps"
  echo deep >"$game/maps/DEEP.MAP"
  start_program "$case_dir"
  focus_window Marvolt
  keys Down Right Tab Tab Down Return # into "maps", its first map
  wait_for "a start on DEEP.MAP" started_with "$game/maps/DEEP.MAP"
  rm "$case_dir/started"
  xdotool windowfocus --sync "$win"
  keys shift+Tab shift+Tab BackSpace Tab Tab Down Return # back up, its first map
  wait_for "a start on A1.MAP" started_with "$game/A1.MAP"
  stop_program
}

# The map handler's target chosen by keys: Space opens the highlighted
# sub-directory, Left goes back up, and Enter on "Kopieren" copies the map
# into the directory open then.
handler_target_keys() {
  new_case handler_target_keys
  printf '[Marvolt]\r\nDukeDir=%s/\r\nNetzwerk=0\r\n' "$game" >"$profile"
  printf 'MAP\0DATA' >"$game/A1.MAP"
  mkdir -p "$game/sorted/deeper"
  start_program "$case_dir"
  focus_window Marvolt
  keys Tab Tab Down alt+m
  focus_window "MAP - HANDLER"
  keys Down space Down space Left # into "sorted", into "deeper", back up to "sorted"
  keys Tab Return                 # "Kopieren"
  wait_for "the map handler to close" no_window "MAP - HANDLER"
  cmp -s "$game/A1.MAP" "$game/sorted/A1.MAP" || fail "not copied into sorted"
  [ ! -e "$game/sorted/deeper/A1.MAP" ] || fail "copied into deeper"
  cmp -s "$game/A1.MAP" <(printf 'MAP\0DATA') || fail "the map itself changed"
  stop_program
}

# First start by keyboard alone, in a profile file whose last line has no line
# break: Tab three times to "Abbruch" and Enter cancels; the next start's Enter
# confirms the directory shown, then Tab, Tab, Down, Enter starts the game.
first_start() {
  new_case first_start
  printf '[Other]\nK=V' >"$profile"
  echo a >"$game/A1.MAP"
  start_program "$game"
  focus_window "Duke Verzeichnis"
  keys Tab Tab Tab Return
  focus_window Marvolt
  wait_for "the profile without a game directory" bytes_are "$profile" \
    '[Other]\nK=V\n[Marvolt]\nNetzwerk=0\nAnzahlSpieler=2\n'
  stop_program

  start_program "$game"
  focus_window "Duke Verzeichnis"
  keys Return
  focus_window Marvolt
  wait_for "the stored game directory" bytes_are "$profile" \
    "[Other]\nK=V\n[Marvolt]\nNetzwerk=0\nAnzahlSpieler=2\nDukeDir=$game/\n"
  keys Tab Tab Down Return
  wait_for "a start on A1.MAP" started_with "$game/A1.MAP"
  stop_program
}

# The root as stored game directory opens the main window without asking again.
root_directory() {
  new_case root_directory
  printf '[Marvolt]\r\nDukeDir=//\r\nNetzwerk=0\r\n' >"$profile"
  start_program "$case_dir"
  wait_for "the main window" has_window Marvolt
  no_window "Duke Verzeichnis" || fail "the game-directory dialog opened"
  stop_program
}

# The map handler by keyboard: Enter on a focused "Abbruch" cancels, Enter on
# "Kopieren" copies into the game directory, Enter on "Löschen" deletes.
# The game directory appears only after the start, so the main window lists the
# current directory and the map handler's target is another directory.
map_handler_round_trip() {
  new_case map_handler_round_trip
  local target="$case_dir/target"
  printf '[Marvolt]\r\nDukeDir=%s/\r\nNetzwerk=0\r\n' "$target" >"$profile"
  printf 'MAP\0DATA' >"$game/A1.MAP"
  start_program "$game"
  focus_window Marvolt
  mkdir "$target"
  keys Tab Tab Down alt+m
  focus_window "MAP - HANDLER"
  keys Tab Tab Tab Return # "Abbruch"
  wait_for "the map handler to close" no_window "MAP - HANDLER"
  [ ! -e "$target/A1.MAP" ] || fail "Abbruch copied"
  focus_window Marvolt
  keys alt+m
  focus_window "MAP - HANDLER"
  keys Return # the target list: no default button
  keys Tab Return # "Kopieren"
  wait_for "the map handler to close" no_window "MAP - HANDLER"
  cmp -s "$game/A1.MAP" "$target/A1.MAP" || fail "no copy"
  focus_window Marvolt
  keys alt+m
  focus_window "MAP - HANDLER"
  keys Tab Tab Tab Tab Return # "Löschen"
  wait_for "the map handler to close" no_window "MAP - HANDLER"
  [ ! -e "$game/A1.MAP" ] || fail "not deleted"
  [ -n "$(ls -A "$case_dir/data/Trash/files")" ] || fail "not in the trash"
  stop_program
}

# Under a window manager, the main window is centred on the screen and a
# dialog over the main window, each by its outer size, frame included.
outer_geometry() { # WIN -> "x y w h" of the window with its frame
  local x y w h l=0 r=0 t=0 b=0 extents
  read -r x y w h < <(xwininfo -id "$1" | awk -F: '
    /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
    /^ *Width/ { w = $2 } /^ *Height/ { h = $2 } END { print x, y, w, h }')
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [ -z "$extents" ] || IFS=, read -r l r t b <<<"$extents"
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
centred_in() { # "x y w h" (area) "x y w h" (window)
  local ax ay aw ah x y w h
  read -r ax ay aw ah <<<"$1"
  read -r x y w h <<<"$2"
  [ "$x" -eq $((ax + aw / 2 - w / 2)) ] && [ "$y" -eq $((ay + ah / 2 - h / 2)) ]
}
main_centred() { centred_in "0 0 1024 768" "$(outer_geometry "$main")"; }
about_box() { xdotool search --all --onlyvisible --pid "$program" --name '^Marvolt$' | grep -vx "$main"; }
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
centred() {
  new_case centred
  # A window manager draws the frames, and tells their size only after a
  # window has been mapped.
  openbox --sm-disable >"$case_dir/openbox.log" 2>&1 &
  pids+=($!)
  wait_for "the window manager" wm_running
  printf '[Marvolt]\r\nDukeDir=%s/\r\nNetzwerk=0\r\n' "$game" >"$profile"
  start_program "$case_dir"
  focus_window Marvolt
  main=$win
  wait_for "the main window centred on the screen" main_centred
  keys alt+f # "In&fo"
  wait_for "the About box" about_box
  about=$(about_box)
  wait_for "the About box centred over the main window" \
    eval 'centred_in "$(outer_geometry "$main")" "$(outer_geometry "$about")"' ||
    fail "main window at $(outer_geometry "$main"), About box at $(outer_geometry "$about")"
  stop_program
}

# The main window made larger by the window system (as a player drags its
# edge): the lists take the new room, a double-click far in the map list's
# new width and low in the directory list's new height lands on their rows,
# and the size is kept for the next start.
window_size_is() { xdotool getwindowgeometry "$1" | grep -q "Geometry: $2\$"; }
resized() {
  new_case resized
  printf '[Marvolt]\r\nDukeDir=%s/\r\nNetzwerk=0\r\n' "$game" >"$profile"
  for i in $(seq -w 1 40); do
    echo "$i" >"$game/M$i.MAP"
    mkdir "$game/D$i"
    echo "$i" >"$game/D$i/D$i.MAP"
  done
  start_program "$case_dir"
  focus_window Marvolt
  # Outside the designed window (291 pixels wide, about 330 high) before.
  xdotool windowsize --sync "$win" 640 520
  wait_for "the window's new size" window_size_is "$win" 640x520
  # The client area's width in twips (15 a pixel at 96 dpi), once the size rests.
  wait_for "the stored size" grep -q '^Fenstergroesse=9600x' "$profile"
  xdotool mousemove --window "$win" 560 420 click --repeat 2 --delay 120 1
  wait_for "a start on a map of the grown list" grep -qx "$game/M[0-9][0-9].MAP" "$case_dir/started"
  rm "$case_dir/started"
  xdotool windowfocus --sync "$win"
  xdotool mousemove --window "$win" 100 340 click --repeat 2 --delay 120 1
  keys Tab Tab Down Return # the opened directory's map
  wait_for "a start in a directory of the grown list" \
    grep -qx "$game/D\([0-9][0-9]\)/D\1.MAP" "$case_dir/started"
  stop_program

  start_program "$case_dir"
  focus_window Marvolt
  wait_for "the stored size at the next start" window_size_is "$win" 640x520
  stop_program
}

# The search window beside a grown main window: a typed name finds a map in a
# folder below the game directory. "Spiel starten" starts it from the search
# window; at the next start, Enter opens it in the main window's lists (their
# start button then starts it). The first index is built in the background: a
# start from the search window (Alt+S on its selected row) tells that the row
# is there. At the next start the index answers the typing at once.
start_from_search() {
  xdotool windowfocus --sync "$suche" && keys alt+s
  grep -qx "$game/Staedte/Stadt am Fluss.map" "$case_dir/started"
}
open_search() {
  focus_window Marvolt
  main=$win
  keys ctrl+f
  focus_window "Karten suchen"
  suche=$win
  xdotool type --delay 40 "stadt am"
}
search_window() {
  new_case search_window
  printf '[Marvolt]\r\nDukeDir=%s/\r\nNetzwerk=0\r\n' "$game" >"$profile"
  mkdir "$game/Staedte"
  for name in Stadt.txt "Stadt am Fluss.map" Dorf.map; do echo "$name" >"$game/Staedte/$name"; done
  for i in $(seq -w 1 20); do echo "$i" >"$game/M$i.MAP"; done
  start_program "$case_dir"
  focus_window Marvolt
  xdotool windowsize --sync "$win" 640 520
  wait_for "the window's new size" window_size_is "$win" 640x520
  wait_for "the stored size" grep -q '^Fenstergroesse=9600x' "$profile"
  open_search
  wait_for "a start from the search window" start_from_search
  stop_program
  rm "$case_dir/started"

  start_program "$case_dir"
  open_search
  keys Return
  # The main window's lists now show the map's folder and the map: its own
  # start button starts that map.
  xdotool windowfocus --sync "$main"
  keys Return
  wait_for "a start from the main window's lists" \
    grep -qx "$game/Staedte/Stadt am Fluss.map" "$case_dir/started"
  stop_program
}

run_case map_list_keys
run_case single_map
run_case directory_keys
run_case handler_target_keys
run_case first_start
run_case root_directory
run_case map_handler_round_trip
run_case centred
run_case resized
run_case search_window

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
