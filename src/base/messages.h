// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/colours.h"

// The six message functions every part of the program reports through.
// Debug, warning and error messages are gated by the preference flags; a message goes to the
// console when one is open (and force_window_output is 0), else to a message box.
#define VEK_PRINTF(f, a) __attribute__((format(printf, f, a)))
int DebugMsg(const char* fmt, ...) VEK_PRINTF(1, 2);
int StatusMsg(const char* fmt, ...) VEK_PRINTF(1, 2);
int InfoMsg(const char* fmt, ...) VEK_PRINTF(1, 2);
int WarningMsg(const char* fmt, ...) VEK_PRINTF(1, 2);
int ErrorMsg(const char* fmt, ...) VEK_PRINTF(1, 2);  // always -1
[[noreturn]] void FatalMsg(const char* fmt, ...) VEK_PRINTF(1, 2);

// Console output used by the traffic echo; each writes only while a console is open.
void ConsoleWriteLine(const std::string& text);
void ConsoleWriteColoured(TColor colour, const std::string& text);
void ConsoleWriteChar(char c, bool repaint);
// Several characters as ConsoleWriteChar writes each, in one go.
void ConsoleWriteChars(std::string_view text, bool repaint);

// Gates that are not preferences (nothing changes them).
extern uint8_t info_flag;
extern uint8_t fatal_flag;

// Time of the last StatusMsg, in GetTickCount() milliseconds.
extern uint32_t status_time;

// Where status texts go; set by the main frame when it has a status bar.
class StatusSink {
 public:
  virtual ~StatusSink() = default;
  virtual void ShowStatus(const std::string& text) = 0;
};
void SetStatusSink(StatusSink* sink);
bool HasStatusBar();

// How FatalMsg ends the process; tests replace it to observe the call.
using FatalExit = void (*)(int code);
void SetFatalExit(FatalExit exit_fn);

// Once the main window has gone, a message box would stand alone after the program seemed to
// have ended: messages then go to stderr (and to a console and its log, should one be open).
void SetMainWindowGone(bool gone);

// Messages raised on other threads wait in order for the window thread; this delivers them now
// (tests, and shutdown before the console goes).
void DeliverPendingMessages();
