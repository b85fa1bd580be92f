#!/usr/bin/env bash
# Checks Marvolt as a desktop finds it once installed, from one of:
#   check_installed.sh build BUILD_DIR   installs the build into a temporary prefix
#   check_installed.sh deb PACKAGE.deb   unpacks the package into a temporary root
# The entry in share/applications, the program its Exec names by its full
# path as installed, in bin (in games for the package, as Debian keeps games;
# a build is installed below a folder with a blank, which the Exec value
# quotes), the icon its Icon names in
# the hicolor theme at every size, the metainfo launching the entry, the
# licence, the changelog and the manual page are all in place; both validators
# pass and man shows the page without a warning; the program starts from
# there under the offscreen platform.
set -euo pipefail
id=io.github.marvolt.Marvolt
fail() { echo "FAIL: $*" >&2; exit 1; }

world=$(mktemp -d "${TMPDIR:-/tmp}/marvolt check.XXXXXX")
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$world"' EXIT
case ${1:-} in
build)
  bindir=bin
  cmake --install "$2" --prefix "$world/usr" >/dev/null ;;
deb)
  bindir=games
  dpkg-deb -x "$2" "$world"
  fields=$(dpkg-deb -f "$2" Depends Recommends)
  # Computed from the binary, so the Qt libraries it links appear by name.
  grep -q 'libqt6widgets6' <<<"$fields" || fail "Depends lacks the Qt libraries: $fields"
  grep -q '^Recommends: dosbox' <<<"$fields" || fail "DOSBox is not recommended: $fields" ;;
*)
  echo "usage: check_installed.sh build BUILD_DIR | deb PACKAGE.deb" >&2; exit 2 ;;
esac
prefix=$world/usr

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
[ -f "$desktop" ] || fail "no desktop entry $desktop"
[ -f "$metainfo" ] || fail "no metainfo $metainfo"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "appstreamcli validate"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"

entry() { sed -n "s/^$1=//p" "$desktop" | head -n1; }
# The full path, so that the menu also starts Marvolt for root, whose PATH
# lacks /usr/games.
program=marvolt
case $1 in
build) exec_value="\"$prefix/$bindir/$program\"" ;;
deb) exec_value="/usr/$bindir/$program" ;;
esac
[ "$(entry Exec)" = "$exec_value" ] || fail "Exec=$(entry Exec), not $exec_value"
[ -x "$prefix/$bindir/$program" ] || fail "no program $prefix/$bindir/$program"
icon=$(entry Icon)
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
for size in 16 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || fail "no $size px icon $icon"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
  [ "$dims" = "${size}x${size}" ] || fail "the $size px icon is $dims"
done
grep -q '^MIT License' "$prefix/share/doc/marvolt/copyright" || fail "no licence"
newest=$(zcat "$prefix/share/doc/marvolt/changelog.gz" | sed -n 1p)
[[ $newest == "marvolt (1.0) "* ]] || fail "the changelog's newest entry is: $newest"
page=$prefix/share/man/man6/$program.6.gz
[ -f "$page" ] || fail "no manual page $page"
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page"
[ -z "$warnings" ] || fail "man warns about $page: $warnings"
shown=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
grep -q -- '--version' <<<"$shown" || fail "the manual page lacks --version"

# --help and --version answer on a terminal without any display; a wrong
# option is refused.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
version=$("${nodisplay[@]}" "$prefix/$bindir/$program" --version)
[ "$version" = "Marvolt 1.0" ] || fail "--version said: $version"
"${nodisplay[@]}" "$prefix/$bindir/$program" --help | grep -q -- '--version' || fail "--help"
status=0
QT_QPA_PLATFORM=offscreen "$prefix/$bindir/$program" --no-such-option 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "a wrong option ended with $status"

# A game directory is stored, so no dialog asks for one; the start-up load
# writes the network settings back, which shows the window got that far.
mkdir -p "$world/config/marvolt" "$world/game"
printf '[Marvolt]\r\nDukeDir=%s/\r\n' "$world/game" >"$world/config/marvolt/profile.ini"
HOME=$world XDG_CONFIG_HOME=$world/config XDG_DATA_HOME=$world/data QT_QPA_PLATFORM=offscreen \
  "$prefix/$bindir/$program" &
pid=$!
for _ in $(seq 300); do
  grep -q '^AnzahlSpieler=' "$world/config/marvolt/profile.ini" && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended at start"
  sleep 0.1
done
grep -q '^AnzahlSpieler=' "$world/config/marvolt/profile.ini" || fail "the program did not load in 30 s"
kill -0 "$pid" 2>/dev/null || fail "the program ended after loading"
echo "PASS: $id installed from $1 $2"
