// SPDX-License-Identifier: GPL-3.0-or-later
// Exit and window close ask before work is lost, name what runs, and No keeps it all.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QUrl>

#include "app/commands.h"
#include "app/instrument_commands.h"
#include "app/transfer_watch.h"
#include "base/work_dir.h"
#include "instwindow/record_commands.h"
#include "mqtt/mqtt_service.h"
#include "windows_fixture.h"

namespace {

// Tests what closing the frame does while work is running, and the command that opens the data
// folder. Each case starts one kind of work, reads it back through WorkThatWouldBeLost(), closes
// the frame with a queued answer in ask.box_answers, and checks the question and what is left. The
// answer has to be queued before close(), which asks during the call. Recordings and transfers
// start or end on a later turn, so their state is waited for before it is judged.
class ExitQuestion : public Windows {
 protected:
  vekInstDialog* Open() { return OpenFullWindow(); }
};

// What the desktop would be asked to open, and whether it can.
std::vector<QUrl> opened;
bool can_open = true;
// Takes the place of open_data_folder, so the test starts no desktop program; the globals carry
// the result because a plain function pointer has no captures.
bool CatchOpen(const QUrl& url) {
  opened.push_back(url);
  return can_open;
}

TEST_F(ExitQuestion, EachKindOfWorkIsNamedAndNoKeepsIt) {
  vekInstDialog* w = Open();
  ASSERT_NE(w, nullptr) << console.Text();
  enum Kind { kNothing, kDownload, kRealtimeUnsaved, kRealtimeSaved, kTransfer, kBrokerQueue };
  struct Case {
    Kind kind;
    const char* named;  // in the question; nullptr: no question
  } cases[] = {
      {kNothing, nullptr},
      {kDownload, ": a record download"},
      {kRealtimeUnsaved, "real-time recording (not saved to a file: its records would be lost)"},
      {kRealtimeSaved, "real-time recording (saved to its file)"},
      {kTransfer, "Restore Config (a transfer to an instrument)"},
      {kBrokerQueue, "3 records waiting for the MQTT broker at 127.0.0.1 (they would be lost)"},
  };
  for (const Case& c : cases) {
    // Declared ahead of the switch so that the watch made in one case is still held when the
    // second switch finishes it.
    std::shared_ptr<TransferWatch> watch;
    switch (c.kind) {
      case kNothing: break;
      // Just the flag is set and no download runs, so the test itself has to clear it again.
      case kDownload: w->loading = true; break;
      case kRealtimeUnsaved:
      case kRealtimeSaved:
        // Both recording cases pass a file name; the second argument decides whether the records
        // count as saved.
        vekRecordCommands::Of(w)->RealtimeLog(true, c.kind == kRealtimeSaved, std::string("live.dat"));
        ASSERT_TRUE(WaitUntil([w] { return w->realtime_enable; }));
        break;
      case kTransfer: watch = TransferWatch::Start(frame.get(), "Restore Config"); break;
      case kBrokerQueue: {
        MqttConfig config;
        config.host = "127.0.0.1";
        config.port = 1;  // nobody listens: the broker is absent
        config.prefix = "tavox/exit";
        auto bridge = std::make_unique<MqttBridge>(config);
        // With no broker to take them, the three records stay queued and give the count in the
        // question.
        for (int i = 0; i < 3; i++) bridge->PublishRecord("NOx", "lrec", "{}");
        SetMqttBridge(std::move(bridge));
        break;
      }
    }
    const std::vector<std::string> lost = frame->WorkThatWouldBeLost();
    if (!c.named) {
      EXPECT_TRUE(lost.empty());
      continue;
    }
    // Exactly one entry also shows that the case before was fully undone.
    ASSERT_EQ(lost.size(), 1u) << c.named;
    EXPECT_NE(lost[0].find(c.named), std::string::npos) << lost[0];
    // No: nothing stops, nothing closes.
    ask.boxes.clear();
    ask.box_answers = {IDNO};
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(ask.boxes.size(), 1u);
    EXPECT_EQ(ask.boxes[0].caption, "Work Still Running");
    EXPECT_NE(ask.boxes[0].text.find(c.named), std::string::npos) << ask.boxes[0].text;
    EXPECT_EQ(WindowsOpen().size(), 1u);
    EXPECT_EQ(frame->WorkThatWouldBeLost().size(), 1u);
    // Closing the window alone asks too while it records; No keeps the recording.
    if (c.kind == kRealtimeUnsaved || c.kind == kRealtimeSaved) {
      ask.boxes.clear();
      ask.box_answers = {IDNO};
      vekMDIChild* child = nullptr;
      // The frame's children are the MDI frames around the instrument windows, so the one holding
      // w is searched for.
      for (vekMDIChild* ch : frame->Client()->Children())
        if (ch->InstWindow() == w) child = ch;
      ASSERT_NE(child, nullptr);
      EXPECT_FALSE(child->close());
      ASSERT_EQ(ask.boxes.size(), 1u);
      EXPECT_EQ(ask.boxes[0].caption, "Recording Data");
      EXPECT_TRUE(w->realtime_enable);
    }
    // Undone for the next case, as its own end would.
    switch (c.kind) {
      case kDownload: w->loading = false; break;
      case kRealtimeUnsaved:
      case kRealtimeSaved:
        vekRecordCommands::Of(w)->RealtimeLog(false, false, std::nullopt);
        // The recording ends after RealtimeLog returns; going on at once could leave it in the
        // next case's list.
        ASSERT_TRUE(WaitUntil([w] { return !w->realtime_enable; }));
        break;
      case kTransfer:
        watch->Finished();
        ASSERT_TRUE(WaitUntil([] { return TransferWatch::Running() == 0; }));
        break;
      case kBrokerQueue: StopMqttBridge(); break;
      default: break;
    }
  }
}

TEST_F(ExitQuestion, YesStopsTheRecordingKeepsItsFileAndQuits) {
  vekInstDialog* w = Open();
  ASSERT_NE(w, nullptr) << console.Text();
  vekRecordCommands::Of(w)->RealtimeLog(true, true, std::string("live.dat"));
  ASSERT_TRUE(WaitUntil([w] { return w->realtime_enable; }));
  ask.box_answers = {IDYES};
  EXPECT_TRUE(frame->close());
  EXPECT_EQ(ask.boxes.size(), 1u) << "one question, not one per window";
  // The instrument window may outlive the close() call, so its end is waited for.
  ASSERT_TRUE(WaitUntil([this] { return WindowsOpen().empty(); }));
  // The log's file holds its header: it was closed, not dropped.
  ASSERT_TRUE(WaitUntil([this] { return console.Has("Real-time log saved in " + dir.File("live.dat")); }));
  // rfind with position 0 matches at the start alone, so 0 means the file begins with ;;.
  EXPECT_EQ(dir.Read("live.dat").rfind(";;", 0), 0u);
}

TEST_F(ExitQuestion, OpenDataFolderShowsTheWorkingDirectoryOrSaysWhereItIs) {
  auto* const previous = open_data_folder;
  open_data_folder = CatchOpen;
  ConnectInstrumentCommands(frame.get());  // as the program's start-up does
  for (const bool desktop : {true, false}) {
    opened.clear();
    ask.boxes.clear();
    can_open = desktop;
    EXPECT_TRUE(frame->Execute(CM_OPENDATAFOLDER));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), tavox_path);
    // Without a file manager the path is shown.
    ASSERT_EQ(ask.boxes.size(), desktop ? 0u : 1u);
    if (!desktop) {
      EXPECT_NE(ask.boxes[0].text.find(tavox_path), std::string::npos);
    }
  }
  open_data_folder = previous;
  EXPECT_EQ(frame->Action(CM_OPENDATAFOLDER)->text(), "Open &Data Folder");
}

}  // namespace

