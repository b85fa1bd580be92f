# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX-thread
# compiler, which Qt needs) against the Qt for Windows that
# scripts/qt-windows.sh puts in place. Pass MARVOLT_QT_WINDOWS=<that SDK>;
# Qt's own toolchain file is chained, and Debian's host Qt supplies moc, rcc
# and uic.
if(NOT MARVOLT_QT_WINDOWS)
  set(MARVOLT_QT_WINDOWS "$ENV{MARVOLT_QT_WINDOWS}")
endif()
if(NOT EXISTS "${MARVOLT_QT_WINDOWS}/lib/cmake/Qt6/qt.toolchain.cmake")
  message(FATAL_ERROR "MARVOLT_QT_WINDOWS must name the Qt for Windows (scripts/qt-windows.sh)")
endif()
# try_compile runs in a fresh project: hand the SDK's place on to it.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MARVOLT_QT_WINDOWS)
set(ENV{MARVOLT_QT_WINDOWS} "${MARVOLT_QT_WINDOWS}")

set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
include("${MARVOLT_QT_WINDOWS}/lib/cmake/Qt6/qt.toolchain.cmake")

# The runtime DLLs of the compiler, for running under Wine and for the package.
set(MARVOLT_MINGW_RUNTIME_DIRS /usr/lib/gcc/x86_64-w64-mingw32/12-posix
                               /usr/x86_64-w64-mingw32/lib)
