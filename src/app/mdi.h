// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <string>

#include "session/polling.h"

class vekConsole;
class vekInstDialog;

// An MDI child frame: hosts either an instrument window or the console.
class vekMDIChild : public QMdiSubWindow {
  Q_OBJECT
 public:
  vekMDIChild(QWidget* client_window, const QString& title);
  vekInstDialog* InstWindow() const;
  vekConsole* Console() const;
  bool IsInstrument() const { return InstWindow() != nullptr; }
  // The size it opens at and the least it stays usable at, frame included.
  QSize WantedSize() const;
  QSize UsableSize() const;
  void CloseWindow(int ret_val);
  void CmCancel();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
};

// The MDI client: holds the instrument windows and the console, runs the one-second timer.
class vekMDIClient : public QMdiArea {
  Q_OBJECT
 public:
  explicit vekMDIClient(QWidget* parent = nullptr);
  ~vekMDIClient() override;

  // The close question of the main window: may the program end (hanging up a modem)?
  bool CanClose();
  void CloseInstruments();
  void IconifyInstruments();
  // Minimised windows side by side along the bottom.
  void ArrangeIcons();
  // Window | Cascade and Tile: every shown window whole inside the client and no smaller than
  // it stays usable at.
  void Cascade();
  void Tile();
  std::vector<vekMDIChild*> Children() const;
  bool AnyInstrument() const;
  vekMDIChild* ActiveChild() const;

  // An instrument window of `size` (5: the preference) in a new frame, for an instrument that
  // a run found; titled `title` until its own titles are applied.
  vekMDIChild* OpenInstrumentWindow(bool minimised, const std::string& title, int size, FoundInstrument found);
  std::vector<vekInstDialog*> InstrumentWindows() const;

  // The console.
  vekMDIChild* FileConsole();
  // A console opened for a message: beside the active window, which keeps the focus.
  vekMDIChild* ReopenConsoleQuietly();
  void CmFileConsole();
  void CmSelectConsole();
  void CmConsoleLog();

 signals:
  void Tick();

 private:
  void EvTimer();
  // The windows Cascade and Tile arrange: shown, not minimised.
  std::vector<vekMDIChild*> Arranged() const;
  void Apply(const std::vector<vekMDIChild*>& windows, const std::vector<QRect>& rects);
  int CascadeStep() const;
  QTimer timer_;
};

// The console's frame while a console is open.
extern vekMDIChild* console_frame;
