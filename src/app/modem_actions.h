// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the frame's close question needs of the modem and the line. The window thread does no
// line I/O: it reads what the line's thread last saw, and the hang-up is a job on that thread.
bool CarrierDetected();
// Cuts short what the line is doing and hangs up on the line's thread; the program's end waits
// for it a bounded time (StopLinks).
void ModemHangUp();
// A hang-up was asked at exit: StopLinks lets it finish first.
bool HangUpPending();
