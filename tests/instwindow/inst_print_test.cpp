// SPDX-License-Identifier: GPL-3.0-or-later
// What a full-size instrument window prints, on the simulator: its graph under its title, with
// the window in its print state and back, and its record pages from its copies of the stores.
#include <gtest/gtest.h>

#include <QPageSize>
#include <QPrinter>

#include "instrument/record_set.h"
#include "instwindow/inst_print.h"
#include "pdf_text.h"
#include "ui/printout.h"
#include "ui/record_pages.h"
#include "windows_fixture.h"

namespace {

class InstPrint : public Windows {
 protected:
  vekInstDialog* Open() { return OpenFullWindow(); }
  std::unique_ptr<QPrinter> Pdf(const std::string& name) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(dir.File(name)));
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
  }
  TempWorkDir dir;
};

// Long records a minute apart, columns NO and NOx.
std::shared_ptr<RecordSet> Store(unsigned n) {
  auto recs = std::make_shared<RecordSet>("LRec", 1790);
  recs->max_data = 2;
  recs->titles = {"NO", "NOx"};
  recs->types = {'f', 'f'};
  EXPECT_EQ(InitRecordSet(*recs), 0);
  for (unsigned i = 0; i < n; i++) {
    recs->minutes[i] = 40'000'000 + i;
    std::snprintf(recs->times[i].data(), kTimeTextSize, "%02u:%02u", (i / 60) % 24, i % 60);
    std::snprintf(recs->dates[i].data(), kDateTextSize, "12-16-26");
    recs->SetFloat(0, i, static_cast<float>(i) + 0.25f);
    recs->SetFloat(1, i, static_cast<float>(2 * i));
  }
  recs->count = n;
  return recs;
}

TEST_F(InstPrint, TheGraphPrintsUnderItsTitleAndTheWindowLooksAsBeforeAfterwards) {
  vekInstDialog* w = Open();
  ASSERT_NE(w, nullptr) << console.Text();
  w->ShowRecords(Store(120), kAfterLoad);
  // The long title holds the fonts' subscript bytes; the printed title has characters instead.
  const std::string long_title = w->LongTitle();
  ASSERT_NE(long_title.find_first_of("\002\003\004\005"), std::string::npos) << long_title;
  w->SwapDisplays();  // the terminal shown: the print state shows the graph
  ASSERT_FALSE(w->graph_displayed);
  auto printout = InstGraphPrintout(*w);
  ASSERT_NE(printout, nullptr);
  auto printer = Pdf("graph.pdf");
  ASSERT_EQ(0, PrintPrintout(*printer, *printout, nullptr, false));
  const QString text = PdfText(QString::fromStdString(dir.File("graph.pdf"))).simplified();
  const QString title = QString::fromStdString(GraphPrintTitle(long_title)).simplified();
  EXPECT_TRUE(title.startsWith("Quillon "));
  EXPECT_TRUE(text.contains(title)) << text.toStdString() << " / " << title.toStdString();
  EXPECT_FALSE(w->graph_displayed);
  EXPECT_FALSE(w->Enlarged());
  EXPECT_TRUE(w->updatesEnabled());
}

TEST_F(InstPrint, TheRecordPagesComeFromTheWindowsCopies) {
  vekInstDialog* w = Open();
  ASSERT_NE(w, nullptr) << console.Text();
  ASSERT_FALSE(w->InstName().empty());
  w->ShowRecords(Store(120), kAfterLoad);
  auto pages = InstRecordPages(*w);
  RecordPages* layout = static_cast<RecordPages*>(pages.get());
  TApxPrintout printout("records", std::move(pages));
  // A new store after the printout was made changes nothing in it.
  w->ShowRecords(Store(3), kAfterLoad);
  auto printer = Pdf("records.pdf");
  ASSERT_EQ(0, PrintPrintout(*printer, printout, nullptr, false));
  const QString pdf = QString::fromStdString(dir.File("records.pdf"));
  const int long_pages = (120 + layout->RecordsPerPage() - 1) / layout->RecordsPerPage();
  ASSERT_EQ(long_pages + 1, PdfPages(pdf));
  const QString head = QString("Instrument %1, LREC data").arg(QString::fromStdString(w->InstName()));
  EXPECT_TRUE(PdfText(pdf, 1).contains(head)) << PdfText(pdf, 1).left(300).toStdString();
  EXPECT_TRUE(PdfText(pdf, long_pages).contains("119.25"));
  EXPECT_TRUE(PdfText(pdf, long_pages + 1).contains("No SREC data loaded."));
}
}  // namespace
