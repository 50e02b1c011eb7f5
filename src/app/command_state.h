// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <string>

// What the enabling rules of the frame's commands look at besides the global objects.
struct FrameState {
  bool instrument_open = false;     // any instrument window exists
  bool active_child = false;        // there is an active MDI child
  bool active_is_console = false;   // ... and it is the console
  bool active_is_instrument = false;
  bool active_link_ready = false;   // ... and its own link is there (not away)
  bool active_has_config = false;   // ... and the instrument keeps configuration files
  bool printer_usable = false;      // a printer of the system is set up
};

// Whether a command is enabled now; it changes no setting.
bool CommandEnabled(int command, const FrameState& state);

// Text of item 3402 for the polling list: "&Config: 1 2 3 4 +" and its shorter forms.
std::string PollConfigText(const std::array<int32_t, 100>& poll_list);
