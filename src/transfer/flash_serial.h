// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Firmware update over the serial line: "program no" tells the image kind, "set program firmware
// serial" switches the instrument into programming mode, a two-step ACK handshake, the 28-byte
// header with its CRC, and the image by XMODEM-1K.
#include <atomic>
#include <string>

#include "transfer/transfer_job.h"

class vekPort;

inline constexpr int kFlashAck = 6;
inline constexpr size_t kAddressTextSize = 15;

// The menu command's input dialog; false when the user cancelled.
bool AskFirmwareAddress(std::string& address_text);
// The typed address 0..127, or -1 when the text is no such number.
int ParseFirmwareAddress(const std::string& address_text);

// The rest of the menu command (Instrument|Update Firmware|Serial) for the typed address: asks
// the instrument for its image kind, lets the user choose and confirm the image and programs it.
// 0 when the transfer went through, else -1 or a link or transfer code (also for a cancel).
int UpdateFirmwareSerial(vekPort& port, const std::string& address_text, const TransferProgress& progress,
                         const std::atomic<bool>& cancel, const TransferPauses& pauses = {});

// Programs the image at `path` of `size` bytes into the instrument at `address` (0..127; 0 sends
// no address byte). 0, or a negative link or transfer code after the message.
int ProgramFlashSerial(vekPort& port, const std::string& path, int address, long size,
                       const TransferProgress& progress, const std::atomic<bool>& cancel,
                       const TransferPauses& pauses = {});
