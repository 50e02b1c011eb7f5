// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/flash_tcpip.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/messages.h"
#include "base/fixed_text.h"
#include "base/user_questions.h"
#include "links/reply_checks.h"
#include "links/sock_manager.h"
#include "links/tcpip.h"
#include "transfer/firmware_image.h"
#include "transfer/flash_header.h"

namespace {
// Sends a firmware image to an instrument over two TCP connections in turn. The first, on the
// command port, asks for the image kind or switches the instrument into programming mode; the
// second, nine ports higher, takes the header and then fixed-size blocks. UpdateFirmwareTcpip runs
// the whole exchange and hands the chosen file to ProgramFlash, which opens its own links from the
// same host text. A cancel makes ProgramFlash return -1 without a message, so its caller asks the
// job whether to report a cancel or a failure.
constexpr size_t kHostTextSize = 512;

// The reply without its line end, for messages.
std::string ReplyText(const char* reply) {
  std::string text(reply);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

// A link to the host part of the text at `port`: 0 when connected.
int Open(tcpip& link, const std::string& host, uint16_t port, const TransferJob& job) {
  link.pause_ms = job.pauses.command_ms;
  // The address is set before connecting and stays with the link: ProgramFlash's second try calls
  // Connect alone, without coming through here again.
  if (link.SetAddress(host, port) != 0) return -1;
  DebugMsg("TCP: Setup Address OK %s", host.c_str());
  return link.Connect();
}
}  // namespace

// Rounds up, so a partly filled last block counts: 4096 bytes give 1 block, 4097 give (4097 +
// 4095) / 4096 = 2. The result is capped at kMaxFlashBlocks, so it cannot show that an image is
// too long; ProgramFlash checks the size itself before it calls this.
int FlashBlocks(long size) {
  long blocks = (size + kFlashBlockSize - 1) / kFlashBlockSize;
  return static_cast<int>(blocks < kMaxFlashBlocks ? blocks : kMaxFlashBlocks);
}

bool AskFirmwareHost(std::string& host_text) {
  host_text.clear();
  if (!Ask().InputLine("Update Instrument Firmware Program", "Enter the IP address to use.", host_text)) return false;
  host_text = CutText(host_text, kHostTextSize);
  return true;
}

int UpdateFirmwareTcpip(const std::string& host_text, const TransferProgress& progress,
                        const std::atomic<bool>& cancel, const TransferPauses& pauses) {
  TransferJob job(progress, cancel, pauses);
  ImageKind kind;
  {
    // This link lives only to the end of the block, so it is gone before the user is asked to
    // choose an image, however long that takes.
    tcpip link;
    std::string host;
    uint16_t port = link.SplitPort(host_text, &host);
    if (Open(link, host, port, job) != 0) return ErrorMsg("Failed to connect to host at address %s", host_text.c_str());
    std::vector<char> reply(kReplySize);
    if (link.WriteCommand("program no") != 0 || link.DoReadResponseReturned(true, reply.data(), nullptr) != 0)
      return ErrorMsg("No response from unit to program no command");
    kind = ImageKindOf(reply.data());
  }
  if (job.Cancelled()) return TransferOutcome("Update Firmware", -1, job);

  FirmwareImage image;
  if (ChooseImage(kind, image) != 0) return -1;
  if (int r = ProgramFlash(host_text, image.file, image.size, progress, cancel, pauses); r != 0) {
    // The same cancel flag is behind this job and the one inside ProgramFlash, so a -1 caused by a
    // cancel is reported as cancelled and not as failed programming.
    if (job.Cancelled()) return TransferOutcome("Update Firmware", r, job);
    DebugMsg("error programming firmware");
    ErrorMsg("Firmware programming failed!");
    InfoMsg("Firmware Update Failed!");
    return -1;
  }
  InfoMsg("Firmware Update OK");
  DebugMsg("programming firmware OK");
  return 0;
}

int ProgramFlash(const std::string& host_text, FILE* image, long size, const TransferProgress& progress,
                 const std::atomic<bool>& cancel, const TransferPauses& pauses) {
  TransferJob job(progress, cancel, pauses);
  // The firmware port takes at most 1000 blocks: a longer image would arrive cut while its header
  // promises all of it, so it is refused before the instrument leaves its normal mode.
  if (size <= 0 || size > static_cast<long>(kMaxFlashBlocks) * kFlashBlockSize)
    return ErrorMsg("Update Firmware: an image of %ld bytes does not fit the %d blocks of %d bytes a TCP/IP update "
                    "carries",
                    size, kMaxFlashBlocks, kFlashBlockSize);
  const int blocks = FlashBlocks(size);

  std::string host;
  uint16_t port;
  {
    tcpip link;
    port = link.SplitPort(host_text, &host);
    if (Open(link, host, port, job) != 0) {
      DebugMsg("TCPIP failed connect");
      return ErrorMsg("Failed to connect to host %s", host_text.c_str());
    }
    DebugMsg("TCP: Connect to Address %s OK", host_text.c_str());
    // The buffer starts as zeros, so the failure message below has a terminated, empty text to
    // print even when the command could not be written and nothing was read.
    std::vector<char> reply(kReplySize);
    if (link.WriteCommand("set program firmware ethernet") != 0 ||
        link.DoReadResponseReturned(true, reply.data(), nullptr) != 0) {
      DebugMsg("TCPIP PROGRAM command failed");
      return ErrorMsg("Failed to Upgrade %s, error %s", host_text.c_str(), ReplyText(reply.data()).c_str());
    }
    // The reply counts as consent when "ok" in lower case stands anywhere in it; other text is
    // shown to the user as the instrument's reason.
    if (!strstr(reply.data(), "ok")) {
      DebugMsg("TCPIP PROGRAM command failed");
      return ErrorMsg("Failed to Upgrade %s, error %s, be sure Service Mode is off", host_text.c_str(),
                      ReplyText(reply.data()).c_str());
    }
    DebugMsg("TCP: Program Command to %s OK, response is %s", host_text.c_str(), ReplyText(reply.data()).c_str());
  }
  job.Report(0, blocks, "set program firmware ethernet");
  if (!job.Pause(job.pauses.program_ms)) return -1;

  tcpip link;
  // Derived from the port the host text gave: a command port of 5000 puts the image on 5009.
  const uint16_t data_port = static_cast<uint16_t>(port + kFirmwarePortOffset);
  if (Open(link, host, data_port, job) != 0) {
    DebugMsg("TCPIP connect error after 3 sec");
    if (!job.Pause(job.pauses.reconnect_ms)) return -1;
    // One more try after the pause, with the address Open has already set.
    if (link.Connect() != 0) {
      DebugMsg("TCPIP failed connect");
      return ErrorMsg("Failed to connect to host %s", host_text.c_str());
    }
  }

  const FlashHeader header = TcpFlashHeader(static_cast<uint32_t>(size));
  DebugMsg("TCP: header size=%d", kFlashHeaderSize);
  if (link.WriteData(header.data(), header.size()) != 0 && link.socket.LastError() != kSockWouldBlock)
    return ErrorMsg("while trying to send flash header");

  DebugMsg("Now send image.bin data");
  if (!job.Pause(job.pauses.image_start_ms)) return -1;

  std::vector<char> block(kFlashBlockSize);
  long sent = 0;
  // An image of 10000 bytes goes out as 4096, 4096 and 1808 bytes, the last filled up with 2288
  // zeros; the fourth read returns 0 and ends the loop. `sent` counts file bytes without the
  // filling, so it can be compared with `size` afterwards. An image of exactly 1000 blocks ends by
  // the loop's own limit.
  for (int n = 0; n < kMaxFlashBlocks; n++) {
    if (job.Cancelled()) return -1;
    size_t got = fread(block.data(), 1, block.size(), image);
    if (got == 0) {
      DebugMsg("TCP: done reading image.bin len =%d %d", static_cast<int>(got), errno);
      break;
    }
    // What follows the image's end in the last block is not significant: zeros.
    if (got < block.size()) memset(block.data() + got, 0, block.size() - got);
    DebugMsg("TCP: block %d len=%d", n, static_cast<int>(got));
    if (link.WriteData(block.data(), block.size()) != 0) {
      int err = link.socket.LastError();
      if (err != kSockWouldBlock) {
        if (err == kSockReset) return ErrorMsg("Error at block %d connection reset by peer", n);
        return ErrorMsg("Error while trying to send flash block %d error %d", n, err);
      }
    }
    sent += static_cast<long>(got);
    StatusMsg("sending block %d", n);
    job.Report(n + 1, blocks, TransferText("sending block %d", n));
  }
  // The header promised `size` bytes: an image file that ended early (or could not be read)
  // must not pass for a programmed instrument.
  if (sent < size) return ErrorMsg("Update Firmware: the image file ended after %ld of %ld bytes", sent, size);

  StatusMsg("Programming Done OK");
  job.Report(blocks, blocks, "Programming Done OK");
  return 0;
}
