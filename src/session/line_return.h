// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class LinkLoss;
class vekInst;
class vekPort;

// Lines that went away come back: the serial line when its device (the same by-id name) is there
// again, a TCP/IP or logger connection by reconnecting with growing pauses. Each attempt is a job
// on the line's own thread, claimed with LinkLoss::ClaimAttempt; these end it.

// Opens the lost serial line again with the port's settings. 0, or -1 when its device is not
// back or does not open yet (quiet: the next attempt comes later).
int ReopenSerialLine(vekPort& port, LinkLoss& loss);

// Connects the instrument's TCP/IP or logger link again and checks that the instrument answers
// "Program No". 0 or -1 (quiet).
int ReconnectNetworkLink(vekInst& inst, LinkLoss& loss);

// Whether a device file is there (a by-id name is followed): a stat, cheap enough for every
// tick of a window while its line is lost.
bool SerialDevicePresent(const char* path);
