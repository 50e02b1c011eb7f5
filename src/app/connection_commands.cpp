// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/connection_commands.h"

#include <QApplication>
#include <QPointer>

#include "app/commands.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "app/polling_commands.h"
#include "base/fixed_text.h"
#include "base/messages.h"
#include "base/run_state.h"
#include "base/user_questions.h"
#include "base/window_thread.h"
#include "links/modem.h"
#include "links/port.h"
#include "links/sock_manager.h"
#include "session/exchange_queue.h"
#include "session/line_jobs.h"
#include "settings/directory.h"
#include "settings/preferences.h"
#include "ui/dialing_dialog.h"
#include "ui/preferences_dialog.h"

namespace {
// The number and timeout are read from the preferences when the dial starts, so DialNumber has to
// store a newly entered number before it calls the runner.
void RunDialingDialog(vekMainFrame* frame, std::function<void(int)> done) {
  StartDial(frame, *serial_queue, *the_modem, prefs.dial_number, prefs.modem_dial_timeout, std::move(done));
}
DialRunner dial_runner = RunDialingDialog;

// Returned by value, so a job or callback that captures it keeps the name even if another location
// is selected meanwhile.
std::string Location() { return prefs.directory_entry; }

// Network links only prepare the socket manager here; their instruments connect later.
bool InitSockets() {
  InfoMsg("Initializing Ethernet Port");
  // Init returns 0 on success. A failure is reported here, which leaves the callers only the
  // success message to write.
  bool ok = sock_manager->Init() == 0;
  if (!ok) StatusMsg("Not connected.");
  return ok;
}

// Runs on the serial line's thread.
void PostToLine(std::function<void()> work) {
  // The queue passes each job a JobContext; this wrapper drops it, so the work can be a plain
  // function without arguments.
  serial_queue->Post([work = std::move(work)](const JobContext&) { work(); });
}
}  // namespace

// A null runner restores the dialog, so dial_runner can be called without a test.
void SetDialRunner(DialRunner runner) { dial_runner = runner ? runner : RunDialingDialog; }

void CmConnect(vekMainFrame* frame) {
  // With a network link switched on there is no port to choose, so the dialog is skipped.
  // Otherwise the connect starts only if the dialog ends with IDYES.
  if (prefs.esc8832_enable || prefs.tcpip_enable) {
    ConnectLocation(frame);
    return;
  }
  vekPreferencesDialog dialog(frame, 2200);
  if (dialog.Execute() == IDYES) ConnectLocation(frame);
}

namespace {
// With the location's autopoll, a connected line is polled (a TCP/IP one: its address list is
// connected) before whatever the caller does next.
ConnectDone WithAutopoll(vekMainFrame* frame, ConnectDone done) {
  // Without autopoll the callback is returned as it came, possibly empty, so users of the result
  // must still test it.
  if (!prefs.autopoll) return done;
  // The callback may run long after this call; the QPointer turns null if the frame is destroyed
  // in the meantime, and the poll is then skipped.
  QPointer<vekMainFrame> f(frame);
  return [f, done](bool connected) {
    if (connected && f) {
      if (prefs.tcpip_enable == 1)
        CmTcpConnect(f);
      else
        CmPollConfig(f);
    }
    // Runs after the poll has been started, and also when the connect failed or the frame is gone.
    if (done) done(connected);
  };
}
}  // namespace

void ConnectLocation(vekMainFrame* frame, ConnectDone done) {
  // Wrapped before the branches, so that each way to a connection starts the poll through the same
  // callback.
  done = WithAutopoll(frame, std::move(done));
  if (prefs.tcpip_enable == 1) {
    StatusMsg("Connecting to Ethernet");
    const bool ok = InitSockets();
    if (ok && !prefs.autopoll) InfoMsg("Done.");
    // The network branches call done before ConnectLocation returns; the serial branch calls it
    // later from the window thread. Callers must cope with both.
    if (done) done(ok);
    return;
  }
  const std::string location = Location();
  StatusMsg("Connecting to %s", location.c_str());
  if (prefs.esc8832_enable == 1) {
    const bool ok = InitSockets();
    if (ok && !prefs.autopoll) InfoMsg("Done.");
    if (done) done(ok);
    return;
  }
  // What the line is about to take; the line's own fields are its thread's.
  const LineSettings& line = location_line;
  InfoMsg("Initializing Port (COM%d %ld, %d, %d, %c, %s) . . .", line.com_port, line.baud, line.data, line.stop,
          line.parity, HandShakeName(line.hand_shake));
  // Copied on the window thread, because the job below runs on the line's thread while the
  // preferences may change.
  const bool autopoll = prefs.autopoll != 0, autodial = prefs.autodial != 0;
  QPointer<vekMainFrame> f(frame);
  PostLineSettings();
  // The job reports through done at one place per outcome: kConnected and an automatic dial return
  // early, while the other cases break out to the shared done(false) at the end. The frame pointer
  // is only carried along here and is used again on the window thread.
  PostToLine([f, location, autopoll, autodial, done] {
    switch (OpenLine(*the_port, *the_modem)) {
      case LineOpened::kNotConnected:
        StatusMsg("Not connected.");
        break;
      case LineOpened::kConnected:
        StatusMsg("Connected to %s", location.c_str());
        if (!autopoll) InfoMsg("Done.");
        // done may start a poll or touch windows, so it is sent back to the window thread instead
        // of being called from the job.
        RunOnWindowThread([done] {
          if (done) done(true);
        });
        return;
      case LineOpened::kModemReady:
        // A ready modem is not yet a connection. Without autodial the outcome is therefore
        // done(false), and the user dials later.
        if (!autodial) {
          InfoMsg("Done.");
          StatusMsg("Use Comm|Dial command to complete connection.");
          break;
        }
        RunOnWindowThread([f, location, done] {
          if (!f) return;
          // Dials the stored number without asking. done already contains the autopoll step, so it
          // must not be wrapped a second time.
          DialNumber(f, false, [location, done](bool connected) {
            if (connected)
              StatusMsg("Connected to %s", location.c_str());
            else
              StatusMsg("Not connected.");
            if (done) done(connected);
          });
        });
        return;
      case LineOpened::kModemFailed:
        break;
    }
    RunOnWindowThread([done] {
      if (done) done(false);
    });
  });
}

void DialNumber(vekMainFrame* frame, bool ask, ConnectDone done) {
  if (ask) {
    std::string number = prefs.dial_number;
    if (!Ask().InputLine("Phone number", "Enter the phone number to dial (max 30 digits).", number)) {
      DebugMsg("TInputDialog returned %d", IDCANCEL);
      // Leaves before dialing_flag is set and before the stored number is touched, so a cancelled
      // prompt changes nothing.
      if (done) done(false);
      return;
    }
    prefs.dial_number = CutText(number, kDialNumberCap);
  }
  // While this is set, vekConsole::CanClose refuses to close and offers to cancel the dial. It is
  // cleared below before done runs, so whatever done starts no longer counts as dialing.
  dialing_flag = true;
  const bool autopoll = prefs.autopoll != 0;
  QPointer<vekMainFrame> f(frame);
  dial_runner(frame, [f, autopoll, done](int result) {
    // IDNO is the timeout, IDYES the connection, and anything else a cancel. Both failures hang
    // up, which also closes the instrument windows.
    if (result == IDNO) {
      ErrorMsg("Timeout -- No Connection!");
      QApplication::beep();
      CmHangup(f);
    } else if (result != IDYES) {
      InfoMsg("Dialing cancelled!");
      QApplication::beep();
      CmHangup(f);
    } else if (!autopoll) {
      InfoMsg("Connected.");
    }
    dialing_flag = false;
    if (done) done(result == IDYES);
  });
}

void CmDial(vekMainFrame* frame) {
  const std::string location = Location();
  StatusMsg("Connecting to %s.", location.c_str());
  // The status text is the inner callback, so with autopoll on the poll is started before
  // "Connected to" appears.
  DialNumber(frame, true, WithAutopoll(frame, [location](bool connected) {
               if (connected)
                 StatusMsg("Connected to %s.", location.c_str());
               else
                 StatusMsg("Not Connected.");
             }));
}

void CmHangup(vekMainFrame* frame) {
  InfoMsg("Hanging up . . .");
  // The frame can be null when a dial ends after its window was destroyed; the line is still hung
  // up.
  if (frame) frame->Client()->CloseInstruments();
  // The receive buffer is flushed after the hang-up, so what arrived up to then is dropped too.
  // "Done." is written by the job and so follows the work.
  PostToLine([] {
    the_modem->HangUp();
    the_port->FlushRx();
    InfoMsg("Done.");
  });
}

void CmReset() {
  InfoMsg("Resetting modem . . .");
  PostToLine([] {
    the_modem->SetResponseWait(2000);
    // Initialize runs only if Reset returned 0, and "Done." needs both to succeed.
    if (the_modem->Reset(true) == 0 && the_modem->Initialize() == 0) InfoMsg("Done.");
  });
}

void CmLineStatus() {
  PostToLine([] { the_port->LineStatusReport(); });
}

void ConnectCommCommands(vekMainFrame* f) {
  f->SetHandler(CM_COMMCONNECT, [f] { CmConnect(f); });
  f->SetHandler(CM_DIAL, [f] { CmDial(f); });
  f->SetHandler(CM_REDIAL, [f] { CmDial(f); });
  f->SetHandler(CM_HANGUP, [f] { CmHangup(f); });
  f->SetHandler(CM_RESET, [] { CmReset(); });
  f->SetHandler(CM_STATUS, [] { CmLineStatus(); });
  // The outer function runs on the window thread and only queues the inner one. the_port is read
  // when the job runs, not when the handler is wired.
  f->SetHandler(CM_CLEARTX, [] { PostToLine([] { the_port->FlushTx(); }); });
  f->SetHandler(CM_CLEARRX, [] { PostToLine([] { the_port->FlushRx(); }); });
  f->SetHandler(CM_TOGGLERTS, [] { PostToLine([] { the_port->ToggleRts(); }); });
  f->SetHandler(CM_TOGGLEDTR, [] { PostToLine([] { the_port->ToggleDtr(); }); });
  f->SetHandler(CM_BREAK, [] { PostToLine([] { the_port->SendBreak(true); }); });
}
