// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <functional>

class QAction;
class QLabel;
class QPrinter;
class vekPrintout;

// The print preview: one or two pages of a printout on the printer's paper, with a tool bar
// to page through them (24500 previous, 24501 next, 24502 one page, 24503 two pages, the page
// text 24504, 24337 print, 24505 close).
class TApxPreviewWin : public QDialog {
  Q_OBJECT
 public:
  // `print` is the main window's Print command, run by the tool bar's print button.
  TApxPreviewWin(QPrinter& printer, vekPrintout& printout, std::function<void()> print, QWidget* parent = nullptr);

  int FirstPage() const { return first_page_; }
  int SecondPage() const { return second_page_; }  // 0 while one page is shown
  QString PageText() const;
  QAction* Action(int id) const;

  void CmPrevious();
  void CmNext();
  void CmOnePage();
  void CmTwoPages();

 private:
  void SpeedBarState();
  int LastPage() const;
  QPrinter& printer_;
  vekPrintout& printout_;
  std::function<void()> print_;
  class PreviewArea* area_;
  QLabel* page_text_;
  int first_page_ = 1;
  int second_page_ = 0;
};

// File|Print Preview: the preview takes the main window's place until it is closed, then the
// main window comes back where the preview was.
void RunPrintPreview(QWidget* main_window, QPrinter& printer, vekPrintout& printout, std::function<void()> print);
