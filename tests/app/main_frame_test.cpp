// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <map>
#include <QTest>

#include "settings/directory.h"
#include "app/commands.h"
#include "base/console_store.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "instrument/inst.h"
#include "instwindow/inst_dialog.h"
#include "links/modem.h"
#include "links/port.h"
#include "links/sock_manager.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
// An instrument window on no line at all: its jobs go nowhere.
vekInstDialog* IdleInstrument() {
  FoundInstrument found;
  found.inst = std::make_shared<vekInst>(vekInst::Setup{});
  found.inst->address = 0x81;
  return new vekInstDialog(vekSmall, std::move(found));
}

// A shown frame over a closed port, an idle modem and a socket manager, all reached through the
// globals. Tests change those objects or the preferences directly, then look at what the menus and
// windows make of it.
class MainFrame : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    the_port = &port;
    the_modem = &modem;
    sock_manager = &sockets;
    // The frame is made once the globals point at the fixture's objects, and TearDown destroys it
    // before clearing them, so it lives only while they are set.
    frame = std::make_unique<vekMainFrame>(true);
    frame->show();
  }
  void TearDown() override {
    frame.reset();
    the_port = nullptr;
    the_modem = nullptr;
    sock_manager = nullptr;
  }
  bool Enabled(int id) {
    // The state of an action is as fresh as the last PrepareMenus, so it is run before each look;
    // a test that changes a field and reads the action directly would see the old state.
    frame->PrepareMenus();
    return frame->Action(id)->isEnabled();
  }
  vekInstDialog* OpenInstrument() {
    auto* inst = IdleInstrument();
    auto* child = new vekMDIChild(inst, "Polling 1");
    // The client area owns the child once it is added, so tests use the returned pointer but never
    // delete it.
    frame->Client()->addSubWindow(child);
    child->show();
    return inst;
  }
  TempWorkDir dir;
  ScriptedQuestions ask;
  vekPort port;
  vekModem modem;
  vekSockManager sockets;
  std::unique_ptr<vekMainFrame> frame;
};

TEST_F(MainFrame, MenuHasEveryItemWithItsNumberTextAndState) {
  QStringList titles;
  for (QAction* a : frame->menuBar()->actions()) titles << a->text();
  EXPECT_EQ(QStringList({"&File", "&Comm", "&Instrument", "&Window", "&Help"}), titles);
  for (const char* popup : {"&Utilities", "&Poll Serial", "&TCP Connect", "&Backup/Restore", "&Update Firmware",
                            "&Size"})
    EXPECT_NE(nullptr, frame->Popup(popup)) << popup;
  QStringList file;
  // An action's object name carries its command number, so one string such as "3101 &Console"
  // checks number, text and letter together, and the list as a whole checks the order and the
  // separators.
  for (QAction* a : frame->Popup("&File")->actions()) file << (a->isSeparator() ? "-" : a->objectName() + " " + a->text());
  EXPECT_EQ(QStringList({"3101 &Console", "3103 Console &Log", "3104 Pre&ferences ...", "-", "24340 Print Pre&view...",
                         "24337 &Print...", "11849 Print to P&DF...", "11842 Print &Graph...", "11850 &Save Graph...",
                         "24338 P&rint Setup...", "-", "24310 E&xit"}),
            file);
  EXPECT_EQ(QKeySequence("Alt+F4"), frame->Action(24310)->shortcut());
  EXPECT_FALSE(Enabled(24337));
  EXPECT_EQ("Poll the currently set configuration of instruments.", frame->Action(3402)->statusTip());
  EXPECT_EQ("Comm port utilities.", frame->Popup("&Utilities")->menuAction()->statusTip());
}

TEST_F(MainFrame, PollItemShowsThePollingList) {
  // Five entries, 1 to 5, are one more than the item shows: four numbers, then a plus for the
  // rest.
  for (int i = 0; i < 5; ++i) prefs.poll_list[i] = i + 1;
  frame->PrepareMenus();
  EXPECT_EQ("&Config: 1 2 3 4 +", frame->Action(3402)->text());
  prefs.poll_list = Preferences::MakeEmptyList();
  prefs.poll_list[0] = 7;
  frame->PrepareMenus();
  EXPECT_EQ("&Config: 7", frame->Action(3402)->text());
  // A negative entry is shown like any other number; it neither ends the list nor empties it.
  prefs.poll_list[0] = -1;
  frame->PrepareMenus();
  EXPECT_EQ("&Config: -1", frame->Action(3402)->text());
}

TEST_F(MainFrame, EnablingRules) {
  EXPECT_FALSE(Enabled(3202));
  EXPECT_FALSE(Enabled(3301));
  EXPECT_FALSE(Enabled(3402));
  // An open link alone enables 3301 and 3402; 3202 also wants a location with a modem, as the next
  // steps show one at a time.
  port.link_open = true;
  EXPECT_TRUE(Enabled(3301));
  EXPECT_TRUE(Enabled(3402));
  EXPECT_FALSE(Enabled(3202));
  location_line.modem_flag = true;
  EXPECT_TRUE(Enabled(3202));
  EXPECT_FALSE(Enabled(3402));  // a modem line polls once dialled
  modem.dialed = 1;
  EXPECT_TRUE(Enabled(3402));
  modem.busy = 1;
  EXPECT_FALSE(Enabled(3204));

  prefs.tcpip_enable = 1;
  prefs.esc8832_enable = 1;
  // The serial link is still open and the modem still dialled, yet with TCP/IP switched on 3402 is
  // greyed.
  EXPECT_FALSE(Enabled(3402));
  EXPECT_EQ(1, prefs.esc8832_enable);  // looking changes no setting
  EXPECT_TRUE(Enabled(11844));

  // An open instrument window leaves TCP connect on (the run skips its address); its own
  // commands follow its own line, whatever the location names.
  EXPECT_FALSE(Enabled(3410));
  // From here the instrument window is the active one, and 3410, greyed just before, becomes
  // available.
  vekInstDialog* inst = OpenInstrument();
  EXPECT_TRUE(Enabled(11844));
  EXPECT_TRUE(Enabled(3410));
  EXPECT_TRUE(Enabled(3407));  // its serial line is there, though TCP/IP is not ready
  EXPECT_FALSE(Enabled(11848));  // no configuration files on this instrument
  EXPECT_NE(frame->Action(11848)->statusTip().indexOf("only instruments of the Ostrine family"), -1);
  (void)inst;
  // Size is one choice with the window's own checked.
  EXPECT_TRUE(frame->Action(3601)->isChecked());
  EXPECT_FALSE(frame->Action(3602)->isChecked());
  EXPECT_NE(frame->Action(3601)->actionGroup(), nullptr);
  EXPECT_EQ(frame->Action(3601)->actionGroup(), frame->Action(3604)->actionGroup());
  // The console is now the active window. The instrument window is still open, but its commands
  // grey and its size loses the check mark, because they follow the active window.
  frame->Client()->FileConsole();
  EXPECT_FALSE(Enabled(3410));
  EXPECT_FALSE(Enabled(3407));
  EXPECT_FALSE(frame->Action(3601)->isChecked());
  // A greyed print item says why.
  if (!frame->Action(24337)->isEnabled())
    EXPECT_TRUE(frame->Action(24337)->statusTip().startsWith("Greyed: ")) << frame->Action(24337)->statusTip().toStdString();
}

// Each panel size is wider than the one before it.
TEST_F(MainFrame, SizesGrowInOrder) {
  // Starting from 0 also requires the smallest size to have a width at all.
  int previous = 0;
  for (int size : {vekSmall, vekMedium, vekLarge}) {
    FoundInstrument found;
    found.inst = std::make_shared<vekInst>(vekInst::Setup{});
    found.inst->address = 0x81;
    vekInstDialog w(size, std::move(found));
    w.Init("Sizes");
    const int width = w.sizeHint().width();
    EXPECT_GT(width, previous) << "size " << size;
    previous = width;
  }
}

// Opening any menu, in any state, leaves every preference as it was.
TEST_F(MainFrame, OpeningMenusChangesNoSetting) {
  const struct {
    uint8_t tcpip, esc;
    bool window;
  } states[] = {{1, 1, false}, {1, 0, false}, {0, 1, false}, {1, 1, true}, {0, 0, true}};
  for (const auto& st : states) {
    prefs.tcpip_enable = st.tcpip;
    prefs.esc8832_enable = st.esc;
    // The instrument window stays open for the states that follow, so those that want none come
    // first in the table, and a second one is never opened.
    if (st.window && !frame->Client()->AnyInstrument()) OpenInstrument();
    SavePreferences("before.ini");
    // findChildren goes down through the submenus too. Emitting aboutToShow by hand runs what is
    // connected to it without a popup that would wait for the user.
    for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>()) {
      emit menu->aboutToShow();
      frame->PrepareMenus();
    }
    SavePreferences("after.ini");
    // The files' first lines say when they were written; the settings follow.
    const auto settings = [this](const char* name) {
      const std::string text = dir.Read(name);
      return text.substr(text.find("\n["));
    };
    EXPECT_EQ(settings("before.ini"), settings("after.ini")) << int(st.tcpip) << int(st.esc) << st.window;
  }
}

TEST_F(MainFrame, ConsoleCommands) {
  // With the console closed the message brings it back (no box to acknowledge).
  EXPECT_TRUE(frame->Execute(3103));
  // The failed log command has itself opened a console to hold its message, which is read back as
  // the last shown line.
  EXPECT_TRUE(ask.boxes.empty());
  ASSERT_NE(nullptr, console_store);
  EXPECT_EQ("error: Can't open a log file without first opening a console window.",
            std::string(console_store->Line(console_store->ShownLines() - 1)));
  // Because that console is already open, 3101 asks before replacing it, and this answer lets it
  // go on.
  ask.box_answers = {IDYES};
  frame->Execute(3101);
  ASSERT_NE(nullptr, console_store);
  EXPECT_EQ("Console", console_frame->windowTitle());
  frame->Execute(3103);
  frame->PrepareMenus();
  EXPECT_TRUE(frame->Action(3103)->isChecked());
  EXPECT_TRUE(dir.Exists("tavox.log"));
  // Reopening asks first; No keeps the console and its text.
  ask.box_answers = {IDNO};
  vekMDIChild* before = console_frame;
  frame->Execute(3101);
  EXPECT_EQ("Console already open", ask.boxes.back().caption);
  EXPECT_EQ(before, console_frame);
  // Yes puts a new console in the old one's place (which may reuse its address).
  QPointer<vekMDIChild> old_console(before);
  ask.box_answers = {IDYES};
  frame->Execute(3101);
  ASSERT_NE(nullptr, console_frame);
  // The QPointer turns null when the old window is destroyed, so a new one at the same address
  // passes; while the old one still lives, the two addresses must differ.
  EXPECT_TRUE(old_console.isNull() || console_frame != old_console.data());
  // The log was opened by 3103 above; the new console starts without it.
  EXPECT_FALSE(console_store->log_open);
}

TEST_F(MainFrame, TimerReachesInstrumentWindowsAndWindowCommands) {
  vekInstDialog* inst = OpenInstrument();
  inst->EnableRefreshTimer(1000);
  frame->Client()->FileConsole();
  EXPECT_TRUE(WaitUntil([&] { return inst->refresh_count >= 1u; }, 10000));
  frame->Execute(24366);
  // The instrument was added before the console, so it is child 0. Command 24366 minimises it and
  // leaves the console as it is.
  EXPECT_TRUE(frame->Client()->Children()[0]->isMinimized());
  EXPECT_FALSE(console_frame->isMinimized());
  frame->Execute(24365);
  // The instrument window may go only after the command has returned, so its end is waited for;
  // the console must outlive it.
  EXPECT_TRUE(WaitUntil([&] { return !frame->Client()->AnyInstrument(); }, 10000));
  EXPECT_NE(nullptr, console_frame);
}

TEST_F(MainFrame, CloseQuestionWithAConnectedModem) {
  modem.installed = 1;
  modem.dialed = 1;
  // With automatic hang-up off, closing has to ask. Cancel leaves the frame visible; Yes, further
  // down, hangs up, which sets dialed back to 0, and lets the frame close.
  prefs.autohangup_modem = 0;
  ask.box_answers = {IDCANCEL};
  frame->close();
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ("Hang up modem before exiting?", ask.boxes.back().text);
  EXPECT_EQ("Connection Still Active", ask.boxes.back().caption);
  EXPECT_EQ(MB_YESNOCANCEL, ask.boxes.back().buttons);
  ask.box_answers = {IDYES};
  frame->close();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(0, modem.dialed);
}

TEST_F(MainFrame, AcceleratorsActButNotWhileTyping) {
  frame->activateWindow();
  // Shortcuts act only in the active window, so the key is sent after the activation has really
  // happened.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  QTest::keyClick(frame.get(), Qt::Key_C);
  ASSERT_NE(nullptr, console_frame);  // c: the first binding, File|Console

  auto* inst = IdleInstrument();
  auto* field = new QLineEdit(inst);
  auto* child = new vekMDIChild(inst, "Polling 3");
  frame->Client()->addSubWindow(child);
  child->show();
  // With the focus in a text field the letter must end up as text; had it acted as an accelerator,
  // the field would stay empty.
  field->setFocus();
  QTest::keyClick(field, Qt::Key_F);
  EXPECT_EQ("f", field->text());
  EXPECT_TRUE(ask.boxes.empty());
}

// Within one menu every item has a letter of its own, so each can be reached from the keyboard.
TEST_F(MainFrame, NoTwoItemsOfAMenuShareTheirLetter) {
  std::vector<QMenu*> menus;
  for (QAction* top : frame->menuBar()->actions())
    if (top->menu()) menus.push_back(top->menu());
  // Submenus are appended while the loop runs, so it goes by index and asks for the size anew each
  // time; an iterator would not survive the vector's growth.
  for (size_t i = 0; i < menus.size(); i++) {
    std::map<QChar, QString> letters;
    for (QAction* a : menus[i]->actions()) {
      if (a->isSeparator()) continue;
      if (a->menu()) menus.push_back(a->menu());
      const QString text = a->text();
      const qsizetype amp = text.indexOf('&');
      if (amp < 0) continue;  // no letter of its own, none to share
      // The letter is the one after the ampersand, in lower case: in "Print Pre&view..." the
      // ampersand is at 9, the letter at 10 is v. Case is dropped, so &P and &p would clash.
      const QChar letter = text.at(amp + 1).toLower();
      EXPECT_FALSE(letters.count(letter)) << menus[i]->title().toStdString() << ": " << text.toStdString() << " and "
                                          << letters[letter].toStdString();
      letters[letter] = text;
    }
  }
}

TEST_F(MainFrame, TheDesktopsUsualKeysWorkBesideTheLetters) {
  // shortcut() gives only the first key of an action, so Ctrl+Q is looked for in the whole list.
  EXPECT_TRUE(frame->Action(CM_EXIT)->shortcuts().contains(QKeySequence("Ctrl+Q")));
  EXPECT_EQ(QKeySequence("Ctrl+P"), frame->Action(CM_FILEPRINT)->shortcut());
  EXPECT_EQ(QKeySequence("F1"), frame->Action(CM_HELP)->shortcut());
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  OpenInstrument();
  frame->Client()->FileConsole();
  // Exactly two windows are needed: the first Ctrl+Tab must then change the active one and the
  // second must bring it back.
  ASSERT_EQ(frame->Client()->subWindowList().size(), 2);
  QMdiSubWindow* first = frame->Client()->activeSubWindow();
  QTest::keyClick(frame.get(), Qt::Key_Tab, Qt::ControlModifier);
  QMdiSubWindow* second = frame->Client()->activeSubWindow();
  EXPECT_NE(first, second);
  QTest::keyClick(frame.get(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(first, frame->Client()->activeSubWindow());
  // Ctrl+W closes the active window; Ctrl+F4 the next.
  QTest::keyClick(frame->Client()->activeSubWindow(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_TRUE(WaitUntil([&] { return frame->Client()->subWindowList().size() == 1; }, 5000));
  QTest::keyClick(frame->Client()->activeSubWindow(), Qt::Key_F4, Qt::ControlModifier);
  EXPECT_TRUE(WaitUntil([&] { return frame->Client()->subWindowList().isEmpty(); }, 5000));
  EXPECT_TRUE(ask.boxes.empty());
}

TEST(MainFrameSmallScreen, NoStatusBarNoHints) {
  ScriptedQuestions ask;
  vekMainFrame frame(false);
  EXPECT_FALSE(HasStatusBar());
  EXPECT_TRUE(frame.Action(3402)->statusTip().isEmpty());
  // Without a status bar the message is dropped, and 0 is the answer that says so.
  EXPECT_EQ(0, StatusMsg("dropped"));
}
}  // namespace
