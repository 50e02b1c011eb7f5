// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstdint>

// Long operations in progress. A run on a link's thread reads what the window thread sets, so
// they are atomic. Each run is cancelled through its own job's token, never a shared flag.
extern std::atomic<bool> polling_flag;
extern std::atomic<bool> dialing_flag;
