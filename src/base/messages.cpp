// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <atomic>
#include <mutex>

#include "base/clock.h"
#include "base/console_store.h"
#include "base/hooks.h"
#include "base/user_questions.h"
#include "base/window_thread.h"
#include "base/report_switches.h"

uint8_t info_flag = 1;
uint8_t fatal_flag = 1;
uint32_t status_time = 0;

namespace {
StatusSink* status_sink = nullptr;
void ExitNow(int code) { std::_Exit(code); }
FatalExit fatal_exit = ExitNow;

// One message on its way to the window thread. Messages of every thread pass through one queue,
// so the console and its log show them in the order they were raised.
struct Pending {
  enum Kind { kLine, kColoured, kChar, kStatus } kind;
  std::string text;
  TColor colour = Black;
  const char* caption = "";
  MsgIcon icon = MB_ICONNONE;
  bool repaint = false;
};

std::mutex queue_mutex;
std::deque<Pending> queue;
bool drain_posted = false;
std::atomic<bool> main_window_gone{false};

bool ToConsole() { return console_store != nullptr && !CurrentReportSwitches().force_window_output; }

void Deliver(const Pending& p) {
  switch (p.kind) {
    case Pending::kStatus:
      if (status_sink) status_sink->ShowStatus(p.text);
      status_time = GetTickCount();
      return;
    case Pending::kChar:
      if (console_store) console_store->WriteChars(p.text, p.repaint);
      return;
    case Pending::kLine:
    case Pending::kColoured:
      if (!p.caption[0]) {  // console output of the traffic echo: only while a console is open
        if (!console_store) return;
      } else if (main_window_gone) {
        fprintf(stderr, "%s\n", p.text.c_str());
        if (!console_store) return;
      } else if (!ToConsole()) {
        // With the console closed a message must not hold a running job until acknowledged: the
        // console comes back beside the user's work. "Pop Up" asks for boxes.
        if (CurrentReportSwitches().force_window_output || !ReopenConsole() || !console_store) {
          Ask().MessageBox(p.text, p.caption, MB_OK, p.icon);
          return;
        }
      }
      if (p.kind == Pending::kColoured)
        console_store->WriteColoured(p.colour, p.text);
      else
        console_store->WriteLine(p.text);
      // The console is behind a modal dialog: a warning or an error must show where the user looks.
      if (p.caption[0] && !main_window_gone && (p.icon == MB_ICONERROR || p.icon == MB_ICONWARNING) &&
          ModalDialogUp())
        Ask().MessageBox(p.text, p.caption, MB_OK, p.icon);
      return;
  }
}

// Without a window thread (tools, core tests) several threads may deliver: one at a time.
std::recursive_mutex deliver_mutex;

void Drain() {
  std::lock_guard deliver(deliver_mutex);
  for (;;) {
    Pending p;
    {
      std::lock_guard lock(queue_mutex);
      if (queue.empty()) {
        drain_posted = false;
        return;
      }
      p = std::move(queue.front());
      queue.pop_front();
    }
    Deliver(p);
  }
}

void Submit(Pending p) {
  // Echoed characters wait for the window thread's next turn even when raised there, so that a
  // run of them is written (and the log flushed) once; everything else goes out at once there.
  const bool later = p.kind == Pending::kChar;
  const bool here = OnWindowThread() && !later;
  bool post = false;
  {
    std::lock_guard lock(queue_mutex);
    // Echoed characters that follow each other travel together: one write and one log flush
    // for a run of them instead of one each.
    if (p.kind == Pending::kChar && !queue.empty() && queue.back().kind == Pending::kChar) {
      queue.back().text += p.text;
      queue.back().repaint = queue.back().repaint || p.repaint;
    } else {
      queue.push_back(std::move(p));
    }
    if (!here && !drain_posted) post = drain_posted = true;
  }
  if (here)
    Drain();
  else if (post && OnWindowThread())
    PostToWindowThread(Drain);
  else if (post)
    RunOnWindowThread(Drain);
}

std::string Format(const char* prefix, const char* fmt, va_list args) {
  char buffer[8192];
  int n = snprintf(buffer, sizeof buffer, "%s", prefix);
  vsnprintf(buffer + n, sizeof buffer - n, fmt, args);
  return buffer;
}

void Show(std::string text, TColor colour, bool coloured, const char* caption, MsgIcon icon) {
  Submit({coloured ? Pending::kColoured : Pending::kLine, std::move(text), colour, caption, icon});
}
}  // namespace

#define FORMAT(prefix)                          \
  va_list args;                                 \
  va_start(args, fmt);                          \
  std::string text = Format(prefix, fmt, args); \
  va_end(args)

int DebugMsg(const char* fmt, ...) {
  if (!CurrentReportSwitches().debug) return 0;
  FORMAT("debug: ");
  Show(std::move(text), DarkGreen, true, "Debug", MB_ICONINFORMATION);
  return 0;
}

int InfoMsg(const char* fmt, ...) {
  if (!info_flag) return 0;
  FORMAT("");
  Show(std::move(text), Black, false, "Message", MB_ICONINFORMATION);
  return 0;
}

int WarningMsg(const char* fmt, ...) {
  if (!CurrentReportSwitches().warning) return 0;
  FORMAT("warning: ");
  Show(std::move(text), Blue, true, "Warning", MB_ICONWARNING);
  return 0;
}

int ErrorMsg(const char* fmt, ...) {
  if (!CurrentReportSwitches().error) return -1;
  FORMAT("error: ");
  Show(std::move(text), Red, true, "Error", MB_ICONERROR);
  return -1;
}

void FatalMsg(const char* fmt, ...) {
  if (fatal_flag) {
    FORMAT("fatal: ");
    if (OnWindowThread()) {
      Drain();
      if (console_store) console_store->WriteLine(text);
    }
    Ask().MessageBox(text, "Fatal!", MB_OK, MB_ICONERROR);
  }
  fatal_exit(-1);
  std::_Exit(-1);
}

int StatusMsg(const char* fmt, ...) {
  if (!status_sink) return 0;
  FORMAT("");
  Submit({Pending::kStatus, std::move(text)});
  return 0;
}

void SetStatusSink(StatusSink* sink) { status_sink = sink; }
void SetMainWindowGone(bool gone) { main_window_gone = gone; }
bool HasStatusBar() { return status_sink != nullptr; }
void SetFatalExit(FatalExit exit_fn) { fatal_exit = exit_fn ? exit_fn : ExitNow; }

void ConsoleWriteLine(const std::string& text) { Submit({Pending::kLine, text}); }

void ConsoleWriteColoured(TColor colour, const std::string& text) { Submit({Pending::kColoured, text, colour}); }

void ConsoleWriteChar(char c, bool repaint) { ConsoleWriteChars(std::string_view(&c, 1), repaint); }

void ConsoleWriteChars(std::string_view text, bool repaint) {
  if (text.empty()) return;
  Pending p{Pending::kChar, std::string(text)};
  p.repaint = repaint;
  Submit(std::move(p));
}

void DeliverPendingMessages() {
  if (OnWindowThread()) Drain();
}
