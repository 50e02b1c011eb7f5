// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class vekModem;
class vekPort;
class vekDialing;
class JobContext;

// The serial line's work for the Comm commands. Each runs as a job on the serial line's thread.

// Hands the current location's line settings (location_line, with the device its COM number
// names now) and the modem's command strings to the serial line: they are applied on the line's
// thread, after the jobs before.
void PostLineSettings();

// How opening a location's line ended.
enum class LineOpened { kNotConnected, kConnected, kModemReady, kModemFailed };

// Opens and configures the port, then the modem when the location has one.
LineOpened OpenLine(vekPort& port, vekModem& modem);

// Dials: turns of the dial until it ends, sleeping on the modem's line and the clock between
// them. A cancelled job ends the dial as the Cancel button does. The dial's result.
int RunDial(vekDialing& dial, const JobContext& job);
