// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/run_state.h"

// Defines the two process-wide flags, both false until something sets them.
std::atomic<bool> polling_flag{false};
std::atomic<bool> dialing_flag{false};
