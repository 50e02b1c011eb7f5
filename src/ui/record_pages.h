// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <string>

#include "instrument/record_set.h"
#include "ui/printout.h"

// What an instrument window prints: copies of its long and short records and who they are from.
struct RecordPrintData {
  std::string inst_name;
  bool layout_capable = false;  // the instrument's; its flag value is column 0
  std::shared_ptr<const RecordSet> lrec;  // nullptr: none loaded
  std::shared_ptr<const RecordSet> srec;
};

// The record pages of an instrument window: first the long records, then the short ones, each
// page with the head "Instrument <name>, LREC data" (or SREC) and "Page n", the title line and
// as many records as fit, or "No LREC data loaded." when the store is empty. A title line too
// wide for the page upright turns the paper.
class RecordPages : public vekPrintPages {
 public:
  explicit RecordPages(RecordPrintData data);
  bool Landscape(const QSizeF& portrait_page) override;
  int Pages(const QSizeF& page) override;
  void PaintPage(QPainter& painter, const QRectF& page, int page_no) override;

  // The layout of the last Pages call.
  bool Portrait() const { return portrait_; }
  int RecordsPerPage() const { return per_page_; }
  int LongPages() const { return long_pages_; }
  int ShortPages() const { return short_pages_; }

 private:
  double TopMargin() const { return portrait_ ? 40 : 60; }
  double LeftMargin() const { return portrait_ ? 60 : 40; }
  RecordPrintData data_;
  bool portrait_ = true;
  int per_page_ = 1;
  int long_pages_ = 1;
  int short_pages_ = 1;
};
