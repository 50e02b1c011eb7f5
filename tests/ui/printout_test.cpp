// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPageSize>
#include <QPrinter>
#include <QFontMetricsF>

#include "base/console_store.h"
#include "graph_fixtures.h"
#include "pdf_text.h"
#include "test_support.h"
#include "ui/console_pages.h"
#include "ui/graph.h"
#include "ui/print_fonts.h"
#include "ui/print_preview.h"
#include "ui/printout.h"
#include "ui/record_pages.h"

namespace {
// A PDF printer on A4 (or a page of the given size in points) without margins.
std::unique_ptr<QPrinter> PdfPrinter(const std::string& path, QSizeF points = {}) {
  // Prints to PDF files in a temporary directory and reads them back as text, so that page breaks,
  // heads, columns and order are judged on the finished paper. The usual path is a PDF printer, a
  // page source such as ConsolePages or RecordPages handed over to a TApxPrintout, then
  // PrintPrintout, which returns 0 on success and -1 when the file cannot be written. Where a
  // page's capacity depends on the font, it is worked out at run time. The preview is driven
  // through its actions by id instead, and its page label is read.
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(path));
  if (points.isValid())
    printer->setPageSize(QPageSize(points, QPageSize::Point, "test", QPageSize::ExactMatch));
  else
    printer->setPageSize(QPageSize(QPageSize::A4));
  printer->setPageMargins(QMarginsF(0, 0, 0, 0));
  return printer;
}

// Long records with a NO and a NOx column at one-minute steps.
std::shared_ptr<RecordSet> Records(unsigned n, std::vector<std::string> titles = {"NO", "NOx"},
                                   const char* name = "LRec") {
  std::vector<uint32_t> minutes;
  for (unsigned i = 0; i < n; ++i) minutes.push_back(38'000'000 + i);
  auto r = std::make_shared<RecordSet>(MakeStore(minutes, titles, name));
  // Row i holds i + 0.5 in column 0, so a printed value tells which row it came from: 49.5 is row
  // 49.
  for (unsigned i = 0; i < n; ++i) r->SetFloat(0, i, static_cast<float>(i) + 0.5f);
  return r;
}

class Printing : public testing::Test {
 protected:
  TempWorkDir dir;
  ScriptedQuestions ask;
};

TEST_F(Printing, ConsolePagesCarryTheHeadPageNumbersAndEveryLineInOrder) {
  ConsoleStore store;
  // With the error that makes 141 lines, 13 more than the store keeps, hence 14 as the first one
  // printed.
  for (int i = 1; i <= 140; ++i) store.WriteLine("line number " + std::to_string(i));
  store.WriteColoured(Red, "error: the last line");
  const std::string pdf = dir.File("console.pdf");
  auto printer = PdfPrinter(pdf);
  TApxPrintout printout("Console", std::make_unique<ConsolePages>(ConsoleLinesCopy(store)));
  ASSERT_EQ(0, PrintPrintout(*printer, printout, nullptr, false));

  // The store keeps the last 128 lines: 14 … 140 and the error.
  const int per_page = ConsolePages::LinesPerPage(PrintPageRect(*printer).height());
  ASSERT_GT(per_page, 20);
  // Division rounded up: at 50 lines a page, (128 + 49) / 50 gives 3 pages, the last one part
  // full.
  const int pages = (128 + per_page - 1) / per_page;
  ASSERT_EQ(pages, PdfPages(QString::fromStdString(pdf)));
  QString all;
  for (int p = 1; p <= pages; ++p) {
    const QString text = PdfText(QString::fromStdString(pdf), p);
    EXPECT_TRUE(text.contains(QRegularExpression("^\\s*Console\\s+Page " + QString::number(p) + "\\s*\\n")))
        << text.left(200).toStdString();
    all += text;
  }
  EXPECT_FALSE(all.contains("line number 13\n"));
  int last = -1;
  for (int i = 14; i <= 140; ++i) {
    const int at = all.indexOf(QString("line number %1\n").arg(i));
    // Each line must lie further on than the one before; a missing line gives -1 and fails the
    // same check.
    ASSERT_GT(at, last) << "line " << i;
    last = at;
  }
  EXPECT_GT(all.indexOf("error: the last line"), last);
  // The first page holds exactly its share.
  const QString first = PdfText(QString::fromStdString(pdf), 1);
  EXPECT_TRUE(first.contains(QString("line number %1\n").arg(13 + per_page)));
  EXPECT_FALSE(first.contains(QString("line number %1\n").arg(14 + per_page)));
}

TEST_F(Printing, LongRecordsComeFirstThenShortOnesAtFiftyToAPage) {
  // A page 56.5 lines high below the top margin: 56 lines, less 6 kept free, are 50 records.
  const double line = PrintLineHeight(PrintFont("Courier", 12, false));
  // The half line keeps rounding of the page size from costing a whole line. With a line of 16
  // units the height is 40 + 904 = 944, and 944 * 72 / 96 = 708 points.
  const double height_px = 40 + 56.5 * line;
  const std::string pdf = dir.File("records.pdf");
  auto printer = PdfPrinter(pdf, QSizeF(595, height_px * 72 / 96));
  RecordPrintData data;
  data.inst_name = "Nox 8342";
  data.lrec = Records(120);
  data.srec = nullptr;
  auto pages = std::make_unique<RecordPages>(data);
  // Ownership passes to the printout on the next line, so this plain pointer is kept for reading
  // the counts and is good as long as printout lives.
  RecordPages* layout = pages.get();
  TApxPrintout printout("Nox 8342 ID=1", std::move(pages));
  ASSERT_EQ(0, PrintPrintout(*printer, printout, nullptr, false));
  ASSERT_EQ(50, layout->RecordsPerPage());
  // 120 records at 50 to a page fill two pages and leave 20 for a third. The missing short records
  // still take a page of their own, for the notice that none are loaded.
  EXPECT_EQ(3, layout->LongPages());
  EXPECT_EQ(1, layout->ShortPages());
  const QString path = QString::fromStdString(pdf);
  ASSERT_EQ(4, PdfPages(path));
  for (int p = 1; p <= 3; ++p) {
    const QString text = PdfText(path, p);
    EXPECT_TRUE(text.contains(QRegularExpression("Instrument Nox 8342, LREC data\\s+Page " + QString::number(p))))
        << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Time\\s+Date\\s+Flags\\s+NO\\s+NOx")));
    // Records p*50-50 … p*50-1 (the last page fewer); column 0 holds the row number + 0.5.
    EXPECT_TRUE(text.contains(QString(" %1.5 ").arg((p - 1) * 50)));
    // On page 3 this is min(150, 120) - 1 = 119, so 119.5 must be there and 120.5 not. The blank
    // before each number keeps 0.5 from being found inside 10.5.
    const int last_row = std::min(p * 50, 120) - 1;
    EXPECT_TRUE(text.contains(QString(" %1.5 ").arg(last_row)));
    EXPECT_FALSE(text.contains(QString(" %1.5 ").arg(last_row + 1)));
  }
  const QString short_page = PdfText(path, 4);
  EXPECT_TRUE(short_page.contains(QRegularExpression("Instrument Nox 8342, SREC data\\s+Page 4")));
  EXPECT_TRUE(short_page.contains("No SREC data loaded."));
  EXPECT_TRUE(layout->Portrait());
}

TEST_F(Printing, ALongConsoleLineIsWrappedSoEveryCharacterIsPrintedOnA4Portrait) {
  // The console's most: 128 lines of 127 characters, words of varied length and one
  // unbroken run that must be cut inside it.
  std::vector<ConsoleLine> lines;
  std::string expected;
  for (int i = 0; i < 128; ++i) {
    std::string text = "L" + std::to_string(1000 + i) + " ";
    for (int w = 0; text.size() < 127; ++w) text += std::string(1 + (i + w) % 9, char('a' + (i + w) % 26)) + ' ';
    // Positions 20 to 126 become one run; the text has at least 127 characters by now, so the
    // replacement stays in bounds.
    if (i % 10 == 0) text.replace(20, 107, std::string(107, 'x'));
    text.resize(127);
    lines.push_back({text, i % 2 ? Black : Red});
    // Blanks are left out here and taken from the body below, since wrapping and reading text back
    // from a PDF may both change them.
    for (char c : text)
      if (c != ' ') expected += c;
  }
  const std::string pdf = dir.File("console.pdf");
  auto printer = PdfPrinter(pdf);
  TApxPrintout printout("Console", std::make_unique<ConsolePages>(lines));
  ASSERT_EQ(0, PrintPrintout(*printer, printout, nullptr, false));
  const QString path = QString::fromStdString(pdf);
  QString body;
  for (int p = 1; p <= PdfPages(path); ++p) {
    QString text = PdfText(path, p);
    text.remove(QRegularExpression("Console\\s+Page \\d+"));
    body += text;
  }
  body.remove(QRegularExpression("\\s"));
  EXPECT_EQ(expected, body.toStdString());
}

TEST_F(Printing, ConsoleRowsBreakAfterASpaceWhereOneLiesInTheRowsSecondHalf) {
  struct Case {
    std::string text;
    int chars;
    std::vector<std::string> rows;
  } cases[] = {
      {"short", 20, {"short"}},
      {"", 20, {""}},
      {"aaaa bbbb cccc", 10, {"aaaa bbbb ", "cccc"}},
      {"aa bbbbbbbbbbbb", 10, {"aa bbbbbbb", "bbbbb"}},  // the space is too early: cut the word
      {std::string(25, 'x'), 10, {std::string(10, 'x'), std::string(10, 'x'), std::string(5, 'x')}},
  };
  // With 10 characters a row, "aaaa bbbb cccc" has a blank at index 9, so the row breaks after it
  // and keeps it. In the fourth case the blank is at index 2, in the first half, and the word is
  // cut at 10 instead. An empty text still makes one row.
  for (const Case& c : cases) EXPECT_EQ(c.rows, ConsolePages::WrapLine(c.text, c.chars)) << c.text;
}

TEST_F(Printing, RecordColumnTitlesStandOverTheirColumns) {
  const std::string pdf = dir.File("titles.pdf");
  auto printer = PdfPrinter(pdf);
  RecordPrintData data;
  data.inst_name = "Nox 8342";
  data.lrec = Records(3, {"NO", "NOx", "Temperature"});
  TApxPrintout printout("Nox 8342 ID=1", std::make_unique<RecordPages>(data));
  ASSERT_EQ(0, PrintPrintout(*printer, printout, nullptr, false));
  const QStringList text = PdfText(QString::fromStdString(pdf), 1).split('\n');
  const auto title = std::find_if(text.begin(), text.end(), [](const QString& l) { return l.contains("Flags"); });
  ASSERT_NE(title, text.end());
  const QString& row = *(title + 1);
  ASSERT_TRUE(row.contains("0.5")) << row.toStdString();
  // The date's column starts under "Date"'s column, values end under their titles' ends.
  EXPECT_EQ(title->indexOf("Time"), row.indexOf(QRegularExpression("\\d\\d:\\d\\d")));
  // End positions are compared: Flags is 5 characters and its value 8, so the value starts 3
  // characters further left.
  EXPECT_EQ(title->indexOf("Flags") + 5, row.indexOf("--------") + 8) << title->toStdString() << "\n" << row.toStdString();
  // The blank in "NO " keeps the search off NOx; row 0's value is 0.5, 3 characters long.
  EXPECT_EQ(title->indexOf("NO ") + 2, row.indexOf("0.5") + 3) << title->toStdString() << "\n" << row.toStdString();
}

TEST_F(Printing, AWideTitleLineTurnsThePaperAndNoRecordsKeepItUpright) {
  struct Case {
    unsigned columns;
    unsigned records;
    bool landscape;
  };
  // The same 40 titles turn the page with 10 records and leave it upright with none, so width
  // alone does not decide.
  for (const Case c : {Case{2, 10, false}, Case{40, 10, true}, Case{40, 0, false}}) {
    std::vector<std::string> titles;
    for (unsigned i = 0; i < c.columns; ++i) titles.push_back("Column" + std::to_string(i));
    const std::string pdf = dir.File("wide" + std::to_string(c.columns) + "_" + std::to_string(c.records) + ".pdf");
    auto printer = PdfPrinter(pdf);
    RecordPrintData data;
    data.inst_name = "Nox 8342";
    data.srec = Records(c.records, titles, "SRec");
    TApxPrintout printout("wide", std::make_unique<RecordPages>(data));
    ASSERT_EQ(0, PrintPrintout(*printer, printout, nullptr, false));
    const QSizeF size = PdfPageSize(QString::fromStdString(pdf));
    ASSERT_TRUE(size.isValid());
    EXPECT_EQ(c.landscape, size.width() > size.height()) << c.columns << " columns, " << c.records << " records";
    const QString text = PdfText(QString::fromStdString(pdf), 1);
    EXPECT_TRUE(text.contains("No LREC data loaded.")) << text.left(200).toStdString();
  }
}

TEST_F(Printing, TheGraphPageShowsTheTitleAboveTheGraphInItsPrintState) {
  vekGraph graph;
  graph.resize(400, 200);
  graph.show();
  graph.InitGraph(QFont("VEKSans", 10));
  RecordSet recs = *Records(30);
  graph.SetValues(0, recs, 0, 'f', recs.minutes[0]);
  graph.SetTraceCount(1, false);
  graph.SetHorizScale(30);
  std::vector<std::string> calls;
  TWindowPrintout printout("Quillon Nox 8342", &graph,
                           [&] {
                             calls.push_back("prepare");
                             return 3;
                           },
                           [&](int bits) { calls.push_back("undo " + std::to_string(bits)); });
  const std::string pdf = dir.File("graph.pdf");
  auto printer = PdfPrinter(pdf);
  ASSERT_EQ(0, PrintPrintout(*printer, printout, nullptr, false));
  // The 3 that the first callback returns has to reach the second one, and each runs once, the
  // undo last.
  EXPECT_EQ(std::vector<std::string>({"prepare", "undo 3"}), calls);
  EXPECT_EQ(1, PdfPages(QString::fromStdString(pdf)));
  EXPECT_TRUE(PdfText(QString::fromStdString(pdf)).contains("Quillon Nox 8342"));
}

TEST_F(Printing, AFileThatCannotBeWrittenIsReportedByName) {
  ConsoleCapture console;
  // The directories are not made, so the file cannot be opened, and the -1 must come with a
  // console line naming the path.
  auto printer = PdfPrinter(dir.File("no/such/dir/out.pdf"));
  TApxPrintout printout("Console", std::make_unique<ConsolePages>(std::vector<ConsoleLine>{{"x", Black}}));
  EXPECT_EQ(-1, PrintPrintout(*printer, printout, nullptr, false));
  EXPECT_TRUE(console.Has("no/such/dir/out.pdf")) << console.Text();
}

TEST_F(Printing, ThePreviewPagesThroughOneOrTwoPagesAtATime) {
  auto printer = PdfPrinter(dir.File("unused.pdf"));
  ConsoleStore store;
  std::vector<ConsoleLine> lines;
  const int per_page = ConsolePages::LinesPerPage(PrintPageRect(*printer).height());
  // Exactly three full pages, which the labels below count on.
  for (int i = 0; i < 3 * per_page; ++i) lines.push_back({"l" + std::to_string(i), Black});
  TApxPrintout printout("Print Preview", std::make_unique<ConsolePages>(lines));
  int prints = 0;
  TApxPreviewWin preview(*printer, printout, [&] { ++prints; });
  preview.resize(800, 600);
  preview.show();
  auto* text = preview.findChild<QLabel*>("24504");
  ASSERT_NE(nullptr, text);
  auto step = [&](int id) {
    preview.Action(id)->trigger();
    return text->text().toStdString();
  };
  EXPECT_EQ("Page 1", text->text().toStdString());
  EXPECT_FALSE(preview.Action(24500)->isEnabled());
  EXPECT_EQ("Page 2", step(24501));
  EXPECT_EQ("Page 3", step(24501));
  EXPECT_FALSE(preview.Action(24501)->isEnabled());
  // Two pages from the last: the last two.
  EXPECT_EQ("Page 2 - 3", step(24503));
  // With two pages shown, a step still moves by one page: 2 - 3 goes to 1 - 2, where going back is
  // switched off.
  EXPECT_EQ("Page 1 - 2", step(24500));
  EXPECT_FALSE(preview.Action(24500)->isEnabled());
  EXPECT_TRUE(preview.Action(24501)->isEnabled());
  EXPECT_EQ("Page 2 - 3", step(24501));
  // Returning to one page keeps the first of the two shown.
  EXPECT_EQ("Page 2", step(24502));
  step(24337);
  EXPECT_EQ(1, prints);
  // The pages are drawn (the page text is the console's).
  QImage shot = preview.grab().toImage();
  EXPECT_FALSE(shot.isNull());
  preview.Action(24505)->trigger();
  EXPECT_FALSE(preview.isVisible());
}
}  // namespace
