// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <string>

class QPainter;
class QPaintDevice;
class QPrinter;
class QWidget;
class vekGraph;

// Printed pages are drawn in screen pixels: the painter is scaled by the printer's resolution
// against the screen's, so a window's fonts and sizes come out on paper as they look on screen.
// Device dots per screen pixel.
double PrintScale(const QPaintDevice& device);
// The printable area of the device's page in those units, at (0, 0).
QRectF PrintPageRect(const QPaintDevice& device);

// What a print job or the preview shows: pages 1 … n, each painted on its own.
class vekPrintout {
 public:
  explicit vekPrintout(std::string title) : title_(std::move(title)) {}
  virtual ~vekPrintout() = default;
  const std::string& Title() const { return title_; }

  // Lays the pages out for the printer's paper before the dialog and the pages; a printout
  // may turn the paper here.
  virtual void SetPrintParams(QPrinter& printer) = 0;
  // The first and last page there are.
  virtual void GetDialogInfo(int& min_page, int& max_page) const = 0;
  bool HasPage(int page) const;
  // Paints one page; `page` is the printable area in screen pixels at (0, 0).
  virtual void PrintPage(QPainter& painter, const QRectF& page, int page_no) = 0;

 private:
  std::string title_;
};

// What a window prints, laid out by the window's own rules for a page of a size.
class vekPrintPages {
 public:
  virtual ~vekPrintPages() = default;
  // Whether the pages want the paper turned, given the page in portrait.
  virtual bool Landscape(const QSizeF& portrait_page) {
    (void)portrait_page;
    return false;
  }
  // The number of pages for a page of this size (at least 1).
  virtual int Pages(const QSizeF& page) = 0;
  virtual void PaintPage(QPainter& painter, const QRectF& page, int page_no) = 0;
};

// The printout of a window (the console or an instrument window): its pages as it lays them out.
class TApxPrintout : public vekPrintout {
 public:
  TApxPrintout(std::string title, std::unique_ptr<vekPrintPages> pages);
  void SetPrintParams(QPrinter& printer) override;
  void GetDialogInfo(int& min_page, int& max_page) const override;
  void PrintPage(QPainter& painter, const QRectF& page, int page_no) override;

 private:
  std::unique_ptr<vekPrintPages> pages_;
  int max_page_ = 1;
};

// The printout of an instrument's graph: one page with the graph as large as the page allows
// and the title centred above it. `prepare` puts the window into its print state and says
// what it changed; `undo` takes that back.
class TWindowPrintout : public vekPrintout {
 public:
  TWindowPrintout(std::string title, vekGraph* graph, std::function<int()> prepare = {},
                  std::function<void(int)> undo = {});
  void SetPrintParams(QPrinter& printer) override;
  void GetDialogInfo(int& min_page, int& max_page) const override;
  void PrintPage(QPainter& painter, const QRectF& page, int page_no) override;

 private:
  vekGraph* graph_;
  std::function<int()> prepare_;
  std::function<void(int)> undo_;
  bool scaling_ = true;
};

// Prints the printout. With `prompt` the print dialog comes first (page range, printer),
// parented to `parent`; without it every page is printed (to a PDF file when the printer is
// set so). → 0 printed, 1 cancelled, -1 failed (reported).
int PrintPrintout(QPrinter& printer, vekPrintout& printout, QWidget* parent, bool prompt);

// Paints one page of a printout as the printer would, scaled into `target` of any paint
// device (the preview, tests).
void PaintPreviewPage(QPainter& painter, const QRectF& target, vekPrintout& printout, const QRectF& page,
                      int page_no);
