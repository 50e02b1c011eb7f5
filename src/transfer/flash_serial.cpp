// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/flash_serial.h"

#include <cstdlib>
#include <cstring>

#include "base/messages.h"
#include "base/fixed_text.h"
#include "base/user_questions.h"
#include "links/link_errors.h"
#include "links/port.h"
#include "links/serial_transport.h"
#include "links/serial.h"
#include "transfer/firmware_image.h"
#include "transfer/flash_header.h"
#include "transfer/serial_transfer.h"

namespace {
// Sends a firmware image over the serial line. UpdateFirmwareSerial checks the address text, asks
// the instrument with "program no", derives the image kind from the reply and has the user choose
// a file; ProgramFlashSerial then does the transfer. Its steps have a fixed order: command and
// reply, pause and flush, the ACK handshake, the flash header, another pause, and the file by
// XMODEM. Addresses 1 to 127 travel as 129 to 255, while 0 stays 0.
int AddressByte(int address) { return address == 0 ? 0 : address + 128; }

// One byte of the handshake: the byte, or the link code after the message.
int ReadAck(vekPort& port, const TransferJob& job) {
  int c = port.Link() ? port.Link()->ReadByte(job.pauses.ack_ms) : GCPP_NO_LINK;
  if (c < 0) ErrorMsg("%s while trying to read ack", LinkErrorText(c).c_str());
  return c;
}

// ACK, answered with ACK, then ACK again; anything else before the first is skipped, anything
// else instead of the second starts over. 0, -1 for a cancel, or the link code.
int Handshake(vekPort& port, const TransferJob& job) {
  // There is no limit on the number of rounds; a cancel, a link code or success ends the loop. For
  // X, ACK, Y, ACK, ACK the X is skipped, the first ACK is answered, Y starts over, the next ACK
  // is answered and the last one gives 0.
  for (;;) {
    if (job.Cancelled()) return -1;
    DebugMsg("read ack");
    int c = ReadAck(port, job);
    if (c < 0) return c;
    if (c != kFlashAck) continue;
    DebugMsg("ACK 1 received, send ACK 2");
    int r = port.PutChar(kFlashAck);
    if (r < 0) {
      ErrorMsg("%s while trying to send ack", LinkErrorText(r).c_str());
      return r;
    }
    DebugMsg("read ack 2");
    c = ReadAck(port, job);
    if (c < 0) return c;
    if (c == kFlashAck) return 0;
  }
}
}  // namespace

bool AskFirmwareAddress(std::string& address_text) {
  address_text.clear();
  if (!Ask().InputLine("Update Instrument Firmware Program", "Enter the instrument address to use.", address_text))
    return false;
  address_text = CutText(address_text, kAddressTextSize);
  return true;
}

int ParseFirmwareAddress(const std::string& address_text) {
  const char* text = address_text.c_str();
  while (*text == ' ') text++;
  char* end = nullptr;
  long address = strtol(text, &end, 10);
  // No digits were read, as for an empty text.
  if (end == text) return -1;
  while (*end == ' ') end++;
  // The whole text must be the number: " 12 " gives 12, while "12a" and "128" give -1. strtol
  // clamps a number too big for a long, so the range test refuses that as well.
  return *end == '\0' && address >= 0 && address <= 127 ? static_cast<int>(address) : -1;
}

int UpdateFirmwareSerial(vekPort& port, const std::string& address_text, const TransferProgress& progress,
                         const std::atomic<bool>& cancel, const TransferPauses& pauses) {
  TransferJob job(progress, cancel, pauses);
  const int address = ParseFirmwareAddress(address_text);
  if (address < 0)
    return ErrorMsg("Update Firmware: \"%s\" is not an instrument address (0 to 127).", address_text.c_str());
  if (!port.link_open)
    return ErrorMsg("Nothing was sent: the serial line is not open.");

  const std::string frame = SerialFrame(AddressByte(address), "program no", '\r');
  port.FlushRx();
  port.FlushTx();
  if (!job.Pause(job.pauses.command_ms)) return -1;
  // Starts as an empty string, so ImageKindOf gets terminated text even when nothing could be sent
  // or read.
  char reply[kTransferReplySize + 1] = "";
  if (port.PutString(frame.c_str()) > 0) port.GetString(reply, kTransferReplySize, '\r', job.pauses.reply_ms);
  const ImageKind kind = ImageKindOf(reply);
  // Asked before the dialog, so that a cancelled job does not still open it.
  if (job.Cancelled()) return TransferOutcome("Update Firmware", -1, job);

  FirmwareImage image;
  if (ChooseImage(kind, image) != 0) return -1;
  // Close leaves `path` and `size` as they are, and the transfer below needs both.
  image.Close();  // the XMODEM sender reads the file by its name

  int r = ProgramFlashSerial(port, image.path, address, image.size, progress, cancel, pauses);
  if (r == 0) {
    InfoMsg("Firmware Update OK");
  } else if (!job.Cancelled()) {
    DebugMsg("error updating firmware");
    ErrorMsg("Firmware Update failed!");
  }
  return TransferOutcome("Update Firmware", r, job, false);
}

int ProgramFlashSerial(vekPort& port, const std::string& path, int address, long size,
                       const TransferProgress& progress, const std::atomic<bool>& cancel,
                       const TransferPauses& pauses) {
  TransferJob job(progress, cancel, pauses);
  if (!port.link_open)
    return ErrorMsg("Nothing was sent: the serial line is not open.");

  const char* command = "set program firmware serial";
  const std::string frame = SerialFrame(AddressByte(address), command, '\r');
  port.FlushRx();
  port.FlushTx();
  if (!job.Pause(job.pauses.command_ms)) return -1;
  int r = PutFrame(port, frame, command);
  if (r != 0) return r;
  char reply[kTransferReplySize + 1] = "";
  // A negative result ends the update before the handshake, while the flash header has not yet
  // been sent.
  r = ReadSerialTransferReply(port, reply, job);
  if (r < 0) return r;

  if (!job.Pause(job.pauses.serial_settle_ms)) return -1;
  // Flushed after the pause and before the handshake, so that a leftover byte of the reply cannot
  // be taken for the first ACK.
  port.FlushTx();
  port.FlushRx();
  job.Report(0, 0, "waiting for the instrument's ACK");
  r = Handshake(port, job);
  if (r != 0) return r;

  DebugMsg("Serial: ACK2 received, sending header filesize=%ld, headersize = %d", size, kFlashHeaderSize);
  const FlashHeader header = SerialFlashHeader(static_cast<uint32_t>(size));
  // Sent byte by byte with PutChar because the header contains zero bytes, which would end a C
  // string.
  for (uint8_t byte : header) {
    r = port.PutChar(byte);
    if (r < 0) {
      ErrorMsg("%s while trying to send flash header", LinkErrorText(r).c_str());
      return r;
    }
  }

  // The pause separates the header from the XMODEM transfer; a cancel during it returns before any
  // of the file is sent.
  if (!job.Pause(job.pauses.program_ms)) return -1;
  return SendFileXmodem(port, path, "Start Xmodem Send", job);
}
