// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/vek_app.h"

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "app/about_dialog.h"
#include "app/commands.h"
#include "app/connection_commands.h"
#include "app/instrument_commands.h"
#include "app/polling_commands.h"
#include "app/print_commands.h"
#include "app/transfer_commands.h"
#include "base/console_store.h"
#include "ui/fonts.h"
#include "ui/help.h"
#include "app/main_place.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "app/modem_actions.h"
#include "base/messages.h"
#include "base/product.h"
#include "app/qt_questions.h"
#include "base/window_thread.h"
#include "session/exchange_queue.h"
#include "base/work_dir.h"
#include "dataservice/bus/bus_service.h"
#include "dataservice/dde_server.h"
#include "links/modem.h"
#include "links/port.h"
#include "links/sock_manager.h"
#include "session/line_jobs.h"
#include "settings/directory.h"
#include "settings/ini_file.h"
#include "settings/preferences.h"
#include "ui/preferences_dialog.h"
#include "mqtt/mqtt_service.h"
#include "mqtt/mqtt_start.h"

vekApp* the_app = nullptr;

namespace {
// The modem's guard times and its answer fit well inside this.
constexpr int kHangUpLimitMs = 8000;

void RunPreferencesDialog(QWidget* parent) {
  vekPreferencesDialog dialog(parent, 300);
  dialog.Execute();
}
vekApp::PreferencesRunner preferences_runner = RunPreferencesDialog;
}  // namespace

void vekApp::SetPreferencesRunner(PreferencesRunner runner) {
  preferences_runner = runner ? runner : RunPreferencesDialog;
}

vekApp::vekApp() {
  the_app = this;
  prefs.esc8832_ip_addr.clear();
  InitWorkingDirectory();
  // Without a folder for its files every step of start-up would fail on its own: say it once.
  if (const std::string why = WorkingDirectoryProblem(); !why.empty()) FatalMsg("%s", why.c_str());
  the_port = new vekPort(1, 1200, 8, 1, 'N', 0);
  the_modem = new vekModem();
  sock_manager = new vekSockManager();
  serial_queue = new ExchangeQueue("serial line");
}

vekApp::~vekApp() {
  StopLinks();
  frame_.reset();
  // The closed windows' connections are joined before the application object goes.
  ExchangeQueue::ReapRetired(true);
  delete the_modem;
  the_modem = nullptr;
  delete the_port;
  the_port = nullptr;
  delete sock_manager;
  sock_manager = nullptr;
  delete serial_queue;
  serial_queue = nullptr;
  DeletePrinter();
  UnloadFonts();
  ClearDirectory();
  if (the_app == this) the_app = nullptr;
}

void vekApp::BuildMainWindow() {
  QScreen* screen = QGuiApplication::primaryScreen();
  large_screen_ = !screen || screen->geometry().width() > 640;
  frame_ = std::make_unique<vekMainFrame>(large_screen_);
  ConnectCommands();
}

void vekApp::ConnectCommands() {
  vekMainFrame* f = frame_.get();
  f->SetHandler(CM_PREFERENCES, [f] { preferences_runner(f); });
  f->SetHandler(CM_HELP, [] { OpenHelp(); });
  ConnectCommCommands(f);
  ConnectPollingCommands(f);
  ConnectInstrumentCommands(f);
  ConnectTransferCommands(f);
  ConnectPrintCommands(f);
  f->SetHandler(CM_ABOUT, [f] {
    vekAboutDlg about(f);
    about.Execute();
  });
}

void vekApp::InitInstance() {
  DebugMsg("vekApp::InitInstance");
  SetDDEMLFactory(SessionBusDDEML());
  TDDEServer::Start();
  BuildMainWindow();
  // The whole work area even where no window manager maximises (a bare X server, some kiosks).
  if (QScreen* screen = QGuiApplication::primaryScreen()) frame_->setGeometry(screen->availableGeometry());
  frame_->showMaximized();
  ReadProductVersion();
  frame_->Client()->FileConsole();
  const bool first_start = access(WorkPath(kIniFile).c_str(), F_OK) != 0;
  const bool had_backup = access(WorkPath(kIniBackup).c_str(), F_OK) == 0;
  if (LoadPreferences(kIniFile, prefs.debug_flag) != 0) {
    prefs.first_run = 1;
    preferences_runner(frame_.get());
    if (SavePreferences(kIniFile) == 0 && first_start)
      InfoMsg("A new \"%s\" was made with the default settings.", WorkPath(kIniFile).c_str());
  }
  RestoreMainPlace(*frame_);
  if (prefs.logfile_enable && console_store && !console_store->log_open) console_store->ToggleLog("tavox.log");
  LoadDirectory(kIniFile, prefs.debug_flag);
  // Adding the default directory to the file this start made backs up that file: a backup of
  // nothing the user ever had.
  if (first_start && !had_backup) unlink(WorkPath(kIniBackup).c_str());
  FindDirectoryEntry(prefs.directory_entry, true);
  PostLineSettings();
  LoadFonts();
  ApplyMqttSettings();
  StartAutomaticFeatures();
  InfoMsg("Ready.");
  frame_->PrepareMenus();
}

void vekApp::StartAutomaticFeatures() {
  if (prefs.tcpip_enable == 1) {
    sock_manager->Init();
    DebugMsg("socketmanager init %d", sock_manager->ready ? 1 : 0);
  } else if (prefs.autoinit_port) {
    ConnectLocation(frame_.get());
  }
  // The simulator's start script connects the TCP/IP address list as well, so a newcomer sees
  // instruments on both kinds of link at once.
  if (QCoreApplication::arguments().contains("--tcp-connect")) CmTcpConnect(frame_.get());
}

void vekApp::TermInstance() {
  SetMainWindowGone(true);
  StopLinks();
  StopMqttBridge();
  TDDEServer::Stop();
  // The window's place for the next start.
  if (frame_) SaveMainPlace(*frame_);
}

void vekApp::StopLinks() {
  // A job waiting on a silent instrument ends at once; questions it asks are answered no more.
  SetWindowThreadClosing(true);
  // A hang-up asked at exit runs on the line's thread; the end waits for it, but not forever.
  if (serial_queue && HangUpPending() && !serial_queue->Drain(kHangUpLimitMs))
    WarningMsg("The modem did not hang up within %d seconds.", kHangUpLimitMs / 1000);
  if (serial_queue) serial_queue->Stop();
  ExchangeQueue::ReapRetired(true);
  DeliverPendingMessages();
}
