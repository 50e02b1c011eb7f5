// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/config_restore.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/messages.h"
#include "base/work_dir.h"
#include "base/clock.h"
#include "base/user_questions.h"
#include "instrument/inst.h"
#include "links/link_errors.h"
#include "links/port.h"
#include "links/serial_transport.h"
#include "links/reply_checks.h"
#include "links/sock_manager.h"
#include "links/tcpip.h"
#include "transfer/backup_file.h"
#include "transfer/serial_transfer.h"

namespace {
// Sends a backup file to the instrument as it stands, after parsing it only to prove that it is
// whole. Restore asks for the file, RestoreFrom checks it and picks the link. RestoreTcpip
// announces the update on the command connection, then opens a second connection for the size, the
// data and the acknowledgement. RestoreSerial uses the shared the_port and hands over the path
// instead of the bytes. The checks come before either route, because neither repeats them.
constexpr size_t kChunk = 4096;

// unique_ptr does not call its deleter for a null pointer, so fclose is not reached when the open
// failed.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

// The attribute lets the compiler check the arguments against the format string.
int ConfigFailure(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Puts the reason in an error message and the general outcome in the status, then gives -1 so that
// callers can return it directly. Text beyond 511 characters is cut.
int ConfigFailure(const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  ErrorMsg("%s", text);
  StatusMsg("Config Update Failure");
  return -1;
}
}  // namespace

int Restore(vekInst& inst, const TransferProgress& progress, const std::atomic<bool>& cancel,
            const TransferPauses& pauses) {
  DebugMsg("Restore");
  if (!inst.family_flag) return -1;
  FileChoice choice;
  choice.caption = "Open";
  choice.directory = tavox_path;  // the working directory, where the user's files are
  choice.filters = {"ALL files (*.*)", "Ostrine Cal Config files (*.tbf)"};
  if (!Ask().ChooseFile(choice)) return -1;
  return RestoreFrom(inst, choice.path, progress, cancel, pauses);
}

int RestoreFrom(vekInst& inst, const std::string& path, const TransferProgress& progress,
                const std::atomic<bool>& cancel, const TransferPauses& pauses) {
  TransferJob job(progress, cancel, pauses);
  std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "rb"));
  if (!file) return ErrorMsg("Can't open/create Restore file %s", path.c_str());
  // Stays -1 when the seek fails, and ftell gives -1 for its own failure, so one test below covers
  // both.
  long size = -1;
  if (fseek(file.get(), 0, SEEK_END) == 0) size = ftell(file.get());
  DebugMsg("Restore file name: %s", path.c_str());

  if (inst.OnEsc8832()) {
    file.reset();
    WarningMsg("Restore Config: not possible through the ESC 8832 logger; nothing was sent");
    return -1;
  }

  // The file is checked whole before the instrument is told anything: a cut or foreign file
  // would leave it with a broken configuration.
  if (size < 0 || static_cast<unsigned long>(size) > kMaxRestoreSize)
    return ErrorMsg("Restore file %s is no configuration backup: %s; nothing was sent", path.c_str(),
                    size < 0 ? "its size cannot be read" : "it is far too large");
  std::string data(static_cast<size_t>(size), '\0');
  rewind(file.get());
  if (fread(data.data(), 1, data.size(), file.get()) != data.size())
    return ErrorMsg("Can't read Restore file %s; nothing was sent", path.c_str());
  file.reset();
  // The entries are not used after the parse; only its verdict counts, and `data` travels
  // unchanged. An empty file is refused here too, because it holds no entries.
  std::vector<BackupEntry> entries;
  std::string why;
  if (!ParseBackupFile(data, &entries, &why))
    return ErrorMsg("Restore file %s is no configuration backup: %s; nothing was sent", path.c_str(), why.c_str());

  if (inst.OnTcpip()) {
    DebugMsg("Filesize = %d, name = %s", static_cast<int>(size), path.c_str());
    return TransferOutcome("Restore Config", RestoreTcpip(inst, data, job), job, false);
  }
  return TransferOutcome("Restore Config", RestoreSerial(inst, path, job), job);
}

int RestoreTcpip(vekInst& inst, const std::string& data, const TransferJob& job) {
  // Dereferenced without a test, so this may be called only for an instrument on TCP/IP, as
  // RestoreFrom does.
  tcpip& own = *inst.tcp;
  std::vector<char> reply(kReplySize);
  // The reply is read only if the command could be written; either failure ends the restore before
  // the second connection is made.
  if (own.WriteCommand("set restore config ethernet") != 0 ||
      own.DoReadResponseReturned(true, reply.data(), nullptr) != 0) {
    DebugMsg("TCPIP Update Config command failed");
    return ErrorMsg("Failed to Upgrade Config");
  }
  const std::string dotted = DottedAddress(own.peer);
  DebugMsg("Upload Config to IP %s", dotted.c_str());
  if (!job.Pause(job.pauses.program_ms)) return -1;

  // The configuration port sits beside the instrument's own command port.
  tcpip link;
  link.pause_ms = job.pauses.command_ms;
  // A command port of 1000 gives 1008 here.
  if (link.SetAddress(dotted, static_cast<uint16_t>(own.port + kConfigPortOffset)) != 0)
    return ErrorMsg("Failed to connect to host");
  bool connected = link.Connect() == 0;
  // With the attempt above this makes up to 21 tries. The pause comes before each retry, and a
  // cancel during it ends the restore.
  for (int tries = 0; !connected && tries < kConfigConnectRetries; tries++) {
    DebugMsg("TCPIP connect error, pause and try again ");
    if (!job.Pause(job.pauses.config_retry_ms)) return -1;
    connected = link.Connect() == 0;
    if (!connected) DebugMsg("TCPIP failed connect");
  }
  if (!connected) return ErrorMsg("Failed to connect to host");

  DebugMsg("Now send config data");
  const uint32_t size = static_cast<uint32_t>(data.size());
  // The size goes ahead of the data, lowest byte first: 10000 is sent as 10 27 00 00 (hex).
  const uint8_t size_bytes[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                 static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
  auto failed_write = [&link] { return link.socket.LastError() != kSockWouldBlock; };
  if (link.WriteData(size_bytes, sizeof size_bytes) != 0 && failed_write())
    return ConfigFailure("Error while trying to send Config");
  // Rounds up: 10000 bytes make 3 blocks of 4096, 4096 and 1808 bytes.
  const int blocks = static_cast<int>((data.size() + kChunk - 1) / kChunk);
  for (int n = 0; n < blocks; n++) {
    if (job.Cancelled()) {
      StatusMsg("Config Update Failure");
      return -1;
    }
    const size_t at = static_cast<size_t>(n) * kChunk;
    if (link.WriteData(data.data() + at, std::min(kChunk, data.size() - at)) != 0 && failed_write())
      return ConfigFailure("Error while trying to send Config");
    // The progress counts from 1 while the text counts from 0, so the first report is 1 of
    // `blocks` with "sending block 0".
    job.Report(n + 1, blocks, TransferText("sending block %d", n));
  }
  DebugMsg("Sent %d bytes", static_cast<int>(size));

  // The instrument answers with the size it took, as four bytes.
  uint8_t ack[4] = {0, 0, 0, 0};
  size_t have = 0;
  // Set once for all four bytes, so an answer that trickles in does not extend the wait.
  const Deadline deadline(100L * job.pauses.config_ack_polls);
  while (have < sizeof ack) {
    if (job.Cancelled()) {
      StatusMsg("Config Update Failure");
      return -1;
    }
    int left = deadline.MsLeft();
    if (left <= 0) return ConfigFailure("Timeout Error while waiting for ack send Config");
    // Waits at most 100 ms at a time, so that a cancel is noticed soon and not only at the
    // deadline.
    if (!link.socket.WaitReadable(std::min(left, 100))) continue;
    size_t got = 0;
    if (!link.socket.Read(ack + have, sizeof ack - have, got)) {
      if (link.socket.LastError() == kSockWouldBlock) continue;
      return ConfigFailure("Error while trying to send Config");
    }
    // The instrument closed the connection without its answer.
    if (got == 0) return ConfigFailure("Error while trying to send Config");
    // The four bytes may arrive in pieces, for example 1 and then 3; each read continues where the
    // last one stopped.
    have += got;
  }
  // Lowest byte first, like the size that was sent. The last byte is widened to unsigned before
  // the shift, because 0x80 or more shifted by 24 would not fit a signed int.
  const uint32_t received = ack[0] | ack[1] << 8 | ack[2] << 16 | static_cast<uint32_t>(ack[3]) << 24;
  if (received != size)
    return ConfigFailure("Error update Config size error filesize=%x, rec = %x", size, received);
  InfoMsg("Config Update OK");
  StatusMsg("Config Update Done OK");
  job.Report(blocks, blocks, "Config Update Done OK");
  return 0;
}

int RestoreSerial(vekInst& inst, const std::string& path, const TransferJob& job) {
  // Tested before the first use, because the_port may be null as well as closed.
  if (!the_port || !the_port->link_open)
    return ErrorMsg("Nothing was sent: the serial line is not open.");
  vekPort& port = *the_port;
  port.FlushRx();

  const char* command = "set restore config serial";
  int r = PutFrame(port, SerialFrame(inst.address, command, '\r'), command);
  if (r != 0) return r;
  char reply[kTransferReplySize + 1] = "";
  // Only a negative result ends the restore here, unlike PutFrame above, where any value but 0
  // does.
  r = ReadSerialTransferReply(port, reply, job);
  if (r < 0) return r;

  if (!job.Pause(job.pauses.program_ms)) return -1;
  // Drops what is left of the text exchange in both directions, so that the XMODEM transfer starts
  // on an empty line.
  port.FlushTx();
  port.FlushRx();
  if (!job.Pause(job.pauses.program_ms)) return -1;
  return SendFileXmodem(port, path, "Start Xmodem Send filename " + path, job);
}
