// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/record_pages.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "base/display_text.h"
#include "base/messages.h"
#include "instrument/rec_format.h"
#include "ui/print_fonts.h"

namespace {
QFont BodyFont() { return PrintFont("Courier", 12, false); }
QFont HeadFont() { return PrintFont("Courier", 12, true); }

// A missing record set counts as an empty one.
unsigned Count(const std::shared_ptr<const RecordSet>& recs) { return recs ? recs->count : 0; }

// Rounds up: 100 records at 48 a page give 147 / 48 = 3 pages. No records still give 1, the page
// that says so. per_page must be at least 1.
int PagesFor(unsigned records, int per_page) {
  return std::max(1, static_cast<int>((records + per_page - 1) / static_cast<unsigned>(per_page)));
}

constexpr std::string_view kSeparator = "  ";

std::string TitleLine(const RecordSet& recs, bool layout_capable) {
  std::string line = FormatRec(recs, 0, 0, true, kSeparator, "", layout_capable);
  // A closing NUL would otherwise be measured and drawn as a character.
  if (!line.empty() && line.back() == '\0') line.pop_back();
  // The record lines write the date wider than its title: on paper the titles are moved over
  // to stand above their columns (the files keep the title line as it is).
  const std::string date_title = "Time " + std::string(kSeparator) + " Date";
  if (recs.count > 0 && line.starts_with(date_title)) {
    // The title's time and date part is 12 characters. With a 5-character time and an 8-character
    // date the row takes 5 + 2 + 1 + 8 = 16, so 4 spaces go in after "Date" and the later titles
    // move right.
    const size_t row_width = recs.TimeAt(0).size() + kSeparator.size() + 1 + recs.DateAt(0).size();
    if (row_width > date_title.size()) line.insert(date_title.size(), row_width - date_title.size(), ' ');
  }
  return line;
}
}  // namespace

RecordPages::RecordPages(RecordPrintData data) : data_(std::move(data)) {}

bool RecordPages::Landscape(const QSizeF& portrait_page) {
  DebugMsg("vekInstDialog::Paint()");
  DebugMsg("Inst->lrec.count: %d", static_cast<int>(Count(data_.lrec)));
  DebugMsg("Inst->srec.count: %d", static_cast<int>(Count(data_.srec)));
  // Long records decide the orientation for both stores; short ones are measured only when there
  // are no long ones.
  const RecordSet* measured = Count(data_.lrec) ? data_.lrec.get() : Count(data_.srec) ? data_.srec.get() : nullptr;
  if (!measured) {
    portrait_ = true;
    DebugMsg("portrait defaulted to true");
    return false;
  }
  const double width = QFontMetricsF(BodyFont()).horizontalAdvance(DisplayText(TitleLine(*measured, data_.layout_capable)));
  // Upright needs more than 80 units to spare: on a page 794 wide a line of 700 stays upright, one
  // of 720 turns the paper.
  portrait_ = width < portrait_page.width() - 80;
  DebugMsg("testSize.cx: %d  pageSize.cx: %d  leftMargin: %d", static_cast<int>(width),
           static_cast<int>(portrait_page.width()), static_cast<int>(LeftMargin()));
  DebugMsg("portrait set to: %d", portrait_ ? 1 : 0);
  return !portrait_;
}

// Splits both stores for the page size and keeps the results for PaintPage. A page of 54 lines
// holds 48 records. Each store takes at least one page, so the sum is 2 or more.
int RecordPages::Pages(const QSizeF& page) {
  const int lines = static_cast<int>((page.height() - TopMargin()) / PrintLineHeight(BodyFont()));
  // Three lines stay free at the top and three at the bottom.
  per_page_ = std::max(1, lines - 6);
  long_pages_ = PagesFor(Count(data_.lrec), per_page_);
  short_pages_ = PagesFor(Count(data_.srec), per_page_);
  return long_pages_ + short_pages_;
}

void RecordPages::PaintPage(QPainter& painter, const QRectF& page, int page_no) {
  // Works the split out again for this page size, so painting does not depend on an earlier count.
  Pages(page.size());
  const bool long_records = page_no <= long_pages_;
  const std::shared_ptr<const RecordSet>& recs = long_records ? data_.lrec : data_.srec;
  // Long pages come first. With 3 of them, page 5 is index 5 - 3 - 1 = 1, the second page of short
  // records.
  const int index = long_records ? page_no - 1 : page_no - long_pages_ - 1;
  const char* store = long_records ? "LREC" : "SREC";
  const double line = PrintLineHeight(BodyFont());
  const double left = page.left() + LeftMargin();
  const double width = page.width() - 2 * LeftMargin();
  // Line n of the page grid: the heading is on 0, the column titles on 2 and the records from 3
  // on.
  auto line_rect = [&](int n) { return QRectF(left, page.top() + TopMargin() + n * line, width, line); };

  painter.setPen(Qt::black);
  painter.setFont(HeadFont());
  // Both arguments go into one arg() call, so a "%2" inside the instrument name is not replaced.
  const QString head = QString("Instrument %1, %2 data").arg(DisplayText(data_.inst_name), store);
  painter.drawText(line_rect(0), Qt::AlignLeft | Qt::AlignTop, head);
  painter.drawText(line_rect(0), Qt::AlignRight | Qt::AlignTop, QString("Page %1").arg(page_no));
  painter.setFont(BodyFont());
  if (!recs || recs->count == 0) {
    painter.drawText(line_rect(3), Qt::AlignLeft | Qt::AlignTop, QString("No %1 data loaded.").arg(store));
    return;
  }
  painter.drawText(line_rect(2), Qt::AlignLeft | Qt::AlignTop, DisplayText(TitleLine(*recs, data_.layout_capable)));
  // The first record of the page: index 1 at 48 a page starts at record 48, counted from 0.
  const unsigned first = static_cast<unsigned>(std::max(0, index)) * static_cast<unsigned>(per_page_);
  const std::string rows = FormatRec(*recs, first, static_cast<unsigned>(per_page_), false, kSeparator, "\n",
                                     data_.layout_capable);
  int n = 3;
  size_t start = 0;
  while (start < rows.size()) {
    size_t end = rows.find('\n', start);
    // A last row without a line break runs to the end of the text; a closing line break adds no
    // empty row.
    if (end == std::string::npos) end = rows.size();
    painter.drawText(line_rect(n++), Qt::AlignLeft | Qt::AlignTop, DisplayText(rows.substr(start, end - start)));
    start = end + 1;
  }
}
