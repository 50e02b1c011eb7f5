#include "app/connection_commands.h"

#include <QApplication>

#include "app/commands.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "app/messages.h"
#include "app/run_state.h"
#include "app/system.h"
#include "app/user_questions.h"
#include "links/modem.h"
#include "links/port.h"
#include "links/sock_manager.h"
#include "settings/preferences.h"
#include "settings/preferences_dialog.h"
#include "ui/dialing_dialog.h"

namespace {
int RunDialingDialog(vekMainFrame* frame) {
  vekDialingDialog dialog(frame, *the_modem, prefs.dial_number, prefs.modem_dial_timeout);
  dialing_dialog = &dialog;
  int result = dialog.Execute();
  dialing_dialog = nullptr;
  return result;
}
DialRunner dial_runner = RunDialingDialog;

const char* Location() { return prefs.directory_entry.c_str(); }

// Network links only prepare the socket manager here; their instruments connect later.
bool InitSockets() {
  InfoMsg("Initializing Ethernet Port");
  ProcessWaitingMessages();
  BeginWaitCursor();
  bool ok = sock_manager->Init() == 0;
  if (!ok) StatusMsg("Not connected.");
  return ok;
}
}  // namespace

void SetDialRunner(DialRunner runner) { dial_runner = runner ? runner : RunDialingDialog; }

void CmConnect(vekMainFrame* frame) {
  if (prefs.esc8832_enable || prefs.tcpip_enable) {
    ConnectLocation(frame);
    return;
  }
  vekPreferencesDialog dialog(frame, 2200);
  if (dialog.Execute() == IDYES) ConnectLocation(frame);
}

void ConnectLocation(vekMainFrame* frame) {
  if (prefs.tcpip_enable == 1) {
    StatusMsg("Connecting to Ethernet");
    if (InitSockets() && !prefs.autopoll) InfoMsg("Done.");
    EndWaitCursor();
    return;
  }
  StatusMsg("Connecting to %s", Location());
  if (prefs.esc8832_enable == 1) {
    if (InitSockets() && !prefs.autopoll) InfoMsg("Done.");
    EndWaitCursor();
    return;
  }
  vekPort& port = *the_port;
  InfoMsg("Initializing Port (COM%d %ld, %d, %d, %c, %s) . . .", port.com_port, port.baud, port.data, port.stop,
          port.parity, HandShakeName(port.hand_shake));
  ProcessWaitingMessages();
  BeginWaitCursor();
  the_modem->installed = 0;
  if (port.PortInit() != 0) {
    StatusMsg("Not connected.");
    EndWaitCursor();
    return;
  }
  if (!port.modem_flag) {
    StatusMsg("Connected to %s", Location());
    if (!prefs.autopoll) InfoMsg("Done.");
  } else {
    InfoMsg("Initializing modem . . .");
    the_modem->SetResponseWait(2000);
    the_modem->ModemInit(port);
    if (the_modem->installed) {
      if (!prefs.autodial) {
        InfoMsg("Done.");
        StatusMsg("Use Comm|Dial command to complete connection.");
      } else if (DialNumber(frame, false) == 0) {
        StatusMsg("Connected to %s", Location());
      } else {
        StatusMsg("Not connected.");
      }
    }
  }
  EndWaitCursor();
}

int DialNumber(vekMainFrame* frame, bool ask) {
  if (ask) {
    std::string number = prefs.dial_number;
    if (!Ask().InputLine("Phone number", "Enter the phone number to dial (max 30 digits).", number)) {
      DebugMsg("TInputDialog returned %d", IDCANCEL);
      return -1;
    }
    prefs.dial_number = CutText(number, kDialNumberCap);
  }
  dialing_flag = true;
  const int result = dial_runner(frame);
  if (result == IDNO) {
    ErrorMsg("Timeout -- No Connection!");
    QApplication::beep();
    CmHangup(frame);
  } else if (result != IDYES) {
    InfoMsg("Dialing cancelled!");
    QApplication::beep();
    CmHangup(frame);
  } else if (!prefs.autopoll) {
    InfoMsg("Connected.");
  }
  dialing_flag = false;
  return result == IDYES ? 0 : -1;
}

void CmDial(vekMainFrame* frame) {
  StatusMsg("Connecting to %s.", Location());
  if (DialNumber(frame, true) == 0)
    StatusMsg("Connected to %s.", Location());
  else
    StatusMsg("Not Connected.");
}

void CmHangup(vekMainFrame* frame) {
  InfoMsg("Hanging up . . .");
  if (frame) frame->Client()->CloseInstruments();
  ProcessWaitingMessages();
  BeginWaitCursor();
  the_modem->HangUp();
  the_port->FlushRx();
  InfoMsg("Done.");
  EndWaitCursor();
}

void CmReset() {
  InfoMsg("Resetting modem . . .");
  ProcessWaitingMessages();
  BeginWaitCursor();
  the_modem->SetResponseWait(2000);
  if (the_modem->Reset(true) == 0 && the_modem->Initialize() == 0) InfoMsg("Done.");
  EndWaitCursor();
}

void CmLineStatus() { the_port->LineStatusReport(); }

void ConnectCommCommands(vekMainFrame* f) {
  f->SetHandler(CM_COMMCONNECT, [f] { CmConnect(f); });
  f->SetHandler(CM_DIAL, [f] { CmDial(f); });
  f->SetHandler(CM_REDIAL, [f] { CmDial(f); });
  f->SetHandler(CM_HANGUP, [f] { CmHangup(f); });
  f->SetHandler(CM_RESET, [] { CmReset(); });
  f->SetHandler(CM_STATUS, [] { CmLineStatus(); });
  f->SetHandler(CM_CLEARTX, [] {
    BeginWaitCursor();
    the_port->FlushTx();
    EndWaitCursor();
  });
  f->SetHandler(CM_CLEARRX, [] {
    BeginWaitCursor();
    the_port->FlushRx();
    EndWaitCursor();
  });
  f->SetHandler(CM_TOGGLERTS, [] { the_port->ToggleRts(); });
  f->SetHandler(CM_TOGGLEDTR, [] { the_port->ToggleDtr(); });
  f->SetHandler(CM_BREAK, [] { the_port->SendBreak(true); });
}
