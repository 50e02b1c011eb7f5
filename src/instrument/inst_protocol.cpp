// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include "base/messages.h"
#include "base/clock.h"
#include "instrument/inst.h"
#include "links/esc8832.h"
#include "links/link_errors.h"
#include "links/port.h"
#include "links/tcpip.h"

// A failure the caller expects (polling) is only traced; others are errors.
#define REPORT(report, ...) ((report) ? ErrorMsg(__VA_ARGS__) : (DebugMsg(__VA_ARGS__), -1))

namespace {
std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}
}  // namespace

int vekInst::SendCommand(const char* command) {
  DebugMsg("SendCommand(\"%s\") to inst %d (%p)", command, address, static_cast<void*>(this));
  if (log_open && log_file) {
    fprintf(log_file, "\n/Send %s/", LogTimeNow().c_str());
    fputs(command, log_file);
  }
  last_command = LowerCase(std::string(command).substr(0, kCommandSize - 1));
  int result = DoSendCommand(command);
  if (result < 0 && log_open && log_file) fputs(" -- ERROR!\n", log_file);
  return result;
}

int vekInst::DoSendCommand(const char* command) {
  if (tcp) return tcp->WriteCommand(command);
  if (esc) return esc->WriteCommand(command, address, terminator);

  vekPort* const port = serial_port ? serial_port : the_port;
  if (!port || !port->link_open) return ErrorMsg("\"%s\" was not sent: the serial line is not open.", command);
  std::string frame;
  if (address != 0) frame += static_cast<char>(address);
  frame += command;
  frame += terminator;
  const int frame_length = static_cast<int>(strlen(frame.c_str()));
  port->FlushRx();
  SleepMs(pause_ms);
  int sent = port->PutString(frame.c_str());
  if (sent < 0) {
    ErrorMsg("%s while trying to send command \"%s\".", LinkErrorText(sent).c_str(), command);
    return sent;
  }
  if (sent < frame_length) {
    return ErrorMsg("Sent %d out of %d characters.", sent, frame_length);
  }
  DebugMsg("Command sent (%d chars)", frame_length);
  return 0;
}

int vekInst::ReadResponse(bool report, bool use_main, bool check) {
  char* buffer = ResponseBuffer(use_main);
  memset(buffer, 0, kReplySize);
  int result;
  if (tcp) {
    result = tcp->DoReadResponseReturned(report, buffer, &stale_layout);
  } else if (esc) {
    esc->timeout_ms = static_cast<int>(timeout);
    result = esc->DoReadResponse(report, buffer, static_cast<uint8_t>(separator), &stale_layout);
  } else {
    result = DoReadResponse(report, buffer);
  }

  const char* sent = last_command.c_str();
  if (result == 0 && check) {
    if (strncmp(buffer, sent, last_command.size()) != 0)
      return REPORT(report, "Reply not prefixed with original command (sent \"%s\", got \"%s\").", sent, buffer);
    if (strstr(buffer, "bad cmd"))
      return REPORT(report, "Bad command (sent \"%s\", got \"%s\").", sent, buffer);
    if (strstr(buffer, "too high"))
      return REPORT(report, "Parameter too high (sent \"%s\", got \"%s\").", sent, buffer);
    if (strstr(buffer, "too low"))
      return REPORT(report, "Parameter too low (sent \"%s\", got \"%s\").", sent, buffer);
  }
  if (result == -3) {
    DebugMsg("ReadResponse Bin returned");
    switch (buffer[0]) {
      case 2: return REPORT(report, "Bad command: '%s'", sent);
      case 3: return REPORT(report, "Can't find record: '%s'", sent);
      case 4: return REPORT(report, "Value too high: '%s'", sent);
      default: break;
    }
    if (log_open && log_file) fputs("File dump not yet supported with binary communications\n", log_file);
    return 0;
  }
  if (result < 0) return result;
  if (log_open && log_file) {
    fprintf(log_file, "\n/Read %s/", LogTimeNow().c_str());
    fputs(buffer, log_file);
  }
  return 0;
}

int vekInst::SendCommandAndRead(const char* command, bool retry, bool report, bool use_main, bool check) {
  constexpr int kTries = 4;
  for (int tries = 1;; tries++) {
    int result = SendCommand(command);
    if (result < 0) return result;
    result = ReadResponse(report, use_main, check);
    if (result != -2 || !retry) return result;
    if (tries == kTries)
      return ErrorMsg("Checksum error sending \"%s\"; tried %d times without success", command, kTries);
  }
}
