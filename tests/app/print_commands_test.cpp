// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "app/commands.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "app/print_commands.h"
#include "base/work_dir.h"
#include "base/messages.h"
#include "instrument/inst.h"
#include "instwindow/inst_dialog.h"
#include "instwindow/inst_print.h"
#include "pdf_text.h"
#include "ui/print_preview.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
// Runs the print commands through a real main frame, as the menu does. Files go to a temporary
// folder, and the file dialog is answered from `ask`, so a test queues its answers before it
// executes a command.
class PrintCommands : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    frame = std::make_unique<vekMainFrame>(true);
    ConnectPrintCommands(frame.get());
    frame->show();
  }
  void TearDown() override { frame.reset(); }
  bool Enabled(int id) {
    // The menus are prepared first so that the action's state fits the window that is active now,
    // not an earlier one.
    frame->PrepareMenus();
    return frame->Action(id)->isEnabled();
  }
  // Opens an instrument window with no records loaded and makes it the active one, which the print
  // commands act on. `caption` goes only to the MDI child; the printed headings carry inst_name,
  // so "Nox/8342 ID=1" still prints as "Nox 8342".
  vekInstDialog* OpenInstrument(const char* caption) {
    FoundInstrument found;
    found.inst = std::make_shared<vekInst>(vekInst::Setup{});
    found.inst->address = 0x81;
    found.inst->inst_name = "Nox 8342";
    auto* inst = new vekInstDialog(vekFull, std::move(found));
    auto* child = new vekMDIChild(inst, caption);
    frame->Client()->addSubWindow(child);
    child->show();
    frame->Client()->setActiveSubWindow(child);
    return inst;
  }
  // File|Print to PDF as the user runs it, answering the file dialog with `name`.
  QString PrintToPdf(const std::string& name) {
    // The answer has to be queued before Execute, because the command asks for the file while it
    // runs.
    ask.file_answers.push_back(dir.File(name));
    EXPECT_TRUE(frame->Execute(CM_PRINTTOPDF));
    return QString::fromStdString(dir.File(name));
  }
  TempWorkDir dir;
  ScriptedQuestions ask;
  std::unique_ptr<vekMainFrame> frame;
};

TEST_F(PrintCommands, PrintToPdfOfTheConsoleGivesItsNumberedPages) {
  frame->Client()->FileConsole();
  // The console keeps 128 lines, so 120 messages fit and message 10 is still there to be printed.
  for (int i = 0; i < 120; ++i) InfoMsg("message %d", i);
  const QString pdf = PrintToPdf("console.pdf");
  const int pages = PdfPages(pdf);
  ASSERT_GE(pages, 2);
  for (int p = 1; p <= pages; ++p)
    EXPECT_TRUE(PdfText(pdf, p).contains(QRegularExpression("Console\\s+Page " + QString::number(p))));
  const QString all = PdfText(pdf);
  // The newline in the searched text keeps "message 10" from matching "message 100". indexOf gives
  // -1 for a missing text, which would pass this comparison, so the next check is needed too.
  EXPECT_LT(all.indexOf("message 10\n"), all.indexOf("message 119\n"));
  EXPECT_GE(all.indexOf("message 10\n"), 0);
}

TEST_F(PrintCommands, PrintToPdfOfAnInstrumentWithoutRecordsSaysSoOnBothPages) {
  OpenInstrument("Nox/8342 ID=1");
  const QString pdf = PrintToPdf("inst.pdf");
  // One page for each kind of record, LREC before SREC, and the page number runs on from one to
  // the other.
  ASSERT_EQ(2, PdfPages(pdf));
  EXPECT_TRUE(PdfText(pdf, 1).contains(QRegularExpression("Instrument Nox 8342, LREC data\\s+Page 1")));
  EXPECT_TRUE(PdfText(pdf, 1).contains("No LREC data loaded."));
  EXPECT_TRUE(PdfText(pdf, 2).contains(QRegularExpression("Instrument Nox 8342, SREC data\\s+Page 2")));
  EXPECT_TRUE(PdfText(pdf, 2).contains("No SREC data loaded."));
}

TEST_F(PrintCommands, PrintCommandsNeedAWindowAndAPrinterPrintToPdfOnlyAWindow) {
  // The test runs with or without a printer on the machine, so the three printer commands are
  // compared with this value instead of a fixed one.
  const bool printer = PrinterUsable();
  EXPECT_FALSE(Enabled(CM_PRINTTOPDF));
  EXPECT_FALSE(Enabled(CM_FILEPRINT));
  EXPECT_FALSE(Enabled(CM_PRINTGRAPH));
  frame->Client()->FileConsole();
  EXPECT_TRUE(Enabled(CM_PRINTTOPDF));
  for (int id : {CM_FILEPRINT, CM_FILEPRINTPREVIEW, CM_FILEPRINTERSETUP}) EXPECT_EQ(printer, Enabled(id)) << id;
  EXPECT_FALSE(Enabled(CM_PRINTGRAPH));
  // The debug flag enables the printer commands without a printer. Print Graph stays disabled, as
  // the active window is still the console and not an instrument.
  prefs.debug_flag = 1;
  for (int id : {CM_FILEPRINT, CM_FILEPRINTPREVIEW, CM_FILEPRINTERSETUP}) EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_FALSE(Enabled(CM_PRINTGRAPH));
  OpenInstrument("Nox 8342 ID=1");
  EXPECT_TRUE(Enabled(CM_PRINTGRAPH));  // to the printer, or without one to a PDF file
}

TEST_F(PrintCommands, PrintGraphWithoutAPrinterPrintsToAPdfFile) {
  if (PrinterUsable()) GTEST_SKIP() << "a printer is set up here: Print Graph goes to it";
  OpenInstrument("Nox 8342 ID=1");
  ask.file_answers.push_back(dir.File("graph.pdf"));
  EXPECT_TRUE(frame->Execute(CM_PRINTGRAPH));
  ASSERT_EQ(1u, ask.files.size());
  // The file dialog starts in the working folder.
  EXPECT_EQ(tavox_path, ask.files[0].directory);
  const QString pdf = QString::fromStdString(dir.File("graph.pdf"));
  ASSERT_EQ(1, PdfPages(pdf));
  EXPECT_TRUE(PdfText(pdf).contains("Quillon")) << PdfText(pdf).toStdString();
}

TEST_F(PrintCommands, PreviewTakesTheMainWindowsPlaceUntilClosed) {
  frame->Client()->FileConsole();
  for (int i = 0; i < 200; ++i) InfoMsg("message %d", i);
  prefs.debug_flag = 1;  // the preview without a printer installed
  QString seen;
  bool main_hidden = false;
  // Execute returns only after the modal preview has closed, so the steps inside it are scheduled
  // beforehand and run from the preview's own event loop. If no preview is up, the lambda leaves
  // `seen` empty and the check after Execute fails.
  QTimer::singleShot(0, [&] {
    auto* preview = qobject_cast<TApxPreviewWin*>(QApplication::activeModalWidget());
    if (!preview) return;
    main_hidden = !frame->isVisible();
    preview->Action(24501)->trigger();
    seen = preview->findChild<QLabel*>("24504")->text();
    // Closes the preview; without it Execute would go on waiting.
    preview->Action(24505)->trigger();
  });
  EXPECT_TRUE(frame->Execute(CM_FILEPRINTPREVIEW));
  EXPECT_EQ("Page 2", seen.toStdString());
  EXPECT_TRUE(main_hidden);
  EXPECT_TRUE(frame->isVisible());
}

TEST_F(PrintCommands, TheGraphTitleWritesTheSubscriptsAsCharacters) {
  // The title marks subscripts with control bytes: \002 becomes "2" and \004 becomes "x".
  EXPECT_EQ("Quillon NO2 and NOx Analyzer", GraphPrintTitle("NO\002 and NO\004 Analyzer"));
  // The result is cut to 999 characters, the "Quillon " in front included.
  EXPECT_EQ(999u, GraphPrintTitle(std::string(2000, 'a')).size());
}
}  // namespace
