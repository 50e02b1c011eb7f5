// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>
#include <QMainWindow>
#include <functional>
#include <map>

#include "app/command_state.h"
#include "base/messages.h"

class QAction;
class QMenu;
class vekMDIClient;

// The main frame: menu bar, tool bar, status bar (large screens only) around the MDI client.
// Commands are dispatched by number to the handlers registered for them.
class vekMainFrame : public QMainWindow, public StatusSink {
  Q_OBJECT
 public:
  explicit vekMainFrame(bool large_screen);
  ~vekMainFrame() override;

  vekMDIClient* Client() const { return client_; }
  QAction* Action(int command) const;
  QMenu* Popup(const QString& title) const;

  using Handler = std::function<void()>;
  void SetHandler(int command, Handler handler);
  // Runs a command as the menu would: only when enabled; unhandled commands do nothing.
  bool Execute(int command);
  // Menu preparation: the texts, check marks and enabled states of every command.
  void PrepareMenus();
  FrameState State() const;

  // StatusSink
  void ShowStatus(const std::string& text) override;
  // What quitting now would stop or lose (transfers, downloads, real-time recordings, records
  // waiting for an absent MQTT broker), a line each.
  std::vector<std::string> WorkThatWouldBeLost();

  // The tool bar's icons drawn anew, in ink that reads under the colour scheme in force.
  void DrawToolIcons();

 protected:
  void closeEvent(QCloseEvent* e) override;
  // A new colour scheme redraws the tool bar's icons in ink that reads on it.
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildMenus();
  void BuildToolBar();
  // The desktop's usual keys beside the plain letters of the accelerator table.
  void AddStandardShortcuts();
  void ConnectClientCommands();
  // The status bar's lasting part: each open link's state and its last exchange.
  void ShowLinks();
  bool large_screen_;
  class QLabel* links_ = nullptr;
  class QActionGroup* size_group_ = nullptr;
  vekMDIClient* client_;
  std::map<int, QAction*> actions_;
  std::map<int, Handler> handlers_;
  std::map<QString, QMenu*> popups_;
  class QTimer* status_clear_;
};
