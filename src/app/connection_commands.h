// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

class vekMainFrame;

// The Comm menu: connect to the selected location, dial, hang up, reset, and the port utilities.
// The line's work runs as jobs on the serial line's queue; these return at once.

// What follows a connect or a dial on the window thread: whether the line is connected.
using ConnectDone = std::function<void(bool connected)>;

void CmConnect(vekMainFrame* frame);
void ConnectLocation(vekMainFrame* frame, ConnectDone done = {});
void DialNumber(vekMainFrame* frame, bool ask, ConnectDone done = {});
void CmDial(vekMainFrame* frame);
void CmHangup(vekMainFrame* frame);
void CmReset();
void CmLineStatus();

// Wires the Comm commands into the frame.
void ConnectCommCommands(vekMainFrame* frame);

// How the dial runs: the Dialing Status dialog with the dial on the serial line, ending with
// 6, 7 or 2. Tests replace it.
using DialRunner = void (*)(vekMainFrame* frame, std::function<void(int)> done);
void SetDialRunner(DialRunner runner);
