#pragma once

class vekMainFrame;

// The Comm menu: connect to the selected location, dial, hang up, reset, and the port utilities.
void CmConnect(vekMainFrame* frame);
void ConnectLocation(vekMainFrame* frame);
int DialNumber(vekMainFrame* frame, bool ask);
void CmDial(vekMainFrame* frame);
void CmHangup(vekMainFrame* frame);
void CmReset();
void CmLineStatus();

// Wires the Comm commands into the frame.
void ConnectCommCommands(vekMainFrame* frame);

// How the Dialing Status dialog runs: modally, returning 6, 7 or 2. Tests replace it.
using DialRunner = int (*)(vekMainFrame* frame);
void SetDialRunner(DialRunner runner);
