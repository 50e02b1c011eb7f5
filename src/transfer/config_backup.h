// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Configuration backup: the instrument's file list ("Send Dirlist"), then each file
// ("Send File"), into one backup file the user chose.
#include <atomic>
#include <string>

#include "transfer/transfer_job.h"

class vekInst;

// The menu command (Backup/Restore|Backup Config) for the instrument: the save dialog, then
// BackupTo. 0 for an instrument outside the family (nothing to back up), 0 when the backup was
// written, -1 otherwise (also for a cancel).
int Backup(vekInst& inst, const TransferProgress& progress, const std::atomic<bool>& cancel);

// Backs the instrument's files up into `path`. The file is written once the files have been
// read: when nothing could be read, or the job was cancelled, a file that was there stays as it
// was (and one that was not is not left behind). Files the instrument does not send are
// skipped. 0 or -1.
int BackupTo(vekInst& inst, const std::string& path, const TransferProgress& progress,
             const std::atomic<bool>& cancel);
