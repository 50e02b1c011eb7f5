// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class vekMainFrame;

// Instrument|Update Firmware and Backup/Restore: the transfers run as jobs on their links; the
// status bar follows them block by block.
void ConnectTransferCommands(vekMainFrame* frame);
