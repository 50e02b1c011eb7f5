// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

// SIGTERM, SIGHUP and SIGINT (the desktop logging out, a shutdown, Ctrl+C in a terminal) are
// heard by the Qt event loop of the main thread: `on_end` runs there, once, with the signal's
// name. A second signal ends the program at once. Call it once a QCoreApplication exists.
void WatchEndSignals(std::function<void(const char* name)> on_end);
