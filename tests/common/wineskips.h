#pragma once

// What the shared tests cannot check under Wine, where it differs from
// Windows; elsewhere these are empty.
#ifdef _WIN32
#include "windows/wine.h"

// The DOSBox start reaches the game directory through a junction, which
// Wine does not make.
#define SKIP_DOSBOX_START_UNDER_WINE()                                                            \
    do {                                                                                           \
        if (underWine())                                                                           \
            QSKIP("Wine makes no junctions (FSCTL_SET_REPARSE_POINT fails with an I/O error), "   \
                  "and the DOSBox start reaches the game directory through one");                  \
    } while (false)

// A deleted map goes to the Recycle Bin, which Wine does not offer there.
#define SKIP_RECYCLE_BIN_UNDER_WINE()                                                             \
    do {                                                                                           \
        if (underWine())                                                                           \
            QSKIP("Wine's Recycle Bin is the Unix user's own trash; in the private home the "     \
                  "tests run in it reports none (SHQueryRecycleBinW fails), so Marvolt asks "     \
                  "whether to delete for good");                                                   \
    } while (false)
#else
#define SKIP_RECYCLE_BIN_UNDER_WINE()                                                             \
    do {                                                                                           \
    } while (false)
#define SKIP_DOSBOX_START_UNDER_WINE()                                                            \
    do {                                                                                           \
    } while (false)
#endif
