// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/config_restore.h"

#include <gtest/gtest.h>

#include "sim_harness.h"
#include "transfer/backup_file.h"
#include "transfer_fixtures.h"

namespace {
// Sends a configuration backup to an instrument and checks what arrives, how the acknowledgement
// is judged and which failures stop the transfer. A restore reads and checks the file, sends a
// command, and after its reply sends a four-byte little-endian size and the file's bytes over a
// second connection. The instrument confirms by returning the size. Scripted peers produce the
// error cases, and the simulator shows that the files really take effect over TCP and serial.
std::string Le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; i++) s += static_cast<char>(v >> (8 * i) & 0xFF);
  return s;
}

// The second entry holds a zero byte and 0x1A, which would cut the data short if it were handled
// as a C string or read in text mode on Windows. Its length of 11 is given explicitly to keep
// them: 8 characters of text and 3 further bytes.
std::string SampleBackup() {
  std::string b;
  AppendBackupEntry(b, "calib.cfg", "# restored\ncoef 1.250\n");
  AppendBackupEntry(b, "network.cfg", std::string("dhcp off\0\x1A\x01", 11));
  return b;
}

class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    peer.replies["set restore config ethernet"] = "set restore config ethernet ok\r\n";
    // The member initializers have run by the time SetUp is called, so backup is already filled
    // although it is declared last.
    dir.Write("cal.tbf", backup);
  }
  void TearDown() override { ResetGlobals(); }
  int RestoreFile(vekInst& inst, const std::string& name) {
    return RestoreFrom(inst, dir.File(name), progress.Callback(), cancel, pauses);
  }
  TempWorkDir dir;
  ConsoleCapture console;
  ScriptedQuestions ask;
  NetPeer peer;
  ProgressLog progress;
  std::atomic<bool> cancel{false};
  // Short pauses keep the tests quick. The member is not const, so a test can lower a single value
  // before its restore.
  TransferPauses pauses = QuickPauses();
  const std::string backup = SampleBackup();
};
}  // namespace

TEST_F(RestoreTest, SizeAndDataGoToTheConfigurationPortOfTheInstrumentsOwnPort) {
  peer.config_answer = Le32(static_cast<uint32_t>(backup.size()));
  // Holds the acknowledgement back until the 4 size bytes and the whole backup have arrived.
  peer.config_answer_after = 4 + backup.size();
  peer.Start();
  auto inst = InstOnPeer(peer);
  ASSERT_EQ(RestoreFile(*inst, "cal.tbf"), 0) << console.Text();
  // The size comes first and the data follows with nothing between them. The command list checked
  // next shows that the text command travels separately from this stream.
  EXPECT_EQ(peer.Received(8), Le32(static_cast<uint32_t>(backup.size())) + backup);
  EXPECT_EQ(peer.Commands(), std::vector<std::string>{"set restore config ethernet"});
  EXPECT_TRUE(console.Has("Config Update OK"));
}

// The peer takes every byte but confirms one more than was sent. The restore must compare the
// returned size and not accept just any answer.
TEST_F(RestoreTest, AnAcknowledgementOfAnotherSizeFails) {
  peer.config_answer = Le32(static_cast<uint32_t>(backup.size() + 1));
  peer.config_answer_after = 4 + backup.size();
  peer.Start();
  auto inst = InstOnPeer(peer);
  EXPECT_EQ(RestoreFile(*inst, "cal.tbf"), -1);
  char text[128];
  // The message prints both sizes in hexadecimal, so the expected text is built with the same
  // format.
  snprintf(text, sizeof text, "Error update Config size error filesize=%zx, rec = %zx", backup.size(),
           backup.size() + 1);
  EXPECT_TRUE(console.Has(text)) << console.Text();
  EXPECT_FALSE(console.Has("Config Update OK"));
}

// Two ways of getting no acknowledgement, told apart by their messages: a connection that stays
// open but quiet ends in a timeout, and one that closes is a send error.
TEST_F(RestoreTest, NoAcknowledgementOrAConnectionThatDrops) {
  // Three polls are enough here, as the acknowledgement never comes and each further poll would
  // just lengthen the test.
  pauses.config_ack_polls = 3;
  peer.drop_after[0] = 4 + backup.size() + 1;  // never: the peer just keeps quiet
  peer.Start();
  auto inst = InstOnPeer(peer);
  EXPECT_EQ(RestoreFile(*inst, "cal.tbf"), -1);
  EXPECT_TRUE(console.Has("Timeout Error while waiting for ack send Config")) << console.Text();

  NetPeer dropping;
  dropping.replies = peer.replies;
  // The limit is exactly the size field plus the data, so the peer hangs up once it has
  // everything, at the point where the acknowledgement is due.
  dropping.drop_after[0] = 4 + backup.size();
  dropping.Start();
  auto other = InstOnPeer(dropping);
  EXPECT_EQ(RestoreFile(*other, "cal.tbf"), -1);
  EXPECT_TRUE(console.Has("Error while trying to send Config")) << console.Text();
}

TEST_F(RestoreTest, NoReplyToTheRestoreCommand) {
  peer.replies.clear();
  peer.Start();
  auto inst = InstOnPeer(peer);
  inst->tcp->reply_wait_ms = 200;
  EXPECT_EQ(RestoreFile(*inst, "cal.tbf"), -1);
  EXPECT_TRUE(console.Has("Failed to Upgrade Config")) << console.Text();
  // The configuration connection is opened after the command has been answered, so without a reply
  // there must be no attempt at all.
  EXPECT_EQ(peer.Connections(8), 0);
}

// The file is parsed in full before the first command, because an instrument that got half a
// configuration would be worse off than one that got none. Each row breaks another part of an
// entry, and the message gives the entry's number counted from 1.
TEST_F(RestoreTest, ABrokenBackupIsRefusedBeforeAnythingIsSent) {
  const std::string good = backup;
  // The rows are: an empty file, data short by its last byte, one byte where the four-byte length
  // belongs, a name without its zero byte, and an entry whose name is empty.
  struct Case {
    std::string bytes, why;
  } cases[] = {
      {"", "it holds no entries"},
      {good.substr(0, good.size() - 1), "entry 2 (network.cfg) is cut: 10 of 11 bytes"},
      {good + std::string("extra.cfg\0\x05", 11), "entry 3 (extra.cfg) ends before its length"},
      {good + "no end to this name", "entry 3 has no end to its name"},
      {std::string("\0\0\0\0\0", 5), "entry 1 has no file name"},
  };
  peer.Start();
  auto inst = InstOnPeer(peer);
  for (const Case& c : cases) {
    dir.Write("broken.tbf", c.bytes);
    EXPECT_EQ(RestoreFile(*inst, "broken.tbf"), -1);
    EXPECT_TRUE(console.Has(c.why)) << c.why << "\n" << console.Text();
  }
  EXPECT_TRUE(console.Has("Restore file " + dir.File("broken.tbf") + " is no configuration backup"));

  EXPECT_EQ(RestoreFile(*inst, "missing.tbf"), -1);
  EXPECT_TRUE(console.Has("Can't open/create Restore file " + dir.File("missing.tbf")));
  // A command after them on the same connection: once it is there, whatever they sent is too.
  ASSERT_EQ(inst->SendCommand("Program No"), 0);
  // The peer receives on its own time, so the test waits for the command to show up before it
  // compares the list.
  ASSERT_TRUE(WaitUntil([&] { return !peer.Commands().empty(); }));
  EXPECT_EQ(peer.Commands(), std::vector<std::string>{"Program No"});
}

// One file answer is scripted, so the second call finds none and counts as a cancelled dialog. The
// third returns before asking, which leaves two prompts. Unlike a backup, a restore outside the
// family returns -1.
TEST_F(RestoreTest, TheMenuCommandAsksForTheFile) {
  peer.config_answer = Le32(static_cast<uint32_t>(backup.size()));
  peer.config_answer_after = 4 + backup.size();
  peer.Start();
  auto inst = InstOnPeer(peer);
  ask.file_answers = {dir.File("cal.tbf")};
  EXPECT_EQ(Restore(*inst, progress.Callback(), cancel, pauses), 0) << console.Text();
  EXPECT_EQ(Restore(*inst, progress.Callback(), cancel, pauses), -1) << "cancelled dialog";
  inst->family_flag = 0;
  EXPECT_EQ(Restore(*inst, progress.Callback(), cancel, pauses), -1);
  EXPECT_EQ(ask.prompts.size(), 2u);
}

class RestoreSimTest : public ::testing::TestWithParam<Via> {
 protected:
  void SetUp() override { ResetGlobals(); }
  ConsoleCapture console;
  ProgressLog progress;
  std::atomic<bool> cancel{false};
};

TEST_P(RestoreSimTest, TheInstrumentTakesTheBackup) {
  SimTarget target(GetParam(), "co-family");
  ASSERT_EQ(target.Identify(), 0);
  target.dir.Write("cal.tbf", SampleBackup());
  ASSERT_EQ(RestoreFrom(*target.inst, target.dir.File("cal.tbf"), progress.Callback(), cancel, QuickPauses()), 0)
      << console.Text();
  sim::Received got;
  // The simulator may finish after RestoreFrom has returned, so this polls until a restore is
  // counted. The lambda stores the last snapshot in got for the check below.
  EXPECT_TRUE(WaitUntil([&] { return (got = target.instrument->GetReceived()).restores != 0; }));
  EXPECT_EQ(got.restores, 1);
  auto files = target.instrument->Files();
  EXPECT_EQ(files["calib.cfg"], "# restored\ncoef 1.250\n");
  EXPECT_EQ(files["network.cfg"], std::string("dhcp off\0\x1A\x01", 11));
  // The instrument goes on answering on its line.
  EXPECT_EQ(target.Send("Program No"), 0) << console.Text();
}

INSTANTIATE_TEST_SUITE_P(Links, RestoreSimTest, ::testing::Values(Via::kTcp, Via::kSerial),
                         [](const auto& info) { return std::string(ViaName(info.param)); });

// Through a logger the restore stops with -1 once the file has been opened and named on the
// console. The log is opened after Identify, so the frames of the identification are not in it.
TEST_F(RestoreTest, ThroughTheLoggerNothingIsSentAfterTheFileIsOpened) {
  prefs.debug_flag = 1;
  SimTarget target(Via::kLogger, "co-family:3");
  ASSERT_EQ(target.Identify(), 0);
  prefs.debug_flag = 1;
  ASSERT_TRUE(target.simulator.log().Open(dir.File("frames.log")));
  EXPECT_EQ(RestoreFile(*target.inst, "cal.tbf"), -1);
  EXPECT_TRUE(console.Has("Restore file name: " + dir.File("cal.tbf"))) << console.Text();
  // An exchange after it on the same connection: once its frame is logged, anything sent
  // before it would be too.
  ASSERT_EQ(target.Send("Program No"), 0) << console.Text();
  const std::string log = dir.Read("frames.log");
  // Looks at the first line of the log alone: if it already holds the later command, no frame came
  // before it.
  EXPECT_NE(log.substr(0, log.find('\n')).find("Program No"), std::string::npos) << "not a byte to the logger\n" << log;
  EXPECT_EQ(target.instrument->GetReceived().restores, 0);
}
