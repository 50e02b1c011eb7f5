// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include "base/messages.h"
#include "base/clock.h"
#include "instrument/inst.h"
#include "links/transport.h"
#include "settings/preferences.h"

// A failure the caller expects (polling) is only traced; others are errors.
#define REPORT(report, ...) ((report) ? ErrorMsg(__VA_ARGS__) : (DebugMsg(__VA_ARGS__), -1))

namespace {
std::string LowerCase(std::string text) {
  // Changes ASCII letters only, whatever the locale; other bytes pass through.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}
}  // namespace

// Built anew for each send and each read, so a changed address, timeout or traffic preference
// takes effect with the next call.
LinkExchange vekInst::Exchange() const {
  LinkExchange exchange;
  exchange.address = address;
  exchange.separator = separator;
  exchange.terminator = terminator;
  exchange.timeout_ms = timeout;
  exchange.pause_ms = pause_ms;
  exchange.report_traffic = prefs.report_inst_traffic;
  return exchange;
}

int vekInst::SendCommand(const char* command) {
  DebugMsg("SendCommand(\"%s\") to inst %d (%p)", command, address, static_cast<void*>(this));
  if (log_open && log_file) {
    fprintf(log_file, "\n/Send %s/", LogTimeNow().c_str());
    fputs(command, log_file);
  }
  // ReadResponse compares the reply's start with this text, so a checked read must follow its own
  // SendCommand: the next send replaces it. The frame itself goes out with the command's case
  // unchanged.
  last_command = LowerCase(std::string(command).substr(0, kCommandSize - 1));
  int result = transport_->SendFrame(command, Exchange());
  if (result < 0 && log_open && log_file) fputs(" -- ERROR!\n", log_file);
  return result;
}

int vekInst::ReadResponse(bool report, bool use_main, bool check) {
  char* buffer = ResponseBuffer(use_main);
  // Cleared first so that nothing of a longer earlier reply remains behind a shorter one, and the
  // string searches below find a zero byte.
  memset(buffer, 0, kReplySize);
  int result = transport_->ReadReply(report, buffer, Exchange(), &stale_layout);

  const char* sent = last_command.c_str();
  if (result == 0 && check) {
    // A good reply repeats the command in lower case before its value. The refusal words are then
    // looked for anywhere in the reply.
    if (strncmp(buffer, sent, last_command.size()) != 0)
      return REPORT(report, "Reply not prefixed with original command (sent \"%s\", got \"%s\").", sent, buffer);
    if (strstr(buffer, "bad cmd"))
      return REPORT(report, "Bad command (sent \"%s\", got \"%s\").", sent, buffer);
    if (strstr(buffer, "too high"))
      return REPORT(report, "Parameter too high (sent \"%s\", got \"%s\").", sent, buffer);
    if (strstr(buffer, "too low"))
      return REPORT(report, "Parameter too low (sent \"%s\", got \"%s\").", sent, buffer);
  }
  // The link gives -3 for a binary block, which is not a failure. Its first byte tells a refusal
  // (2, 3 or 4) from data, and data is returned as 0, even when `check` is false.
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
  // Link errors pass through unchanged; -2 has to reach SendCommandAndRead, which repeats the
  // command on that code alone.
  if (result < 0) return result;
  if (log_open && log_file) {
    fprintf(log_file, "\n/Read %s/", LogTimeNow().c_str());
    fputs(buffer, log_file);
  }
  return 0;
}

int vekInst::SendCommandAndRead(const char* command, bool retry, bool report, bool use_main, bool check) {
  constexpr int kTries = 4;
  // Each try sends the whole command again, so with `retry` the instrument may receive it up to
  // four times. Any result other than -2 ends the loop at once.
  for (int tries = 1;; tries++) {
    int result = SendCommand(command);
    if (result < 0) return result;
    result = ReadResponse(report, use_main, check);
    if (result != -2 || !retry) return result;
    if (tries == kTries)
      return ErrorMsg("Checksum error sending \"%s\"; tried %d times without success", command, kTries);
  }
}
