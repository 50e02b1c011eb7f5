/*
 * Formats printf-style messages and sends each to the open console, or to a message box when there
 * is none or prefs.force_window_output is set. Status texts go to the registered sink instead and
 * are dropped without one. The message functions share one static buffer, which Format() fills
 * just before the text is shown, so it holds only the latest message. The ConsoleWrite functions
 * bypass both the buffer and the flags, and do nothing without a console.
 */
#include "app/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "app/console_store.h"
#include "app/system.h"
#include "app/user_questions.h"
#include "settings/preferences.h"

uint8_t info_flag = 1;
uint8_t fatal_flag = 1;
uint32_t status_time = 0;

namespace {
// One shared buffer, as every message is formatted into; callers keep messages shorter.
char msg_buffer[8192];
StatusSink* status_sink = nullptr;
void ExitNow(int code) { std::_Exit(code); }
FatalExit fatal_exit = ExitNow;

// The text continues where the prefix ends, and vsnprintf cuts what does not fit: after "debug: ",
// 7 characters, 8185 bytes remain, the closing zero included.
void Format(const char* prefix, const char* fmt, va_list args) {
  int n = snprintf(msg_buffer, sizeof msg_buffer, "%s", prefix);
  vsnprintf(msg_buffer + n, sizeof msg_buffer - n, fmt, args);
}

bool ToConsole() { return console_store != nullptr && prefs.force_window_output == 0; }

void Show(TColor colour, bool coloured, const char* caption, MsgIcon icon) {
  if (ToConsole()) {
    if (coloured)
      console_store->WriteColoured(colour, msg_buffer);
    else
      console_store->WriteLine(msg_buffer);
  } else {
    Ask().MessageBox(msg_buffer, caption, MB_OK, icon);
  }
}
}  // namespace

// Needs a variadic function whose last named parameter is `fmt`, and can stand only once in a
// scope because it declares `args`.
#define FORMAT(prefix)        \
  va_list args;               \
  va_start(args, fmt);        \
  Format(prefix, fmt, args);  \
  va_end(args)

int DebugMsg(const char* fmt, ...) {
  if (!prefs.debug_flag) return 0;
  FORMAT("debug: ");
  Show(DarkGreen, true, "Debug", MB_ICONINFORMATION);
  return 0;
}

int InfoMsg(const char* fmt, ...) {
  if (!info_flag) return 0;
  FORMAT("");
  Show(Black, false, "Message", MB_ICONINFORMATION);
  return 0;
}

int WarningMsg(const char* fmt, ...) {
  if (!prefs.warning_flag) return 0;
  FORMAT("warning: ");
  Show(Blue, true, "Warning", MB_ICONWARNING);
  return 0;
}

// The result is -1 even when errors are switched off, so `return ErrorMsg(...)` reports a failure
// either way.
int ErrorMsg(const char* fmt, ...) {
  if (!prefs.error_flag) return -1;
  FORMAT("error: ");
  Show(Red, true, "Error", MB_ICONERROR);
  return -1;
}

void FatalMsg(const char* fmt, ...) {
  if (fatal_flag) {
    FORMAT("fatal: ");
    // The console gets a copy in addition to the box, whatever force_window_output says.
    if (console_store) console_store->WriteLine(msg_buffer);
    Ask().MessageBox(msg_buffer, "Fatal!", MB_OK, MB_ICONERROR);
  }
  fatal_exit(-1);
  // Reached only if the installed exit function returns, so FatalMsg itself never does.
  std::_Exit(-1);
}

int StatusMsg(const char* fmt, ...) {
  if (!status_sink) return 0;
  FORMAT("");
  status_sink->ShowStatus(msg_buffer);
  status_time = GetTickCount();
  return 0;
}

void SetStatusSink(StatusSink* sink) { status_sink = sink; }
bool HasStatusBar() { return status_sink != nullptr; }
// Null brings back ExitNow, so FatalMsg can call the pointer without a check.
void SetFatalExit(FatalExit exit_fn) { fatal_exit = exit_fn ? exit_fn : ExitNow; }

void ConsoleWriteLine(const std::string& text) {
  if (console_store) console_store->WriteLine(text);
}

void ConsoleWriteColoured(TColor colour, const std::string& text) {
  if (console_store) console_store->WriteColoured(colour, text);
}

void ConsoleWriteChar(char c, bool repaint) {
  if (console_store) console_store->WriteChar(c, repaint);
}
