// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Configuration restore: a backup file goes back to the instrument unchanged, as one block; over
// TCP/IP to the configuration port (the command port + 8), over the serial line by XMODEM-1K.
// Through an ESC 8832 logger nothing is sent.
#include <atomic>
#include <string>

#include "transfer/transfer_job.h"

class vekInst;

inline constexpr int kConfigPortOffset = 8;
inline constexpr int kConfigConnectRetries = 20;

// The menu command (Backup/Restore|Restore Config) for the instrument: the open dialog, then
// RestoreFrom. -1 for an instrument outside the family.
int Restore(vekInst& inst, const TransferProgress& progress, const std::atomic<bool>& cancel,
            const TransferPauses& pauses = {});

// Sends the backup file at `path` to the instrument over its link. A file that is no whole
// backup is refused before anything is sent. 0 when the instrument took it (over TCP/IP: it
// acknowledged its size), else -1 or the transfer's code.
int RestoreFrom(vekInst& inst, const std::string& path, const TransferProgress& progress,
                const std::atomic<bool>& cancel, const TransferPauses& pauses = {});

// The two ways the bytes travel; `data` and `path` hold a checked backup.
int RestoreTcpip(vekInst& inst, const std::string& data, const TransferJob& job);
int RestoreSerial(vekInst& inst, const std::string& path, const TransferJob& job);
