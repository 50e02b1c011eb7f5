// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

class vekModem;

// The dial procedure behind the Dialing Status dialog, free of widgets. The dialog calls Open
// when it shows, IdleAction on its idle turns and Cancel for its Cancel button; it shows what
// the virtual hooks hand it and closes with the result. Between turns it may sleep NextTurnMs,
// waking early when WakeFd (the modem's line) has input, so a dial uses no CPU while waiting.
class vekDialing {
 public:
  enum : int { kConnected = 6, kNotConnected = 7, kCancelled = 2 };
  static constexpr size_t kResponseCap = 131;

  vekDialing(vekModem& modem, const std::string& number, uint32_t timeout_s);
  virtual ~vekDialing() = default;

  void Open();
  // One idle turn; true while the dial wants more turns, false once it has ended.
  bool IdleAction();
  void Cancel();

  int NextTurnMs() const;
  int WakeFd();  // -1 when the modem has no usable line; ask again each turn

  // Seconds left now, as shown: (deadline - now + 500) / 1000.
  int SecondsLeft() const;

  std::string number;
  uint32_t deadline;            // GetTickCount() milliseconds
  int seconds_shown = 0;
  uint8_t started = 0;
  uint8_t connected = 0;
  std::string response;         // the modem line being received, up to 130 characters
  std::string shown_response;   // the last complete line ("Modem Response")
  int result = 0;               // 0 while dialing, then kConnected, kNotConnected or kCancelled

 protected:
  virtual void ShowResponse(const std::string& text) { (void)text; }
  virtual void ShowTimeLeft(int seconds) { (void)seconds; }
  virtual void End(int code) { (void)code; }

 private:
  void Finish(int code);
  void TakeModemInput();
  vekModem& modem_;
};
