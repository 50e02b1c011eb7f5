// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/console_pages.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/console_store.h"
#include "base/display_text.h"
#include "base/messages.h"
#include "ui/print_fonts.h"

namespace {
constexpr double kTopMargin = 40;
constexpr double kLeftMargin = 60;
QFont TextFont() { return PrintFont("Courier", 12, false); }
QFont HeadFont() { return PrintFont("Courier", 12, true); }
}  // namespace

std::vector<ConsoleLine> ConsoleLinesCopy(const ConsoleStore& store) {
  std::vector<ConsoleLine> lines;
  for (int i = 0; i < store.ShownLines(); ++i) lines.push_back({store.Line(i), store.LineColour(i)});
  return lines;
}

ConsolePages::ConsolePages(std::vector<ConsoleLine> lines) : lines_(std::move(lines)) {}

int ConsolePages::LinesPerPage(double page_height) {
  const int lines = static_cast<int>((page_height - kTopMargin) / PrintLineHeight(TextFont())) - 2 - 3;
  DebugMsg("linesPerPage: %d", lines);
  return std::max(1, lines);
}

int ConsolePages::Pages(const QSizeF& page) {
  const int per_page = LinesPerPage(page.height());
  return std::max(1, static_cast<int>((lines_.size() + per_page - 1) / per_page));
}

void ConsolePages::PaintPage(QPainter& painter, const QRectF& page, int page_no) {
  const double line = PrintLineHeight(TextFont());
  const int per_page = LinesPerPage(page.height());
  painter.setPen(Qt::black);
  painter.setFont(HeadFont());
  const QRectF head(page.left() + kLeftMargin, page.top() + kTopMargin, page.width() - 2 * kLeftMargin, line);
  painter.drawText(head, Qt::AlignLeft | Qt::AlignTop, "Console");
  painter.drawText(head, Qt::AlignRight | Qt::AlignTop, QString("Page %1").arg(page_no));
  painter.setFont(TextFont());
  const size_t first = static_cast<size_t>(std::max(0, page_no - 1)) * per_page;
  double y = page.top() + kTopMargin + 2 * line;
  for (size_t i = first; i < lines_.size() && i < first + per_page; ++i, y += line) {
    const TColor c = lines_[i].colour;
    painter.setPen(QColor(c.r, c.g, c.b));
    painter.drawText(QRectF(page.left() + kLeftMargin, y, page.width() - kLeftMargin, line),
                     Qt::AlignLeft | Qt::AlignTop, DisplayText(lines_[i].text));
  }
}
