// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Firmware update over TCP/IP: "program no" tells the image kind, "set program firmware
// ethernet" switches the instrument into programming mode, and the image goes to the firmware
// port (the command port + 9) as a 28-byte header and 4096-byte blocks.
#include <atomic>
#include <cstdio>
#include <string>

#include "transfer/transfer_job.h"

inline constexpr int kFlashBlockSize = 4096;
inline constexpr int kMaxFlashBlocks = 1000;
inline constexpr int kFirmwarePortOffset = 9;

// Blocks an image of `size` bytes takes on the firmware port.
int FlashBlocks(long size);

// The menu command's input dialog; false when the user cancelled. The text is a host with an
// optional ":port".
bool AskFirmwareHost(std::string& host_text);

// The rest of the menu command (Instrument|Update Firmware|TCPIP) for the host text: asks the
// instrument for its image kind, lets the user choose and confirm the image, programs it and
// reports the outcome. 0 when the instrument took the image, else -1 (also for a cancel).
int UpdateFirmwareTcpip(const std::string& host_text, const TransferProgress& progress,
                        const std::atomic<bool>& cancel, const TransferPauses& pauses = {});

// Programs the open image of `size` bytes into the instrument at the host text; reads the file
// from where it stands. The cancel flag is looked at between blocks and during the pauses.
// 0 or -1.
int ProgramFlash(const std::string& host_text, FILE* image, long size, const TransferProgress& progress,
                 const std::atomic<bool>& cancel, const TransferPauses& pauses = {});
