// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/serial_transfer.h"

#include <cstring>

#include "base/messages.h"
#include "links/link_errors.h"
#include "links/port.h"
#include "links/serial.h"
#include "links/serial_kit.h"
#include "links/xmodem.h"

namespace {
constexpr int kXmodemBlock = 1024;
}  // namespace


int ReadSerialTransferReply(vekPort& port, char* reply, const TransferJob& job) {
  DebugMsg("read response");
  int got = port.GetString(reply, kTransferReplySize, '\r', job.pauses.reply_ms);
  if (got < 0) {
    ErrorMsg("%s while trying to read response", LinkErrorText(got).c_str());
    return got;
  }
  // A count is no link code: a reply too short to be an answer gets words of its own.
  if (got <= 10) return ErrorMsg("Reply '%s' too short while trying to read response", reply);
  DebugMsg("Response = '%s'", reply);
  return got;
}

int SendFileXmodem(vekPort& port, const std::string& path, const std::string& start_note, const TransferJob& job) {
  DebugMsg("Create Xmodem txfr");
  if (!port.Link() || !port.data_format) {
    DebugMsg("error on xmodem");
    return -1;
  }
  Xmodem1K sender(*port.Link());
  sender.progress = [&job](long sent, long total) {
    const int blocks = static_cast<int>((total + kXmodemBlock - 1) / kXmodemBlock);
    const int block = static_cast<int>((sent + kXmodemBlock - 1) / kXmodemBlock);
    job.Report(block, blocks, TransferText("sending block %d", block));
    return !job.Cancelled();
  };
  DebugMsg("%s", start_note.c_str());
  port.data_format->SetUp(port.baud, 'N', 8, 1);
  int status = sender.Send(path);
  // The line goes on serving the instruments in its own frame settings.
  if (port.parity != 'N' || port.data != 8 || port.stop != 1)
    port.data_format->SetUp(port.baud, port.parity, port.data, port.stop);
  DebugMsg("Send file status = %d %s", status, LinkErrorText(status).c_str());
  return status;
}
