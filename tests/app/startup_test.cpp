// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>

#include "app/about_dialog.h"
#include "settings/directory.h"
#include "base/console_store.h"
#include "app/console_window.h"
#include "ui/help.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "base/messages.h"
#include "base/product.h"
#include "base/work_dir.h"
#include "app/vek_app.h"
#include "dataservice/dde_server.h"
#include "links/port.h"
#include "links/sock_manager.h"
#include "settings/preferences.h"
#include "ui/preferences_dialog.h"
#include "private_bus.h"
#include "test_support.h"

namespace {
// These two are written by callbacks that capture nothing, so they live at file scope instead of
// in the fixture.
bool dialog_defaults_seen = false;
std::string help_opened;

// Gives each test its own working folder, a private bus and scripted questions, then lets it start
// the whole application. A test that calls InitInstance also calls TermInstance, which stops the
// data service and the rest before the folder goes.
class Startup : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    // The program's data service takes its bus name on a bus of this test alone.
    ASSERT_FALSE(PrivateSessionBus().empty());
    // Has to be set before a test constructs vekApp, because the constructor already takes the
    // working folder from it.
    setenv("TAVOX", dir.path().c_str(), 1);
    dialog_defaults_seen = false;
    // The first-run dialog is closed with Cancel: nothing it shows reaches the settings.
    vekApp::SetPreferencesRunner([](QWidget* parent) {
      vekPreferencesDialog d(parent, 300);
      // Both controls must hold their defaults; one that differs leaves the flag false and fails
      // the first-run test.
      dialog_defaults_seen = d.Control<QRadioButton>(504)->isChecked() && d.Control<QLineEdit>(208)->text() == "DT ";
    });
  }
  void TearDown() override {
    // The runner and the variable belong to the whole process and would otherwise reach the tests
    // that run after this one.
    vekApp::SetPreferencesRunner(nullptr);
    unsetenv("TAVOX");
  }
  std::vector<std::string> ConsoleLines() {
    std::vector<std::string> out;
    // ShownLines also counts a last line that is not finished yet, which line_count leaves out.
    for (int i = 0; i < console_store->ShownLines(); ++i) out.push_back(console_store->Line(i));
    return out;
  }
  TempWorkDir dir;
  ScriptedQuestions ask;
};

TEST_F(Startup, FirstRunAsksForPreferencesAndWritesTheFile) {
  vekApp app;
  EXPECT_EQ(dir.path(), tavox_path);
  app.InitInstance();
  EXPECT_TRUE(dialog_defaults_seen);
  EXPECT_EQ(0, prefs.first_run);
  ASSERT_NE(nullptr, console_store);
  std::vector<std::string> lines = ConsoleLines();
  EXPECT_EQ("TAVOX 0.1.0.0", lines[0]);
  EXPECT_EQ("Ready.", lines.back());
  const std::string ini = dir.Read("tavox.ini");
  EXPECT_NE(std::string::npos, ini.find("inst_dialog_size=medium\n"));
  // The first location is named after the program and dials nothing.
  EXPECT_NE(std::string::npos, ini.find("[Directory]\nlocation=Tavox\n"));
  EXPECT_EQ(std::string::npos, ini.find("phone_number=5"));
  EXPECT_EQ("Tavox", prefs.directory_entry);
  EXPECT_TRUE(ask.boxes.empty());  // everything went to the console
  // One line says what happened; nothing is red, and no backup stands beside a file just made.
  for (const std::string& line : lines) {
    // rfind with position 0 can match only at the start of the line, so a line that merely
    // contains "error:" further on is accepted.
    EXPECT_EQ(line.rfind("error:", 0), std::string::npos) << line;
    EXPECT_EQ(line.rfind("warning:", 0), std::string::npos) << line;
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), "A new \"" + dir.File("tavox.ini") + "\" was made with the default settings."),
            lines.end());
  EXPECT_FALSE(dir.Exists("tavox.in~"));
  // The data service runs with its "System" topic until termination.
  EXPECT_TRUE(TDDEServer::Running());
  // Existing gives the running server and is null again after TermInstance, as the end of this
  // test checks.
  EXPECT_EQ(TDDEServer::Existing()->TopicNames(), std::vector<std::string>{"System"});
  app.TermInstance();
  EXPECT_EQ(TDDEServer::Existing(), nullptr);
}

TEST_F(Startup, LoadsSettingsAndStartsTcpIpInsteadOfThePort) {
  // Both tcpip_enable and autoinit_port are on, and TCP/IP wins: the socket manager is ready and
  // the port stays closed. The entry "Gone" is not in the directory, so the start reports it and
  // falls back to "Lab", whose com_port=2 is then in use.
  dir.Write("tavox.ini", "tcpip_enable=1\nautoinit_port=1\nlogfile_enable=1\ndirectory_entry=Gone\n"
                         "[Directory]\nlocation=Lab\ncom_port=2\n");
  vekApp app;
  app.InitInstance();
  EXPECT_TRUE(sock_manager->ready);
  EXPECT_FALSE(the_port->port_open);
  EXPECT_EQ(2, location_line.com_port);
  EXPECT_EQ("Lab", prefs.directory_entry);
  EXPECT_TRUE(console_store->log_open);
  // Read while the log is still open, so the lines must reach the file as they are written and not
  // only when it is closed.
  const std::string log = dir.Read("tavox.log");
  // Searching for both lines as one text also checks that nothing comes between them.
  EXPECT_NE(std::string::npos, log.find("error: Unable to locate entry \"Gone\".\nReady.\n"));
  app.TermInstance();
}

TEST_F(Startup, WorkingDirectoryFromTheEnvironment) {
  // A missing slash is added and an existing one is not doubled, so "/data" and "/data/" give the
  // same path. A relative folder stays relative. File names can then be appended to tavox_path
  // directly.
  struct Case {
    const char* env;
    std::string expected;
  } cases[] = {{"/data", "/data/"}, {"/data/", "/data/"}, {"x", "x/"}, {".", "./"}};
  for (const Case& c : cases) {
    setenv("TAVOX", c.env, 1);
    InitWorkingDirectory();
    EXPECT_EQ(c.expected, tavox_path);
  }
  unsetenv("TAVOX");
  InitWorkingDirectory();
  // Without the variable the folder depends on where the test runs, so only the closing slash is
  // checked.
  EXPECT_EQ('/', tavox_path.back());
}

// A working folder that cannot hold the files is one message naming it, not one failure per file.
TEST_F(Startup, MissingWorkingFolderIsOneMessageThatNamesIt) {
  setenv("TAVOX", dir.File("missing").c_str(), 1);
  // The handler throws instead of ending the process, which brings control back from the vekApp
  // constructor to this test.
  SetFatalExit([](int) { throw 1; });
  bool ended = false;
  try {
    vekApp app;
  } catch (int) {
    ended = true;
  }
  SetFatalExit(nullptr);
  // A constructor left by an exception gets no destructor call, so the pointer is cleared by hand;
  // it could otherwise lead later code to an object that no longer exists.
  the_app = nullptr;
  EXPECT_TRUE(ended);
  ASSERT_EQ(1u, ask.boxes.size());
  EXPECT_EQ("Fatal!", ask.boxes[0].caption);
  EXPECT_EQ("fatal: Tavox keeps its settings and logs in the working folder \"" + dir.File("missing") +
                "/\" (from TAVOX), which does not exist. Set TAVOX to a folder you can write to, or start Tavox in one.",
            ask.boxes[0].text);
  // The start reports the missing folder and does not create it.
  EXPECT_FALSE(dir.Exists("missing"));
}

// What is said after the main window has closed (the data service stopping, links ending) needs
// no click: it goes to stderr.
TEST_F(Startup, NothingToClickAfterTheMainWindowHasClosed) {
  // With the debug flag on, DebugMsg has something to say after the window has closed.
  dir.Write("tavox.ini", "debug_flag=1\n[Directory]\nlocation=Quillon\n");
  vekApp app;
  app.InitInstance();
  app.Frame()->show();
  ASSERT_TRUE(app.Frame()->close());
  // Counted after the close, so that only boxes raised from here on matter.
  const size_t boxes = ask.boxes.size();
  testing::internal::CaptureStderr();
  DebugMsg("stopping %s", "the data service");
  ErrorMsg("late error");
  app.TermInstance();
  const std::string err = testing::internal::GetCapturedStderr();
  // A search instead of a full comparison, since TermInstance may write lines of its own to
  // stderr.
  EXPECT_NE(std::string::npos, err.find("debug: stopping the data service\nerror: late error\n")) << err;
  EXPECT_EQ(boxes, ask.boxes.size());
}

TEST_F(Startup, ConsoleShowsExactlyTheStoreAfterABurst) {
  vekApp app;
  app.InitInstance();
  // No events are processed during the burst, so the view has to catch up with all 10000 lines in
  // the single pass that follows.
  for (int i = 0; i < 10000; ++i) ConsoleWriteLine("burst line " + std::to_string(i));
  QApplication::processEvents();
  vekConsole* console = console_frame->Console();
  EXPECT_EQ(128, console_store->line_count);
  EXPECT_EQ("burst line 9999", std::string(console_store->Line(127)));
  // The view is scrolled to the newest line.
  EXPECT_EQ(console->verticalScrollBar()->maximum() - 2, console->verticalScrollBar()->value());
  app.TermInstance();
}

TEST_F(Startup, AboutBoxAndItsDebugSwitch) {
  vekApp app;
  app.InitInstance();
  {
    // The block ends this dialog before the version is taken away; the second dialog is built anew
    // to show the text without one.
    vekAboutDlg about(app.Frame());
    EXPECT_EQ("TAVOX Version 0.1.0.0", about.Control<QLabel>(22001)->text());
    EXPECT_EQ("", about.Control<QLabel>(22003)->text());
    // Each right click flips the flag, 0 to 1 and back to 0, so the test leaves it as it found it.
    QTest::mouseClick(&about, Qt::RightButton);
    EXPECT_EQ(1, prefs.debug_flag);
    QTest::mouseClick(&about, Qt::RightButton);
    EXPECT_EQ(0, prefs.debug_flag);
    EXPECT_EQ("Debug Flag set to 0.", std::string(console_store->Line(console_store->line_count - 1)));
  }
  ProjectRCVersion::SetAbsent(true);
  {
    vekAboutDlg about(app.Frame());
    EXPECT_EQ("Version", about.Control<QLabel>(22001)->text());
  }
  // SetAbsent holds for the whole process, so it is undone before the other tests run.
  ProjectRCVersion::SetAbsent(false);

  // The opener only records the path, so no help page opens on the desktop.
  SetHelpOpener([](const std::string& path) { help_opened = path; });
  app.Frame()->Execute(3701);
  SetHelpOpener(nullptr);
  EXPECT_TRUE(help_opened.ends_with("/index.html"));
  app.TermInstance();
}
}  // namespace
