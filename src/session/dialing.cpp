// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/dialing.h"

#include "base/messages.h"
#include "base/clock.h"
#include "links/modem.h"
#include "links/port.h"
#include "links/serial.h"

namespace {
constexpr uint32_t kShowConnectMs = 2000;
constexpr int kCarrierPollMs = 100;

int32_t Until(uint32_t when) { return static_cast<int32_t>(when - GetTickCount()); }
}  // namespace

vekDialing::vekDialing(vekModem& modem, const std::string& n, uint32_t timeout_s)
    : number(n), deadline(GetTickCount() + timeout_s * 1000u), modem_(modem) {}

int vekDialing::SecondsLeft() const { return (Until(deadline) + 500) / 1000; }

void vekDialing::Open() {
  shown_response.clear();
  ShowResponse(shown_response);
  seconds_shown = SecondsLeft();
  StatusMsg("Time remaining %d", seconds_shown);
  ShowTimeLeft(seconds_shown);
}

void vekDialing::Finish(int code) {
  if (result != 0) return;
  result = code;
  End(code);
}

void vekDialing::Cancel() { Finish(kCancelled); }

void vekDialing::TakeModemInput() {
  char c;
  // Bounded by what is queued now, so a modem that never stops talking still lets us see the clock.
  for (int i = 0; i < 4096 && modem_.MaybeGetModemChar(&c); i++) {
    if (c == '\r' || c == '\n') {
      // The empty line between CR and LF would blank the answer the user should still see.
      if (!response.empty()) {
        shown_response = response;
        ShowResponse(shown_response);
      }
      response.clear();
    } else {
      // An overlong line is shown in pieces rather than lost.
      if (response.size() >= kResponseCap - 1) {
        shown_response = response;
        ShowResponse(shown_response);
        response.clear();
      }
      response += c;
    }
  }
}

bool vekDialing::IdleAction() {
  if (result != 0) return false;
  if (!started) {
    if (modem_.Dial(number.c_str()) != 0) {
      Finish(kNotConnected);
      return false;
    }
    response.clear();
    started = 1;
    return true;
  }
  TakeModemInput();
  if (!connected && modem_.CarrierDetect() == 1) {
    connected = 1;
    deadline = GetTickCount() + kShowConnectMs;
    StatusMsg("Connected");
  }
  int left = SecondsLeft();
  if (left != seconds_shown) {
    seconds_shown = left;
    if (!connected) {
      StatusMsg("Time remaining %d", seconds_shown);
      ShowTimeLeft(seconds_shown);
    }
  }
  if (Until(deadline) <= 0) {
    Finish(connected ? kConnected : kNotConnected);
    return false;
  }
  return true;
}

int vekDialing::NextTurnMs() const {
  if (result != 0) return -1;
  if (!started) return 0;
  int32_t to_deadline = Until(deadline);
  if (to_deadline <= 0) return 0;
  // The shown seconds change when (deadline - now + 500) crosses a multiple of 1000.
  int32_t to_tick = (to_deadline + 500) % 1000 + 1;
  int32_t wait = to_deadline < to_tick ? to_deadline : to_tick;
  if (!connected && wait > kCarrierPollMs) wait = kCarrierPollMs;
  return static_cast<int>(wait);
}

int vekDialing::WakeFd() {
  vekSerial* serial = modem_.Link();
  // A line that has gone away polls readable for ever: wait on the clock alone then.
  return serial && !serial->Lost() ? serial->device().fd() : -1;
}
