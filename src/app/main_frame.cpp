// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QAbstractSpinBox>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/commands.h"
#include "base/display_text.h"
#include "app/console_window.h"
#include "app/icons.h"
#include "app/mdi.h"
#include "base/hooks.h"
#include "app/print_commands.h"
#include "app/transfer_watch.h"
#include "base/messages.h"
#include "mqtt/mqtt_service.h"
#include "base/user_questions.h"
#include "instwindow/inst_dialog.h"
#include "settings/preferences.h"

namespace {
// Typing into a text field never fires a one-letter accelerator.
// The frame whose client reopens the console for a message.
vekMainFrame* quiet_console_frame = nullptr;

// A combo box counts only when text can be typed into it. The terminal is recognised by its class
// name, which needs no header of its own here.
bool IsTextField(QWidget* w) {
  if (!w) return false;
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->isEditable();
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
         qobject_cast<QAbstractSpinBox*>(w) || w->inherits("vekTerminal");
}
}  // namespace

// The order matters: the client must exist before the shortcuts connect to it, and the menus must
// fill actions_ before the tool bar and the shortcuts look commands up with at(), which throws for
// a missing one.
vekMainFrame::vekMainFrame(bool large_screen) : large_screen_(large_screen) {
  setObjectName("VEK");
  setWindowTitle("Quillon");
  setWindowIcon(ResourceIcon(800));
  SetMainWindowGone(false);
  client_ = new vekMDIClient(this);
  setCentralWidget(client_);
  BuildMenus();
  BuildToolBar();
  AddStandardShortcuts();
  status_clear_ = new QTimer(this);
  status_clear_->setSingleShot(true);
  // The empty text comes back through ShowStatus, which does not start the timer for it, so
  // clearing happens once.
  connect(status_clear_, &QTimer::timeout, this, [] { StatusMsg("%s", ""); });
  // On a small screen links_ stays null and the frame does not register for status messages;
  // ShowLinks relies on that null.
  if (large_screen_) {
    statusBar()->setSizeGripEnabled(true);
    links_ = new QLabel(this);
    links_->setObjectName("links");
    statusBar()->addPermanentWidget(links_);
    SetStatusSink(this);
  }
  connect(client_, &QMdiArea::subWindowActivated, this, [this] { PrepareMenus(); });
  // The tick picks up changes that no menu or window event announces, such as a line that went
  // away.
  connect(client_, &vekMDIClient::Tick, this, [this] {
    PrepareMenus();
    ShowLinks();
  });
  ConnectClientCommands();
  // Installed on the application, not the frame, so a letter key is seen whichever widget has the
  // focus.
  qApp->installEventFilter(this);
  quiet_console_frame = this;
  // The opener captures nothing and finds the frame through the file's pointer, which the
  // destructor clears. It reports failure when the frame is gone or hidden, or when no console
  // could be reopened.
  SetConsoleOpener([] {
    return quiet_console_frame && !quiet_console_frame->isHidden() &&
           quiet_console_frame->Client()->ReopenConsoleQuietly() != nullptr;
  });
  PrepareMenus();
}

void vekMainFrame::ConnectClientCommands() {
  vekMDIClient* c = client_;
  SetHandler(CM_FILECONSOLE, [c] { c->CmFileConsole(); });
  SetHandler(CM_SELECTCONSOLE, [c] { c->CmSelectConsole(); });
  SetHandler(CM_CONSOLELOG, [c] { c->CmConsoleLog(); });
  // Exit goes through close(), so closeEvent asks its questions here as well.
  SetHandler(CM_EXIT, [this] { close(); });
  SetHandler(CM_CASCADECHILDREN, [c] { c->Cascade(); });
  SetHandler(CM_TILECHILDREN, [c] { c->Tile(); });
  SetHandler(CM_ARRANGEICONS, [c] { c->ArrangeIcons(); });
  SetHandler(CM_CLOSEINSTRUMENTS, [c] { c->CloseInstruments(); });
  SetHandler(CM_ICONIFYINSTRUMENTS, [c] { c->IconifyInstruments(); });
}

vekMainFrame::~vekMainFrame() {
  // Only the frame that the opener currently uses may withdraw it; another frame may have taken
  // over since.
  if (quiet_console_frame == this) {
    quiet_console_frame = nullptr;
    SetConsoleOpener(nullptr);
  }
  qApp->removeEventFilter(this);
  // The client outlives this part of the frame: its last signals must not reach the menus.
  client_->disconnect(this);
  // Deleted by hand while the frame's members still exist; left to Qt, the client would go with
  // the base class, after the maps and handlers.
  delete client_;
  SetStatusSink(nullptr);
}

void vekMainFrame::BuildMenus() {
  // Held in a std::function so that it can call itself for nested popups. Capturing by reference
  // is fine because it is used only during this call.
  std::function<void(QMenu*, const MenuEntry&)> add = [&](QMenu* menu, const MenuEntry& e) {
    if (e.IsSeparator()) {
      menu->addSeparator();
    } else if (e.IsPopup()) {
      QMenu* sub = menu->addMenu(QString::fromStdString(e.text));
      popups_[QString::fromStdString(e.text)] = sub;
      if (large_screen_ && e.hint_id) sub->menuAction()->setStatusTip(QString::fromStdString(CommandHint(e.hint_id)));
      connect(sub, &QMenu::aboutToShow, this, &vekMainFrame::PrepareMenus);
      for (const MenuEntry& item : e.items) add(sub, item);
    } else {
      QString text = QString::fromStdString(e.text);
      QString shortcut;
      // The menu text carries its key after a tab: "Name\tF5" becomes the text "Name" and the
      // shortcut "F5".
      if (int tab = text.indexOf('\t'); tab >= 0) {
        shortcut = text.mid(tab + 1);
        text = text.left(tab);
      }
      QAction* a = menu->addAction(text);
      a->setObjectName(QString::number(e.id));
      a->setEnabled(!e.grayed);
      if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
      if (e.id == CM_CONSOLELOG || e.id == CM_INSTLOGFILE) a->setCheckable(true);
      if (e.id >= CM_SIZESMALL && e.id <= CM_SIZEFULL) {
        // The sizes are one choice: the active window's is checked.
        if (!size_group_) {
          size_group_ = new QActionGroup(this);
          // ExclusiveOptional allows none to be checked, which PrepareMenus needs when no
          // instrument window is active.
          size_group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        }
        a->setCheckable(true);
        size_group_->addAction(a);
      }
      if (large_screen_) a->setStatusTip(QString::fromStdString(CommandHint(e.id)));
      const int id = e.id;
      connect(a, &QAction::triggered, this, [this, id] { Execute(id); });
      // This map is how the rest of the frame finds an action; the tool bar, the shortcuts and
      // PrepareMenus expect their commands to be in it.
      actions_[id] = a;
    }
  };
  for (const MenuEntry& top : MainMenu()) {
    QMenu* menu = menuBar()->addMenu(QString::fromStdString(top.text));
    popups_[QString::fromStdString(top.text)] = menu;
    connect(menu, &QMenu::aboutToShow, this, &vekMainFrame::PrepareMenus);
    for (const MenuEntry& item : top.items) add(menu, item);
  }
}

void vekMainFrame::BuildToolBar() {
  QToolBar* bar = addToolBar("Toolbar");
  bar->setObjectName("Toolbar");
  bar->setMovable(false);
  bar->setIconSize(QSize(24, 24));
  QFont f = bar->font();
  f.setPointSize(10);
  bar->setFont(f);
  for (const ToolButton& b : ToolBarButtons()) {
    if (b.bitmap == 0) {
      bar->addSeparator();
      continue;
    }
    // A button's command must also have a menu item, or at() throws.
    QAction* a = actions_.at(b.command);
    // The button shares the menu item's action: same command, same enabled state.
    a->setIcon(ResourceIcon(b.bitmap));
    if (large_screen_) a->setStatusTip(QString::fromStdString(CommandHint(b.command)));
    // The form with the blank goes first, so "&Name ..." becomes "Name" without a trailing space.
    a->setToolTip(QString(a->text()).remove('&').remove(" ...").remove("..."));
    bar->addAction(a);
    if (QWidget* w = bar->widgetForAction(a)) w->setObjectName(QString::number(b.bitmap));
  }
}

void vekMainFrame::AddStandardShortcuts() {
  // setShortcuts replaces whatever key the menu text supplied, so these lines have to run after
  // BuildMenus.
  actions_.at(CM_EXIT)->setShortcuts({QKeySequence("Alt+F4"), QKeySequence("Ctrl+Q")});
  actions_.at(CM_FILEPRINT)->setShortcut(QKeySequence("Ctrl+P"));
  actions_.at(CM_HELP)->setShortcut(QKeySequence("F1"));
  // Window keys without a menu item of their own (Ctrl+W and Ctrl+F4 come with every child
  // frame's own menu).
  auto* next_window = new QAction("Next Window", this);
  next_window->setObjectName("nextWindow");
  next_window->setShortcut(QKeySequence("Ctrl+Tab"));
  connect(next_window, &QAction::triggered, client_, &QMdiArea::activateNextSubWindow);
  auto* previous_window = new QAction("Previous Window", this);
  previous_window->setObjectName("previousWindow");
  previous_window->setShortcut(QKeySequence("Ctrl+Shift+Tab"));
  connect(previous_window, &QAction::triggered, client_, &QMdiArea::activatePreviousSubWindow);
  for (QAction* a : {next_window, previous_window}) {
    a->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the frame is what makes its key work, as no menu holds it.
    addAction(a);
  }
}

// Null for a number without a menu item, unlike the at() lookups elsewhere, which throw.
QAction* vekMainFrame::Action(int command) const {
  auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

QMenu* vekMainFrame::Popup(const QString& title) const {
  auto it = popups_.find(title);
  return it == popups_.end() ? nullptr : it->second;
}

// One handler per command: a later registration replaces the earlier one.
void vekMainFrame::SetHandler(int command, Handler handler) { handlers_[command] = std::move(handler); }

// Takes a snapshot for CommandEnabled. InstWindow() is followed only after active_is_instrument
// has proved that there is an active instrument window.
FrameState vekMainFrame::State() const {
  FrameState s;
  s.instrument_open = client_->AnyInstrument();
  vekMDIChild* active = client_->ActiveChild();
  s.active_child = active != nullptr;
  s.active_is_console = active && active->Console() != nullptr;
  s.active_is_instrument = active && active->IsInstrument();
  s.active_link_ready = s.active_is_instrument && !active->InstWindow()->LineAway();
  s.active_has_config = s.active_is_instrument && active->InstWindow()->Family();
  s.printer_usable = PrinterUsable();
  return s;
}

void vekMainFrame::PrepareMenus() {
  const FrameState s = State();
  // Enabled states are set first because the printing tips further down read them back. Tool bar
  // buttons follow by themselves, as they share these actions.
  for (auto& [id, action] : actions_) action->setEnabled(CommandEnabled(id, s));
  actions_.at(CM_POLLCONFIG)->setText(QString::fromStdString(PollConfigText(prefs.poll_list)));
  actions_.at(CM_CONSOLELOG)->setChecked(console_store && console_store->log_open);
  // A greyed command says why.
  for (int id : {CM_BACKUPCONFIG, CM_RESTORECONFIG})
    actions_.at(id)->setStatusTip(s.active_has_config
                                      ? QString::fromStdString(CommandHint(id))
                                      : QString("Greyed: only instruments of the Ostrine family keep configuration files."));
  vekMDIChild* active = client_->ActiveChild();
  actions_.at(CM_INSTLOGFILE)->setChecked(active && active->IsInstrument() && active->InstWindow()->InstLogOpen());
  // A size above vekFull, such as a family's own full size, counts as Full, so that item gets the
  // check mark. Without an instrument window -1 matches no item.
  const int size = active && active->IsInstrument() ? std::min(active->InstWindow()->Size(), int{vekFull}) : -1;
  for (int id = CM_SIZESMALL; id <= CM_SIZEFULL; id++) actions_.at(id)->setChecked(id - CM_SIZESMALL == size);
  // Printing without a printer: the greyed items say so and point to the way that works.
  const QString no_window("Greyed: there is no window to print; open an instrument window or the console first.");
  const QString no_printer("Greyed: no printer is set up; File | Print to PDF works without one.");
  for (int id : {CM_FILEPRINT, CM_FILEPRINTPREVIEW, CM_FILEPRINTERSETUP, CM_PRINTGRAPH}) {
    QString tip = QString::fromStdString(CommandHint(id));
    // The reasons are tried in order: no window at all, then a graph command on a window without
    // one, and only then the printer.
    if (!actions_.at(id)->isEnabled()) tip = !s.active_child ? no_window : id == CM_PRINTGRAPH
                                                                              ? QString("Greyed: only an instrument window has a graph.")
                                                                              : no_printer;
    if (large_screen_) actions_.at(id)->setStatusTip(tip);
  }
}

void vekMainFrame::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  // A top-level window hears of the application's new palette as a change of its own.
  if (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::PaletteChange) DrawToolIcons();
}

void vekMainFrame::DrawToolIcons() {
  // The icon belongs to the shared action, so the menu item changes with the button.
  for (const ToolButton& b : ToolBarButtons())
    if (b.bitmap != 0) actions_.at(b.command)->setIcon(ResourceIcon(b.bitmap));
}

void vekMainFrame::ShowLinks() {
  if (!links_) return;
  QStringList parts;
  for (vekMDIChild* c : client_->Children())
    if (vekInstDialog* w = c->InstWindow())
      parts << c->windowTitle() + ": " + QString::fromStdString(w->LinkState());
  const QString text = parts.join("   ");
  // Runs on each tick, so the label is touched only when its text has changed.
  if (links_->text() != text) links_->setText(text);
}

// The states are prepared before the test, as they may be out of date, and again afterwards, as
// the handler may have changed them. False means only that the command is greyed; a number without
// a menu item still reaches its handler, and one without a handler returns true.
bool vekMainFrame::Execute(int command) {
  PrepareMenus();
  QAction* a = Action(command);
  if (a && !a->isEnabled()) return false;
  auto it = handlers_.find(command);
  if (it != handlers_.end()) it->second();
  PrepareMenus();
  return true;
}

void vekMainFrame::ShowStatus(const std::string& text) {
  statusBar()->showMessage(DisplayText(text));
  // Painted at once, so the text shows even if the caller keeps the program busy right after.
  statusBar()->repaint();
  // The text goes 10 seconds after it came, as soon as the program is idle.
  if (!text.empty()) status_clear_->start(10000);
}

// What quitting now would stop or lose, a line each; empty when nothing.
std::vector<std::string> vekMainFrame::WorkThatWouldBeLost() {
  std::vector<std::string> lost;
  // Stopping a firmware update half way can leave an instrument without a working program.
  for (const std::string& title : TransferWatch::RunningTitles()) lost.push_back(title + " (a transfer to an instrument)");
  for (vekMDIChild* child : client_->Children()) {
    vekInstDialog* w = child->InstWindow();
    // Children without an instrument window, such as the console, have no work to report here.
    if (!w) continue;
    const std::string work = w->RunningWork();
    if (!work.empty()) lost.push_back(BytesFromDisplay(child->windowTitle()) + ": " + work);
  }
  // Waiting records count only while the broker is away; with a connected bridge they are not
  // listed.
  if (auto bridge = CurrentMqttBridge(); bridge && !bridge->Connected()) {
    if (const size_t waiting = bridge->RecordsWaiting(); waiting > 0)
      lost.push_back(std::to_string(waiting) + " records waiting for the MQTT broker at " + bridge->Config().host +
                     " (they would be lost)");
  }
  return lost;
}

// Quitting passes three gates: the question about running work, the client's CanClose, and the
// closing of the child windows. Each can stop it by ignoring the event, and the frame itself
// closes only after all three.
void vekMainFrame::closeEvent(QCloseEvent* e) {
  const std::vector<std::string> lost = WorkThatWouldBeLost();
  if (!lost.empty()) {
    std::string text = "Tavox is still busy with:\n";
    for (const std::string& line : lost) text += "\n  - " + line;
    text += "\n\nQuit anyway and stop it?";
    if (Ask().MessageBox(text, "Work Still Running", MB_YESNO, MB_ICONQUESTION) != IDYES) {
      e->ignore();
      return;
    }
    // Reached only after a Yes, so work is not stopped for a quit that was declined here.
    for (vekInstDialog* w : client_->InstrumentWindows()) w->StopWorkForClose();
  }
  if (!client_->CanClose()) {
    e->ignore();
    return;
  }
  client_->closeAllSubWindows();
  // A child that refused to close is still in the list, and the frame stays open with it.
  if (!client_->subWindowList().isEmpty()) {
    e->ignore();
    return;
  }
  QMainWindow::closeEvent(e);
  // Set last, so the main window counts as gone only when nothing has held the close back; the
  // constructor resets it.
  SetMainWindowGone(true);
}

// Turns a plain letter key into a command. Returning false lets the key travel on to its widget;
// true consumes it.
bool vekMainFrame::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, e);
  auto* key = static_cast<QKeyEvent*>(e);
  // Ctrl, Alt and Shift combinations are left to the ordinary shortcuts; the keypad flag alone
  // does not disqualify a key.
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  const QString text = key->text();
  if (text.size() != 1 || text[0] < 'a' || text[0] > 'z') return false;
  // An open dialog or menu uses letters itself, for instance to pick an item.
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  // The watched object is tested as well as the focus widget, since the filter sees the event for
  // each object it is delivered to.
  if (QApplication::activeWindow() != this || IsTextField(QApplication::focusWidget()) ||
      IsTextField(qobject_cast<QWidget*>(watched)))
    return false;
  const int command = AcceleratorCommand(text[0].toLatin1());
  if (!command) return false;
  // The result is ignored: the letter is consumed even when its command is greyed.
  Execute(command);
  return true;
}
