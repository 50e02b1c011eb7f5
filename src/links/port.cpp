// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/port.h"

#include "base/messages.h"
#include "base/clock.h"
#include "links/link_errors.h"
#include "links/link_loss.h"
#include "links/serial.h"
#include "base/report_switches.h"

namespace {
// Owns one serial line: opens the device, builds the link on it, applies data format and
// handshake, and passes reads, writes and control-line changes to that link. PortInit comes first
// and may be called again at any time; it reopens the line only when the port number changed, an
// earlier set-up failed or the line was lost, and otherwise just applies the settings again. The
// flags port_open and link_open, with the pointers borrowed from the link, tell the other methods
// what can be used, and Release clears them together.
constexpr int kOpenRxQueue = 4096;
constexpr int kOpenTxQueue = 2048;
constexpr int kRxQueue = 28000;
constexpr int kXoffLimit = 128;
constexpr int kBreakMs = 300;
constexpr int kDtrPulseMs = 200;
}  // namespace

const char* HandShakeName(int hand_shake) {
  switch (hand_shake) {
    case 0: return "none";
    case 1: return "XON/XOFF";
    case 2: return "RTS/CTS";
    case 3: return "DTR/DSR";
    default: return "unknown";
  }
}

// The values are matched to the LineSettings members by position, so their order has to follow
// that type. The empty braces leave device_path unset.
vekPort::vekPort(int com_port, long baud, int data, int stop, char parity, int hand_shake)
    : LineSettings{com_port, {}, baud, data, stop, parity, hand_shake, false} {}

vekPort::~vekPort() { Release(); }

// The borrowed pointers go first, since they point into the link, and the link goes before the
// device it was built on.
void vekPort::Release() {
  data_format = nullptr;
  line_status = nullptr;
  link.reset();
  device.reset();
  port_open = false;
  link_open = false;
}

// Only copies the settings; an open line keeps running with its old ones until PortInit applies
// these.
void vekPort::Apply(const LineSettings& s) { static_cast<LineSettings&>(*this) = s; }

int vekPort::PortInit() {
  DebugMsg("vekPort::PortInit() com_port: %d  baud: %ld  data: %d  stop: %d  parity %c  hs: %s", com_port, baud, data,
           stop, parity, HandShakeName(hand_shake));
  // A line that went away is opened afresh, like one that was never opened; one unplugged while
  // idle is found here, before its settings fail for a reason that names nothing.
  if (link) link->CheckLine();
  if (com_port != open_port || !port_open || !link_open || (link && link->Lost())) {
    Release();
    // Stays -1 until the link has proved good, so a failed attempt makes the next PortInit start
    // afresh.
    open_port = -1;
    open_error.clear();
    // The device index counts from 0: COM3 gives 2. Numbers outside 1 to 8 give 0.
    int index = com_port >= 1 && com_port <= 8 ? com_port - 1 : 0;
    auto dev = std::make_unique<SerialDevice>();
    int r = dev->Open(index, kOpenRxQueue, kOpenTxQueue, device_path);
    if (r < 0) {
      open_error = dev->error_detail();
      ErrorMsg("Failed to open COM%d (port).", com_port);
      ErrorMsg("%s", dev->error_detail().c_str());
      return -1;
    }
    // The device becomes a member only after it opened, and before the link is made, which refers
    // to it.
    device = std::move(dev);
    port_open = true;
    link = std::make_unique<vekSerial>(*device);
    unsigned errors = 0;
    int status = link->Status(&errors);
    if (status != 0) {
      ErrorMsg("Cannot open COM%d.", com_port);
      DebugMsg("%s while trying to open link (b).", LinkErrorText(status).c_str());
      return -1;
    }
    link_open = true;
    open_port = com_port;
    if (SerialLineLoss().MarkBack()) InfoMsg("The serial line %s is open again.", device->path().c_str());
    data_format = link->GetDataFormat();
    line_status = link->GetLineStatus();
  }
  // Runs on every call, also when the line was already open, so a new baud rate takes effect
  // without reopening. The format goes first, and a failure there skips the handshake.
  if (PortData() != 0) return -1;
  if (HandShake() != 0) return -1;
  DebugMsg("Set rx buffer size %d", kRxQueue);
  link->SetQueueSize(kRxQueue, kXoffLimit);
  return 0;
}

// Clearing link_open makes the next PortInit reopen the line. The message uses the most telling
// source there is: the link's status with the system's reason, the status alone, the error flags,
// or else the fallback text.
int vekPort::ReportSetupFailure(const char* what, const char* fallback) {
  link_open = false;
  unsigned errors = 0;
  int status = link ? link->Status(&errors) : 0;
  const std::string reason = link ? link->SystemReason() : std::string();
  if (status != 0 && !reason.empty())
    ErrorMsg("%s while trying to %s of %s: %s.", LinkErrorText(status).c_str(), what, device->path().c_str(),
             reason.c_str());
  else if (status != 0)
    ErrorMsg("%s while trying to %s.", LinkErrorText(status).c_str(), what);
  else if (errors != 0)
    ErrorMsg("%s while trying to %s.", LinkErrorText(static_cast<int>(errors)).c_str(), what);
  else
    ErrorMsg("%s", fallback);
  return -1;
}

int vekPort::PortData() {
  DebugMsg("Calling PortData (port_open: %d)", port_open);
  if (!port_open || !data_format) {
    DebugMsg("PortData: port not open, returning VEK_ERROR.");
    return -1;
  }
  int r = data_format->SetUp(baud, parity, data, stop);
  DebugMsg("PortData: DataFormat->SetUp return_value %d", r);
  if (r != 0) return ReportSetupFailure("set port parameters", "Failed to set new port parameters.");
  return 0;
}

int vekPort::HandShake() {
  DebugMsg("Calling HandShake (link_open: %d, hand_shake: %s)", link_open.load(), HandShakeName(hand_shake));
  // With no open link there is nothing to set, and this counts as success; PortInit calls again
  // once the link is up.
  if (!link_open) {
    DebugMsg("link_open == false in HandShake()");
    return 0;
  }
  RxHandshake rx = RxHandshake::kNone;
  TxFlow tx = TxFlow::kNone;
  switch (hand_shake) {
    case 1: rx = RxHandshake::kXoff; tx = TxFlow::kXon; break;
    case 2: rx = RxHandshake::kRts; tx = TxFlow::kCts; break;
    case 3: rx = RxHandshake::kDtr; tx = TxFlow::kDsr; break;
    // Style 0 and unknown numbers alike run without flow control.
    default: break;
  }
  int r = link->SetHandshake(rx, tx);
  if (r != 0) {
    ReportSetupFailure("set handshake style", "Failed to set handshake method.");
    if (r == GCPP_BAD_HANDSHAKE && hand_shake == 3)
      ErrorMsg("Linux serial devices have no DTR/DSR flow control: choose RTS/CTS, XON/XOFF or none for COM%d.",
               com_port);
    return -1;
  }
  return 0;
}

int vekPort::GetString(char* buffer, int count, int terminator, long timeout_ms) {
  if (!link) {
    buffer[0] = '\0';
    return GCPP_NO_LINK;
  }
  int r = link->DoGetString(buffer, count, terminator, timeout_ms);
  // Tests the text and not the result, so what arrived before a time-out is shown too.
  if (CurrentReportSwitches().inst_traffic && buffer[0] != '\0') ConsoleWriteLine(buffer);
  return r;
}

int vekPort::PutString(const char* text) {
  if (!text) return 0;
  if (!link) return GCPP_NO_LINK;
  if (CurrentReportSwitches().inst_traffic) ConsoleWriteLine(text);
  return link->WriteText(text);
}

int vekPort::PutChar(uint8_t byte) { return link ? link->WriteByte(byte) : GCPP_NO_LINK; }

int vekPort::WriteBytes(const uint8_t* buffer, int length) { return link ? link->Write(buffer, length) : GCPP_NO_LINK; }

// Waits until n bytes are queued and only then reads, so on a time-out nothing has been taken and
// the bytes stay queued for the next read.
int vekPort::ReadRequiredLength(uint8_t* buffer, int n, long timeout_ms) {
  if (!link) return -1;
  // Counted in 10 ms sleeps: 250 ms allows 25 of them. The queue is looked at before the first
  // sleep, so a timeout of 0 still makes one check.
  long polls = timeout_ms / 10;
  for (long i = 0;; i++) {
    int queued = link->RxCount();
    if (queued < 0) return -1;
    if (queued >= n) break;
    if (i >= polls) return -1;
    SleepMs(10);
  }
  int r = link->Read(buffer, n, timeout_ms);
  return r < 0 ? -1 : r;
}

int vekPort::FlushTx() {
  if (!link_open) return ErrorMsg("Attempting to flush TX buffer on an unopened port.");
  if (link->TxCount() > 0) link->Discard(KitQueue::kTx);
  return 0;
}

int vekPort::FlushRx() {
  if (!link_open) return ErrorMsg("Attempting to flush RX buffer on an unopened port.");
  // Only what is queued now: a line that keeps sending cannot hold us here.
  int queued = link->RxCount();
  uint8_t chunk[256];
  while (queued > 0) {
    // Reads in pieces of at most 256 bytes: 600 queued bytes go as 256, 256 and 88. A read that
    // brings nothing ends the loop, which would otherwise not advance.
    int r = link->Read(chunk, queued < 256 ? queued : 256, 0);
    if (r <= 0) break;
    if (CurrentReportSwitches().inst_traffic) {
      std::string shown;
      for (int i = 0; i < r; i++)
        if (chunk[i] != 0) shown += static_cast<char>(chunk[i]);
      ConsoleWriteChars(shown, false);
    }
    queued -= r;
  }
  return 0;
}

int vekPort::ToggleLine(bool rts) {
  const char* name = rts ? "RTS" : "DTR";
  if (!port_open || !link) return ErrorMsg("Attempting to toggle %s on an unopened port.", name);
  // An argument of -1 asks for the line's present state without changing it; a negative result is
  // an error code.
  int now = rts ? link->Rts(-1) : link->Dtr(-1);
  if (now < 0) return ErrorMsg("%s while trying to read %s.", LinkErrorText(now).c_str(), name);
  int want = now ? 0 : 1;
  int r = rts ? link->Rts(want) : link->Dtr(want);
  if (r < 0) return ErrorMsg("%s while trying to set %s.", LinkErrorText(r).c_str(), name);
  InfoMsg("Setting %s to %d", name, want);
  return 0;
}

int vekPort::ToggleRts() { return ToggleLine(true); }
int vekPort::ToggleDtr() { return ToggleLine(false); }

int vekPort::PulseDtr() {
  if (!link) return GCPP_NO_LINK;
  int r = link->Dtr(0);
  SleepMs(kDtrPulseMs);
  // DTR is raised again even when lowering it failed, so that the line is not left low. The first
  // error is the one returned.
  int r2 = link->Dtr(1);
  return r < 0 ? r : (r2 < 0 ? r2 : 0);
}

int vekPort::SendBreak(bool announce) {
  if (!port_open || !link) return ErrorMsg("Attempting to send a break to an unopened port.");
  int r = link->Break(kBreakMs);
  if (r < 0) return ErrorMsg("%s while trying to send a break.", LinkErrorText(r).c_str());
  if (announce) InfoMsg("Break sent");
  return 0;
}

int vekPort::LineStatusReport() {
  if (!link_open || !link) return ErrorMsg("Trying to take status of unopened port.");
  if (!line_status) return ErrorMsg("No LineStatus object while trying to read port status.");
  // Checked before the refresh, so that a device that has gone is named in the report. That counts
  // as an error found and keeps "none" from being printed, but the result is still 0.
  const bool gone = !link->CheckLine();
  line_status->Refresh();
  const unsigned e = line_status->errors;
  const bool any = gone || (e & (LINE_RX_OVERFLOW | LINE_OVERRUN | LINE_BREAK | LINE_PARITY));
  InfoMsg("Lines: %s  %s  %s  %s  %s,  Errors: %s%s%s%s%s", line_status->cd ? "CD 1" : "CD 0",
          line_status->rts ? "RTS 1" : "RTS 0", line_status->cts ? "CTS 1" : "CTS 0",
          line_status->dtr ? "DTR 1" : "DTR 0", line_status->dsr ? "DSR 1" : "DSR 0", gone ? "device gone  " : "",
          (e & LINE_RX_OVERFLOW) ? "RX overflow  " : "", (e & LINE_OVERRUN) ? "RX overrun  " : "",
          (e & LINE_BREAK) ? "break  " : "", (e & LINE_PARITY) ? "parity error" : (any ? "" : "none"));
  return 0;
}

int vekPort::CarrierDetect() {
  // Both are cleared by Release, and link_open also after a failed set-up, so the borrowed pointer
  // is not used past its link.
  if (!link_open || !line_status) return GCPP_NO_LINK;
  return line_status->CarrierDetect();
}
