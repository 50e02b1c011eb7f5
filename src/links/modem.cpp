// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/modem.h"

#include <chrono>

#include "base/messages.h"
#include "base/clock.h"
#include "links/link_errors.h"
#include "links/port.h"
#include "links/serial.h"
#include "base/report_switches.h"

namespace {
// Drives a modem with text commands over a vekSerial link: reset, initialise, dial, hang up. Each
// of these ends in Write, which sends one command and then, by response_wait, returns at once,
// sleeps, or reads lines through GetModemInput until one equals expected_response. ModemInit, or
// Install alone, has to attach a link before commands can go out. Methods fetch the link through
// Link(), because the port may replace it between calls.
constexpr long kPauseMs = 500;
constexpr long kAfterOkMs = 100;
constexpr long kAfterResetMs = 300;
constexpr long kInstallSettleMs = 250;
constexpr int kResponseLine = 40;
constexpr int kCarrierChecks = 50;
constexpr long kCarrierCheckMs = 100;
constexpr size_t kDialTextCap = 64;

void EchoChar(char c) {
  if (CurrentReportSwitches().modem_traffic) ConsoleWriteChar(c, false);
}
void EchoEnd() {
  if (CurrentReportSwitches().modem_traffic) ConsoleWriteLine("");
}

// Any non-zero code is a failure; negative ones are reported with what was being done.
int Report(int code, const char* doing) {
  if (code < 0) ErrorMsg("%s %s", LinkErrorText(code).c_str(), doing);
  return code != 0 ? -1 : 0;
}
}  // namespace

// Only a link already attached is followed; a null one stays null until Install sets it. The
// result can also be null after the port has released its line, so callers test it.
vekSerial* vekModem::Link() {
  // The port may have reopened its line since Install: follow it rather than keep a dead link.
  if (port && link && link != port->Link()) link = port->Link();
  return link;
}

// The sign of response_wait picks the kind of wait, and the argument is stored negated: 2000
// becomes -2000, a 2-second budget for the expected line; -2000 becomes a plain 2-second sleep; 0
// means no wait. A null expected keeps the former text.
int vekModem::SetResponseWait(int time_ms, const char* expected) {
  response_wait = -time_ms;
  if (expected) expected_response = expected;
  return time_ms;
}

int vekModem::Write(const char* text, bool wait, bool command_prefix) {
  DebugMsg("vekModem::Write(string: %s, wait: %d, command_prefix: %d)", text ? text : "(null)", wait,
           command_prefix);
  if (!text) return GCPP_NOT_SUPPORTED;
  vekSerial* serial = Link();
  if (!serial) return GCPP_NO_LINK;
  if (*text == '\0') return GCPP_NOT_SUPPORTED;
  // Prefix and suffix count towards the limit of 45 characters, and so does each pause character,
  // though it is not sent.
  std::string line = (command_prefix ? modem_prefix : std::string()) + text + modem_suffix;
  // A cut command could dial a wrong number: refuse it whole.
  if (line.size() > kCommandLineCap - 1) {
    ErrorMsg("Modem command \"%s\" is longer than %d characters.", line.c_str(), static_cast<int>(kCommandLineCap - 1));
    return GCPP_BAD_ARGUMENT;
  }
  command_line = line;
  for (char c : command_line) {
    EchoChar(c);
    if (c == pause_char) {
      SleepMs(kPauseMs);
      continue;
    }
    int r = serial->WriteByte(static_cast<uint8_t>(c));
    if (r != 0) return r;
  }
  EchoEnd();

  if (!wait || response_wait == 0) return 0;
  if (response_wait > 0) {
    SleepMs(response_wait);
    return 0;
  }
  if (expected_response.empty()) return 0;
  // The budget is kept on our own clock: what each line read hands back is rounded to
  // milliseconds, and a modem that talks without end would otherwise stretch it.
  const Deadline until(-response_wait);
  char answer[kResponseLine];
  for (;;) {
    int budget = until.MsLeft();
    if (budget <= 0) return GCPP_NO_OK;
    // Each call gets only what is left of the whole budget. Lines that differ, such as an echoed
    // command or an empty line, are passed over.
    budget = GetModemInput(answer, kResponseLine, budget);
    if (budget < 0) return budget;
    if (budget == 0) return GCPP_NO_OK;
    if (expected_response == answer) {
      SleepMs(kAfterOkMs);
      return 0;
    }
  }
}

// CR ends a line and LF is dropped, so CR LF OK CR LF reads as an empty line and then "OK". A line
// also ends once size - 1 characters are in: with 40 bytes that is after 39, and the rest comes
// back as the next line.
int vekModem::GetModemInput(char* buffer, int size, int budget) {
  DebugMsg("vekModem::GetModemInput()");
  vekSerial* serial = Link();
  if (!serial) return GCPP_NO_LINK;
  if (size < 2) return GCPP_BAD_ARGUMENT;
  // The budget runs on the clock, so a modem that chatters without end cannot hold us past it.
  const Deadline deadline(budget);
  auto left = [&] { return deadline.MsLeft(); };
  int n = 0;
  bool ended = false;
  while (!ended) {
    int ms = left();
    if (ms <= 0) break;
    int c = serial->ReadByte(ms);
    // A time-out of one read is not final: the loop returns to the clock, which alone decides that
    // the budget is spent.
    if (c == GCPP_TIMEOUT) continue;
    if (c < 0) {
      buffer[n] = '\0';
      EchoEnd();
      return c;
    }
    EchoChar(static_cast<char>(c));
    if (c == '\r') {
      ended = true;
    } else if (c != '\n') {
      buffer[n++] = static_cast<char>(c);
      if (n == size - 1) ended = true;
    }
  }
  buffer[n] = '\0';
  EchoEnd();
  if (!ended) return 0;
  int ms = left();
  return ms > 0 ? ms : 1;  // a finished line is never mistaken for a time-out
}

int vekModem::MaybeGetModemChar(char* c) {
  DebugMsg("vekModem::MaybeGetModemChar()");
  vekSerial* serial = Link();
  if (!serial) return 0;
  int r = serial->ReadByte(0);
  if (r < 0) return 0;
  EchoChar(static_cast<char>(r));
  *c = static_cast<char>(r);
  return 1;
}

// Reads and drops lines until the budget, response_wait without its sign, is spent or a read
// fails. With response_wait at 0 nothing is read.
int vekModem::Flush() {
  char line[kResponseLine];
  const int budget = response_wait < 0 ? -response_wait : response_wait;
  const Deadline until(budget);
  int r = 0;
  do {
    int left = until.MsLeft();
    if (left <= 0) return 0;
    r = GetModemInput(line, kResponseLine, left);
  } while (r > 0);
  return r;
}

int vekModem::Install(vekSerial* serial) {
  DebugMsg("vekModem::Install(sptr %p)", static_cast<void*>(serial));
  if (!serial) return GCPP_BAD_ARGUMENT;
  link = serial;
  int r = Reset(false);
  if (r != 0) {
    DebugMsg("vekModem::Reset(false) returned %d in vekModem::Install", r);
    return r;
  }
  // With no wait configured, Write returned as soon as the reset command was sent. The pause lets
  // the modem's answer arrive, so that the discard below removes it too.
  if (expected_response.empty() && response_wait == 0) SleepMs(kInstallSettleMs);
  link->Discard(KitQueue::kRx);
  return Write(modem_init.c_str(), true, true);
}

int vekModem::ModemInit(vekPort& p) {
  installed = 0;
  busy = 1;
  // Set before Install, so that the reset inside it can go through the port.
  port = &p;
  DebugMsg("vekModem::ModemInit(Port: %p)", static_cast<void*>(&p));
  int r = Install(p.Link());
  if (r != 0) {
    int status = p.Link() ? p.Link()->Status() : 0;
    ErrorMsg("%s while trying to install modem.", LinkErrorText(status != 0 ? status : r).c_str());
  } else {
    DebugMsg("Modem installed");
    installed = 1;
  }
  busy = 0;
  return r != 0 ? -1 : 0;
}

int vekModem::Reset(bool report) {
  dialed = 0;
  busy = 1;
  int r = vekReset();
  busy = 0;
  return report ? Report(r, "while trying to reset modem") : r;
}

int vekModem::vekReset() {
  DebugMsg("vekModem::vekReset()");
  vekSerial* serial = Link();
  if (!serial) return GCPP_NO_LINK;
  busy = 1;
  // The port's methods serve only while this link is the port's current one. A link handed to
  // Install alone gets the same steps directly: both queues emptied, a break, DTR low for 200 ms.
  if (port && port->Link() == serial) {
    port->FlushRx();
    port->FlushTx();
    port->SendBreak(false);
    port->PulseDtr();
  } else {
    serial->Discard(KitQueue::kRx);
    serial->Discard(KitQueue::kTx);
    serial->Break(300);
    serial->Dtr(0);
    SleepMs(200);
    serial->Dtr(1);
  }
  SleepMs(kAfterResetMs);
  int r = Write(modem_reset.c_str(), true, true);
  busy = 0;
  return r;
}

int vekModem::Initialize() {
  DebugMsg("vekModem::Initialize()");
  dialed = 0;
  busy = 1;
  int r = Report(Write(modem_init.c_str(), true, true), "while trying to initialize modem");
  busy = 0;
  return r;
}

int vekModem::Dial(const char* number) {
  dialed = 1;
  busy = 1;
  int r;
  if (!number) {
    r = GCPP_BAD_ARGUMENT;
  } else if (!Link()) {
    r = GCPP_NO_LINK;
  } else {
    std::string text = modem_dial.substr(0, kDialTextCap - 1);
    // A text cut to 63 characters is still above the 45 Write accepts, so an overlong number is
    // refused, not dialed short. An empty modem_dial leaves the text empty, which Write refuses as
    // well.
    if (!text.empty()) text = (text + number).substr(0, kDialTextCap - 1);
    r = Write(text.c_str(), false, true);
  }
  r = Report(r, "while trying to dial modem");
  busy = 0;
  return r;
}

int vekModem::CarrierDetect() {
  vekSerial* serial = Link();
  if (!serial) return GCPP_NO_LINK;
  const int r = serial->GetLineStatus()->CarrierDetect();
  carrier_seen = r == 1;
  return r;
}

int vekModem::vekHangUp() {
  if (!Link()) return GCPP_NO_LINK;
  busy = 1;
  // Sent without modem_prefix, so the hang-up string must carry any prefix it needs itself.
  int r = Write(modem_hangup.c_str(), true, false);
  if (r == 0) {
    bool carrier = true;
    // Up to 50 checks 100 ms apart give the carrier about 5 seconds to drop.
    for (int i = 0; i < kCarrierChecks && carrier; i++) {
      SleepMs(kCarrierCheckMs);
      carrier = CarrierDetect() == 1;  // a line that cannot tell has no carrier to wait for
    }
    if (carrier) {
      WarningMsg("Didn't hang up (vekModem::vekHangUp)");
      r = GCPP_ERROR;
    }
  }
  busy = 0;
  return r;
}

int vekModem::HangUp() {
  dialed = 0;
  busy = 1;
  int r = Report(vekHangUp(), "while trying to hangup modem");
  busy = 0;
  return r;
}
