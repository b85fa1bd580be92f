# Sourced by run.sh and test.sh: installs the Debian packages that are missing.
# Only what dpkg does not know as installed is fetched, without recommends
# (they would pull in GTK and Vulkan, which nothing here uses).
marvolt_install_missing() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

MARVOLT_BUILD_PACKAGES=(qt6-base-dev qt6-svg-dev zlib1g-dev libarchive-dev liblzma-dev libsqlite3-dev cmake ninja-build g++)
# What the built program needs at run time beyond the libraries it links, one
# package a line; the package recommends them (and DOSBox, which only the DOS
# game needs and the player installs).
MARVOLT_RUN_PACKAGES=(
  libqt6sql6-sqlite # Qt's SQLite driver, loaded as a plugin: reading Lutris's game library
)
# Building the .deb, one package a line.
MARVOLT_PACKAGE_PACKAGES=(
  dpkg-dev # dpkg-shlibdeps reads the binary's dependencies
  file     # CPack finds the binaries with it
  lintian  # Debian's checker, run on the package
)
# What the tests need besides the build and the run-time packages, one package a line.
MARVOLT_TEST_PACKAGES=(
  desktop-file-utils # desktop-file-validate on the installed entry
  appstream          # appstreamcli validate on the installed metainfo
  dosbox             # the real DOSBox, run headless with a DOS program of the tests
  nasm               # assembles that DOS program
  man-db             # man -l renders the installed manual page
  # The end-to-end tests: a virtual X server, key presses, window properties
  # and a small window manager that draws frames.
  xvfb
  xauth
  xdotool
  x11-utils
  openbox
)
# What the prepared DOSBox Staging and DOSBox-X for Linux (../shared/dosbox-linux,
# unpacked by the build) need at run time for the tests that run them, one
# package a line.
MARVOLT_DOSBOX_VARIANT_PACKAGES=(
  libsdl2-2.0-0
  libsdl2-net-2.0-0
  libfluidsynth3
  libslirp0
  libopusfile0 # Staging
  libspeexdsp1 # Staging
  libpng16-16
  libasound2
  libgl1
  libfreetype6 # DOSBox-X
  libpcap0.8   # DOSBox-X
  libx11-6     # DOSBox-X
  libxrandr2   # DOSBox-X
)
# Taking the pictures of the windows, one package a line.
MARVOLT_SCREENSHOT_PACKAGES=(
  xvfb        # the X server without a screen
  xauth       # which xvfb needs
  xdotool     # keys, clicks and finding windows
  x11-apps    # xwd captures a window by its id
  x11-utils   # xwininfo
  imagemagick # the capture into PNG
  zip         # the downloads in the archive picture
)
# The fuzz targets (scripts/fuzz.sh): clang and its libFuzzer runtime.
MARVOLT_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
# The Windows build (scripts/windows.sh), one package a line: installed only
# by that script.
MARVOLT_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix # the cross compiler with POSIX threads, which Qt needs
  libz-mingw-w64-dev         # zlib for it, linked statically (the editions' CRC-32)
  wine                       # runs the tests and the installer (Wine 8: the command is wine)
  wine64                     # its 64-bit half
  nsis                       # makensis builds the installer
  zip                        # the zip of the program and its DLLs
  xz-utils                   # unpacks the prepared Qt for Windows
  nasm                       # assembles the DOS programs the real DOSBox runs in the tests
  xvfb                       # the installed program opened on a virtual screen
  xauth
  xdotool                    # finds its window
  x11-apps                   # xwd captures it
  imagemagick                # the capture into PNG
  icoutils                   # icotool makes marvolt.exe's icon, wrestool checks it
)
