#pragma once

#include <functional>

// Runs a test's body as an ordinary user, so that permission cases also run
// where the suite runs as root (root reads and writes past any mode bits).
// Not root: the body runs here. Root: it runs in a forked child that first
// drops to the user "nobody" (no supplementary groups); Qt Test's checks work
// in it as usual and their messages appear in the output. The body must make
// its own TestGame, after the drop, so that its files belong to that user.
// True when the body's checks passed.
bool asUnprivilegedUser(const std::function<void()>& body);
