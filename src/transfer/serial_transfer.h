// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Steps the serial firmware update and the serial restore share: sending a command framed for
// the line, reading the instrument's reply, and sending a file with XMODEM-1K. They run as jobs
// on the serial line's own thread, whose queue keeps every other exchange off the line meanwhile.
#include <string>

#include "transfer/transfer_job.h"

class vekPort;

inline constexpr int kTransferReplySize = 128;

// Reads the reply to a transfer command into `reply` (kTransferReplySize + 1 bytes): its length
// when longer than 10 characters, else the link code or -1 after the message.
int ReadSerialTransferReply(vekPort& port, char* reply, const TransferJob& job);

// Sends the file at `path` with XMODEM-1K at the port's speed, 8 data bits, no parity, 1 stop bit,
// then gives the port its own frame settings back. `start_note` is traced as the transfer starts.
// 0 or a transfer code.
int SendFileXmodem(vekPort& port, const std::string& path, const std::string& start_note, const TransferJob& job);
