# The Debian package, built by scripts/package.sh (cpack -G DEB). The
# dependencies are read from the binary by dpkg-shlibdeps, not typed here.
set(CPACK_PACKAGE_NAME marvolt)
set(CPACK_PACKAGE_VENDOR "The Marvolt developers")
# The project has no mail address. Debian's tools insist on one, so the
# Maintainer names one in the reserved top-level domain .invalid (RFC 2606),
# which says plainly that no mail reaches anybody there.
set(CPACK_PACKAGE_CONTACT "The Marvolt developers <no-address@marvolt.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Duke Nukem 3D map manager and game starter")
set(CPACK_PACKAGE_DESCRIPTION
    "Marvolt keeps Duke Nukem 3D maps (*.map) in order and starts the game on them,\n\
alone or as a network game for 2 to 9 players.\n\
\n\
It lists the maps inside zip, 7z and rar archives beside the loose ones and\n\
starts them without unpacking by hand. It finds the game where Steam, GOG,\n\
Heroic or Lutris installed it. It starts the source ports EDuke32, NetDuke32,\n\
Raze and JFDuke3D directly, or the DOS game in DOSBox, which also connects\n\
the players of a network game. Programs and DOSBox settings in a game folder\n\
that others may change are passed over.\n\
\n\
It copies, moves and deletes maps and makes the folders they are sorted in.\n\
The user interface is German.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dosbox, libqt6sql6-sqlite")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
