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
alone or as a network game: the DOS game through DOSBox, or a source port\n\
through a script. It copies, moves and deletes maps and makes the folders they\n\
are sorted in. The user interface is German.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dosbox, libqt6sql6-sqlite")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
