// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// A D-Bus session bus of this test process alone: a dbus-daemon started on first use and ended
// with the process (or when the process dies). It becomes DBUS_SESSION_BUS_ADDRESS, for the
// process and the programs it starts, so call it before anything uses the session bus.
// Returns its address, empty when no bus could be started.
const std::string& PrivateSessionBus();
