// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mdi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QStyle>

#include "app/console_window.h"
#include "app/icons.h"
#include "base/display_text.h"
#include "instrument/inst_titles.h"
#include "base/messages.h"
#include "base/product.h"
#include "base/hooks.h"
#include "base/user_questions.h"
#include "instwindow/inst_dialog.h"
#include "app/modem_actions.h"
#include "links/modem.h"
#include "links/port.h"
#include "settings/preferences.h"
#include "ui/window_placement.h"

// FileConsole sets this together with console_store, and the two are cleared together, either
// there or when the frame is destroyed.
vekMDIChild* console_frame = nullptr;

vekMDIChild::vekMDIChild(QWidget* client_window, const QString& title) {
  setWidget(client_window);
  setWindowTitle(title);
  // An accepted close also deletes the frame and the widget it hosts, so pointers to either must
  // not be kept past it.
  setAttribute(Qt::WA_DeleteOnClose);
}

QSize vekMDIChild::WantedSize() const {
  // The console keeps the size it was opened at; an instrument window its natural size.
  if (Console()) return size().expandedTo(UsableSize());
  return sizeHint().expandedTo(UsableSize());
}

// In each direction the larger of the layout's minimum and the minimum set explicitly.
QSize vekMDIChild::UsableSize() const { return minimumSizeHint().expandedTo(minimumSize()); }

// This and Console() give null when the frame hosts the other kind or nothing yet, which is how
// the rest of the code tells the two kinds apart.
vekInstDialog* vekMDIChild::InstWindow() const { return qobject_cast<vekInstDialog*>(widget()); }
vekConsole* vekMDIChild::Console() const { return qobject_cast<vekConsole*>(widget()); }

// Closes the instrument's links first, then goes through closeEvent like any other close. The
// value passed in only reaches the debug line.
void vekMDIChild::CloseWindow(int ret_val) {
  DebugMsg("vekMDIChild::CloseWindow(retVal: %d)", ret_val);
  if (vekInstDialog* inst = InstWindow()) inst->CloseLinks();
  close();
}

void vekMDIChild::CmCancel() {
  DebugMsg("vekMDIChild::CmCancel()");
  // Esc never costs an instrument window without a question, whatever has the focus.
  if (vekInstDialog* inst = InstWindow()) {
    inst->CmCancel();
    return;
  }
  close();
}

// CanClose() has to agree before anything is torn down: ignoring the event keeps the frame, and
// EvClose() runs only once the console has agreed.
void vekMDIChild::closeEvent(QCloseEvent* e) {
  if (vekConsole* console = Console()) {
    if (!console->CanClose()) {
      e->ignore();
      return;
    }
    console->EvClose();
  } else if (InstWindow() && !InstWindow()->CanClose()) {
    e->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(e);
}

// Esc in a console frame goes on to the base class, so it does not reach CmCancel() and close the
// console.
void vekMDIChild::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && !Console()) {
    CmCancel();
    return;
  }
  QMdiSubWindow::keyPressEvent(e);
}

void vekMDIChild::showEvent(QShowEvent* e) {
  DebugMsg("vekMDIialog::ShowWindow(cmdShow: %d)", isMinimized() ? 7 : 1);
  QMdiSubWindow::showEvent(e);
}

vekMDIClient::vekMDIClient(QWidget* parent) : QMdiArea(parent) {
  setObjectName("mdiclient");
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &vekMDIClient::EvTimer);
  timer_.start();
  if (!timer_.isActive()) ErrorMsg("Out of timers, can't start automatic features");
}

vekMDIClient::~vekMDIClient() {
  // This has to happen before the base class deletes the remaining frames, since plain deletion
  // would skip CloseWindow() and the closing of the links.
  CloseInstruments();
  timer_.stop();
}

// The result is a copy in creation order, so callers may close or add windows while they loop over
// it.
std::vector<vekMDIChild*> vekMDIClient::Children() const {
  std::vector<vekMDIChild*> out;
  for (QMdiSubWindow* w : subWindowList())
    if (auto* c = qobject_cast<vekMDIChild*>(w)) out.push_back(c);
  return out;
}

std::vector<vekInstDialog*> vekMDIClient::InstrumentWindows() const {
  std::vector<vekInstDialog*> out;
  for (vekMDIChild* c : Children())
    if (c->IsInstrument()) out.push_back(c->InstWindow());
  return out;
}

vekMDIChild* vekMDIClient::OpenInstrumentWindow(bool minimised, const std::string& title, int size,
                                                FoundInstrument found) {
  if (size == 5) size = prefs.inst_dialog_size;
  // Read now, because the next line moves `found` into the window and the icon still needs the
  // model afterwards.
  const int model = found.interrogation.inst_model;
  auto* window = new vekInstDialog(size, std::move(found));
  auto* frame = new vekMDIChild(window, DisplayText(title));
  frame->setWindowIcon(ResourceIcon(811));
  addSubWindow(frame);
  window->Init(title);
  window->ShowTitles();
  frame->setWindowIcon(ResourceIcon(InstrumentIconId(model)));
  if (minimised)
    frame->showMinimized();
  else if (size >= vekFull && width() <= 640)
    frame->showMaximized();
  else
    frame->show();
  frame->adjustSize();
  // Only a normal window is placed. The new frame is left out of the taken rectangles, or it would
  // be an obstacle to itself; hidden and minimised windows do not count either.
  if (!minimised && !frame->isMaximized()) {
    std::vector<QRect> taken;
    for (vekMDIChild* c : Children())
      if (c != frame && c->isVisible() && !c->isMinimized()) taken.push_back(c->geometry());
    frame->setGeometry(
        PlaceNewWindow(viewport()->rect(), taken, {frame->WantedSize(), frame->UsableSize()}, CascadeStep()));
  }
  return frame;
}

bool vekMDIClient::AnyInstrument() const {
  for (vekMDIChild* c : Children())
    if (c->IsInstrument()) return true;
  return false;
}

// currentSubWindow() still names a window while the application itself is inactive, when
// activeSubWindow() may give null.
vekMDIChild* vekMDIClient::ActiveChild() const { return qobject_cast<vekMDIChild*>(currentSubWindow()); }

// The instrument windows get their tick before the signal goes out, so its receivers run after
// them.
void vekMDIClient::EvTimer() {
  for (vekMDIChild* c : Children())
    if (c->IsInstrument()) c->InstWindow()->EvTimer();
  emit Tick();
}

// No question is asked without an installed modem, or when there is neither a carrier nor a
// dialled call. With autohangup_modem set it hangs up unasked. Otherwise Yes hangs up, No leaves
// the line alone, and any other answer keeps the program open.
bool vekMDIClient::CanClose() {
  if (!the_modem || !the_modem->installed) return true;
  if (!CarrierDetected() && !the_modem->dialed) return true;
  if (prefs.autohangup_modem) {
    ModemHangUp();
    return true;
  }
  switch (Ask().MessageBox("Hang up modem before exiting?", "Connection Still Active", MB_YESNOCANCEL,
                           MB_ICONQUESTION)) {
    case IDYES: ModemHangUp(); return true;
    case IDNO: return true;
    default: return false;
  }
}

void vekMDIClient::CloseInstruments() {
  for (vekMDIChild* c : Children()) {
    if (!c->IsInstrument()) continue;
    DebugMsg("Sending CloseWindow to instrument window %p", static_cast<void*>(c->InstWindow()));
    c->CloseWindow(0);
  }
}

void vekMDIClient::IconifyInstruments() {
  for (vekMDIChild* c : Children())
    if (c->IsInstrument()) c->showMinimized();
}

// Each minimised frame starts where the one before it ended: three frames 160 wide go to x 0, 160
// and 320, with their lower edges on the viewport's bottom.
void vekMDIClient::ArrangeIcons() {
  int x = 0;
  for (vekMDIChild* w : Children()) {
    if (!w->isMinimized()) continue;
    w->move(x, viewport()->height() - w->height());
    x += w->width();
  }
}

int vekMDIClient::CascadeStep() const {
  // Each window's title bar stays in sight below the one before.
  return style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
}

// isHidden() is true only for windows hidden themselves, so the children still count while the
// main window is not on screen, which a test of isVisible() would miss.
std::vector<vekMDIChild*> vekMDIClient::Arranged() const {
  std::vector<vekMDIChild*> out;
  for (vekMDIChild* c : Children())
    if (!c->isHidden() && !c->isMinimized()) out.push_back(c);
  return out;
}

// rects[i] belongs to windows[i], so both lists must be in the same order; the loop ends with the
// shorter one.
void vekMDIClient::Apply(const std::vector<vekMDIChild*>& windows, const std::vector<QRect>& rects) {
  for (size_t i = 0; i < windows.size() && i < rects.size(); i++) {
    // A maximised window has to return to normal first, or it would not take up the rectangle as a
    // normal window.
    if (windows[i]->isMaximized()) windows[i]->showNormal();
    windows[i]->setGeometry(rects[i]);
  }
}

void vekMDIClient::Cascade() {
  const std::vector<vekMDIChild*> windows = Arranged();
  std::vector<WindowWish> wishes;
  for (vekMDIChild* c : windows) wishes.push_back({c->WantedSize(), c->UsableSize()});
  Apply(windows, CascadeRects(viewport()->rect(), wishes, CascadeStep()));
  // The last window lies on top of the cascade, so it is the one made active.
  if (!windows.empty()) setActiveSubWindow(windows.back());
}

void vekMDIClient::Tile() {
  const std::vector<vekMDIChild*> windows = Arranged();
  std::vector<WindowWish> wishes;
  for (vekMDIChild* c : windows) wishes.push_back({c->WantedSize(), c->UsableSize()});
  Apply(windows, TileRects(viewport()->rect(), wishes));
}

vekMDIChild* vekMDIClient::FileConsole() {
  DebugMsg("FileConsole()");
  if (console_frame) {
    if (Ask().MessageBox("\n\n      Close current console and reopen?", "Console already open", MB_YESNO,
                         MB_ICONQUESTION) == IDNO)
      return console_frame;
    vekMDIChild* old = console_frame;
    // Both globals are cleared before the delete, so no message reaches a store that is going away
    // and the old frame's destroyed handler finds nothing to do. Deleting directly skips
    // closeEvent, so CanClose() is not asked after the question above.
    console_frame = nullptr;
    console_store = nullptr;
    removeSubWindow(old);
    delete old;
  }
  // The frame starts without a widget because the console needs the frame as its parent and so has
  // to be made second.
  auto* frame = new vekMDIChild(nullptr, "Console");
  auto* console = new vekConsole(frame);
  frame->setWidget(console);
  frame->setWindowIcon(ResourceIcon(812));
  addSubWindow(frame);
  // Usable means a readable line and a few of them, wherever Tile or Cascade puts it.
  console->setMinimumSize(40 * console->fontMetrics().averageCharWidth(), 6 * console->fontMetrics().height());
  frame->resize(std::min(width(), 128 * console->fontMetrics().averageCharWidth() + 40),
                std::max(160, std::min(height() * 2 / 3, 30 * console->fontMetrics().height())));
  console_frame = frame;
  // Must be set before the product lines below, since InfoMsg shows a message box while there is
  // no console store.
  console_store = &console->Store();
  // The captured pointer is only compared, not followed. The comparison keeps the end of an older
  // frame from clearing the globals of a newer console.
  connect(frame, &QObject::destroyed, [frame] {
    if (console_frame == frame) {
      console_frame = nullptr;
      console_store = nullptr;
    }
  });
  if (prefs.logfile_enable) console->Store().ToggleLog("tavox.log");
  frame->show();
  setActiveSubWindow(frame);
  InfoMsg("%s %s", product_name.c_str(), product_version.c_str());
  InfoMsg("%s", kProductNotice);
  if (frame->width() > viewport()->width()) frame->setGeometry(0, 0, viewport()->width(), frame->height());
  return frame;
}

// An open console is returned at once, so the question in FileConsole() cannot come up here. The
// active window and the focus are noted beforehand because FileConsole() activates the new frame;
// the window is restored before the focus, as activating it can move the focus.
vekMDIChild* vekMDIClient::ReopenConsoleQuietly() {
  if (console_frame) return console_frame;
  QMdiSubWindow* active = activeSubWindow();
  QWidget* focus = QApplication::focusWidget();
  vekMDIChild* frame = FileConsole();
  if (active) setActiveSubWindow(active);
  if (focus) focus->setFocus();
  return frame;
}

void vekMDIClient::CmFileConsole() {
  DebugMsg("CmFileConsole()");
  FileConsole();
}

void vekMDIClient::CmSelectConsole() {
  DebugMsg("CmSelectConsole()");
  if (console_frame)
    setActiveSubWindow(console_frame);
  else
    FileConsole();
}

void vekMDIClient::CmConsoleLog() {
  if (!console_store) {
    ErrorMsg("Can't open a log file without first opening a console window.");
    return;
  }
  console_store->ToggleLog("tavox.log");
}
