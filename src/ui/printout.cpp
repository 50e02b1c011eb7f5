// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/printout.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <algorithm>

#include "base/display_text.h"
#include "base/messages.h"
#include "base/user_questions.h"
#include "ui/graph.h"
#include "ui/print_fonts.h"

// Turns a printout into painted pages, on a printer or inside a preview rectangle, with both paths
// calling the same PrintPage. Sizes are converted from device dots to screen pixels, and the
// painter is scaled back by the same factor when printing. SetPrintParams comes first, because a
// printout may turn the paper and count its pages there; GetDialogInfo then reports that count and
// HasPage tests against it. One kind of printout hands its pages to a page object, the other fits
// a single graph to the page.
double PrintScale(const QPaintDevice& device) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double screen_dpi = screen && screen->logicalDotsPerInchX() > 0 ? screen->logicalDotsPerInchX() : 96.0;
  // With a 600 dpi printer and a 96 dpi screen the scale is 6.25. The floor of 1 keeps it above
  // zero, as PrintPageRect divides by it.
  return std::max(device.logicalDpiX(), 1) / screen_dpi;
}

QRectF PrintPageRect(const QPaintDevice& device) {
  const double scale = PrintScale(device);
  return QRectF(0, 0, device.width() / scale, device.height() / scale);
}

bool vekPrintout::HasPage(int page) const {
  DebugMsg("TApxPrintout::HasPage(%d)", page);
  int min_page = 1, max_page = 1;
  GetDialogInfo(min_page, max_page);
  return page >= min_page && page <= max_page;
}

// --- The window printout.

TApxPrintout::TApxPrintout(std::string title, std::unique_ptr<vekPrintPages> pages)
    : vekPrintout(title.substr(0, 259)), pages_(std::move(pages)) {}

void TApxPrintout::SetPrintParams(QPrinter& printer) {
  DebugMsg("TApxPrintout::BeginPrinting()");
  // Whether the pages want the paper turned is measured against the page upright, whatever
  // the printer was last set to.
  const QRectF page = PrintPageRect(printer);
  // The shorter side is taken as the width, so a printer left in landscape gives the same answer
  // as one in portrait.
  const QSizeF upright(std::min(page.width(), page.height()), std::max(page.width(), page.height()));
  const auto orientation = pages_->Landscape(upright) ? QPageLayout::Landscape : QPageLayout::Portrait;
  if (printer.pageLayout().orientation() != orientation) printer.setPageOrientation(orientation);
  // The rectangle is read again because turning the paper swaps its sides; the count must fit the
  // page that will be painted.
  max_page_ = std::max(1, pages_->Pages(PrintPageRect(printer).size()));
  DebugMsg("MinPage: %d, MaxPage: %d", 1, max_page_);
}

// Reports the count of the last SetPrintParams, and 1 before the first.
void TApxPrintout::GetDialogInfo(int& min_page, int& max_page) const {
  min_page = 1;
  max_page = max_page_;
}

void TApxPrintout::PrintPage(QPainter& painter, const QRectF& page, int page_no) {
  DebugMsg("TApxPrintout::PrintPage(page: %d)", page_no);
  // Pen, font and transform changes made by the page are undone, so they do not reach the next
  // page.
  painter.save();
  pages_->PaintPage(painter, page, page_no);
  painter.restore();
  DebugMsg("TApxPrintout::EndPage()");
}

// --- The graph printout.

TWindowPrintout::TWindowPrintout(std::string title, vekGraph* graph, std::function<int()> prepare,
                                 std::function<void(int)> undo)
    : vekPrintout(std::move(title)), graph_(graph), prepare_(std::move(prepare)), undo_(std::move(undo)) {}

// Nothing to prepare: the graph is fitted to the page when it is painted.
void TWindowPrintout::SetPrintParams(QPrinter& printer) { (void)printer; }

void TWindowPrintout::GetDialogInfo(int& min_page, int& max_page) const {
  min_page = 1;
  max_page = 1;
}

void TWindowPrintout::PrintPage(QPainter& painter, const QRectF& page, int page_no) {
  (void)page_no;
  if (!graph_) {
    Ask().MessageBox("Did not have child window", "Internal error", MB_OK, MB_ICONERROR);
    return;
  }
  const int changes = prepare_ ? prepare_() : 0;
  // Read after prepare_, so a size it changes is the one printed; the floor of 1 prevents a
  // division by zero below.
  const QSizeF size(std::max(1, graph_->client.width), std::max(1, graph_->client.height));
  // As large as the page allows, the graph's own proportions kept.
  const double scale = scaling_ ? std::min(page.width() / size.width(), page.height() / size.height()) : 1.0;
  // Centred across and set at the top. A 400 x 800 graph on an 800 x 1100 page scales by min(2,
  // 1.375) = 1.375, giving 550 x 1100 with 125 free on each side.
  const QRectF area(page.left() + (page.width() - size.width() * scale) / 2, page.top(), size.width() * scale,
                    size.height() * scale);
  painter.save();
  painter.translate(area.topLeft());
  painter.scale(scale, scale);
  // Set after the scaling, so the clip is in the graph's own pixels.
  painter.setClipRect(QRectF(QPointF(0, 0), size));
  graph_->Paint(painter);
  painter.restore();

  painter.save();
  painter.setFont(PrintFont("Arial", 12, true));
  painter.setPen(Qt::black);
  // Drawn after the graph and outside its scaling, so the title lies over the graph's top edge at
  // its normal size.
  painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, DisplayText(Title()));
  painter.restore();
  if (undo_) undo_(changes);
}

// --- Printing and the preview's pages.

int PrintPrintout(QPrinter& printer, vekPrintout& printout, QWidget* parent, bool prompt) {
  // The dialog needs the page count for its limits, so the layout comes before it.
  printout.SetPrintParams(printer);
  int min_page = 1, max_page = 1;
  printout.GetDialogInfo(min_page, max_page);
  int from = min_page, to = max_page;
  if (prompt) {
    // Clears a page range left on the printer by an earlier job.
    printer.setPrintRange(QPrinter::AllPages);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(min_page, max_page);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted) return 1;
    // Another printer or paper may have been chosen: the pages are laid out for it.
    printout.SetPrintParams(printer);
    printout.GetDialogInfo(min_page, max_page);
    from = min_page;
    to = max_page;
    // A first page of 0 means no range was set. Otherwise it is cut to the pages there are: 2 to 9
    // of 5 pages prints 2 to 5.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
      from = std::max(min_page, printer.fromPage());
      to = std::min(max_page, printer.toPage() > 0 ? printer.toPage() : max_page);
    }
  }
  const std::string where =
      printer.outputFileName().isEmpty() ? printer.printerName().toStdString() : printer.outputFileName().toStdString();
  QPainter painter;
  if (!painter.begin(&printer))
    return ErrorMsg("Unable to print \"%s\": \"%s\" cannot be opened for printing.", printout.Title().c_str(),
                    where.c_str());
  const double scale = PrintScale(printer);
  bool first = true;
  for (int page = from; page <= to; ++page) {
    if (!printout.HasPage(page)) continue;
    // begin() has already opened the first sheet, so a new one is asked for only between pages;
    // otherwise the job would start with a blank one.
    if (!first && !printer.newPage()) {
      painter.end();
      return ErrorMsg("Unable to print \"%s\": \"%s\" refused page %d.", printout.Title().c_str(), where.c_str(), page);
    }
    first = false;
    painter.save();
    // Applied inside save and restore, so the scale does not multiply from page to page.
    painter.scale(scale, scale);
    printout.PrintPage(painter, PrintPageRect(printer), page);
    painter.restore();
  }
  if (!painter.end())
    return ErrorMsg("Unable to print \"%s\": \"%s\" could not be finished.", printout.Title().c_str(), where.c_str());
  return 0;
}

void PaintPreviewPage(QPainter& painter, const QRectF& target, vekPrintout& printout, const QRectF& page,
                      int page_no) {
  painter.save();
  painter.fillRect(target, Qt::white);
  painter.translate(target.topLeft());
  painter.scale(target.width() / page.width(), target.height() / page.height());
  // Cuts off what reaches past the paper, so it does not spill onto the preview's background.
  painter.setClipRect(QRectF(QPointF(0, 0), page.size()));
  printout.PrintPage(painter, QRectF(QPointF(0, 0), page.size()), page_no);
  painter.restore();
}
