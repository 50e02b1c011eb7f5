// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/config_backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/user_file.h"

#include "sim_harness.h"
#include "transfer/backup_file.h"
#include "transfer_fixtures.h"

namespace {
// Runs backups against a scripted network peer and a simulated instrument, and compares the
// resulting file byte for byte with what the instrument sent. The peer answers a command by
// looking up its text in a reply table, so a test shapes the run by changing or erasing replies
// before it starts the peer. A backup asks for the file list, fetches the files one by one and
// writes them as entries of name, zero byte, four-byte little-endian length and data. Several
// tests put an older file at the target path first, because a failed run must leave it unchanged.
std::string Le32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; i++) s += static_cast<char>(v >> (8 * i) & 0xFF);
  return s;
}

// Walks the tree recursively, so a file written into a subdirectory shows up as well, and adds
// just the last path component. The names are sorted because directory iteration has no defined
// order and the callers compare with a fixed list.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    // The reply starts with an echo of the command, which must not be taken for a file name: the
    // tests below expect no "Send File send dirlist". The last line ends in CR LF, the others in
    // LF alone.
    peer.replies["Send Dirlist"] = "send dirlist\nfirst.cfg\nsecond.cfg\r\n";
    peer.replies["Send File first.cfg"] = BinaryBlock(5, first);
    peer.replies["Send File second.cfg"] = BinaryBlock(5, second);
  }
  void TearDown() override { ResetGlobals(); }
  TempWorkDir dir;
  ConsoleCapture console;
  ScriptedQuestions ask;
  NetPeer peer;
  ProgressLog progress;
  std::atomic<bool> cancel{false};
  // The second argument differs between the two calls so that the files hold different data, and a
  // mix-up of their contents would show. The lengths 100 and 20 differ for the same reason.
  const std::string first = RandomBytes(100, 1);
  const std::string second = RandomBytes(20, 2);
};
}  // namespace

// A name may have at most 39 characters: the 40 x's are refused and the 39 y's pass. A control
// character also refuses the line, while an empty line is skipped without being reported. A path
// such as "../up.cfg" passes, since names are not judged as local paths here.
TEST(Dirlist, NamesWithoutTheirLineEndsAndRefusedLines) {
  std::vector<std::string> refused;
  // The literal is split after \x01 because a hex escape takes as many hex digits as follow, and
  // "\x01d" would be the single byte 0x1D.
  auto names = DirlistNames("a.cfg\nb.cfg\r\n\n" + std::string(40, 'x') + "\nc\x01" "d\n" + std::string(39, 'y') +
                                "\n../up.cfg\r\n",
                            &refused);
  EXPECT_EQ(names, (std::vector<std::string>{"a.cfg", "b.cfg", std::string(39, 'y'), "../up.cfg"}));
  EXPECT_EQ(refused, (std::vector<std::string>{std::string(40, 'x'), "c\x01" "d"}));
  EXPECT_EQ(PrintableName("c\x01" "d"), "c\\x01d");
}

TEST_F(BackupTest, TwoFilesGiveTwoEntriesWithLengthsFromTheReplies) {
  peer.Start();
  auto inst = InstOnPeer(peer);
  const std::string path = dir.File("cal.tbf");
  // ASSERT stops the test on failure, as the comparisons below make sense only for a finished
  // backup. The captured console text then tells why it failed.
  ASSERT_EQ(BackupTo(*inst, path, progress.Callback(), cancel), 0) << console.Text();
  // The length field of the first reply says 103: the entry holds the 100 bytes after the header.
  EXPECT_EQ(dir.Read("cal.tbf"),
            std::string("first.cfg\0", 10) + Le32(100) + first + std::string("second.cfg\0", 11) + Le32(20) + second);
  EXPECT_EQ(peer.Commands(), (std::vector<std::string>{"Send Dirlist", "Send File first.cfg", "Send File second.cfg"}));
  // Checked with ASSERT because steps[1] is read next. Blocks count from 1, so the second of two
  // files reports block 2 of 2.
  ASSERT_EQ(progress.steps.size(), 2u);
  EXPECT_EQ(progress.steps[1].block, 2);
  EXPECT_EQ(progress.steps[1].blocks, 2);
  EXPECT_EQ(progress.steps[1].status, "Send File second.cfg");
}

// The list holds one good name, one of 40 characters, one with an escape byte and one that climbs
// out of the directory. The two refused names are reported and never requested. The climbing name
// goes back to the instrument as an argument and into the backup as an entry name, but it must not
// decide where something is written on this machine.
TEST_F(BackupTest, NamesFromTheInstrumentOnlyBecomeCommandArguments) {
  const std::string long_name(40, 'n');
  peer.replies["Send Dirlist"] = "send dirlist\nfirst.cfg\n" + long_name + "\nbad\x1b[2Jname\n../../etc/passwd\r\n";
  peer.replies["Send File ../../etc/passwd"] = BinaryBlock(5, "not a file of ours");
  peer.Start();
  auto inst = InstOnPeer(peer);
  // Refused lines do not count as files that could not be read, so the result is still 0.
  ASSERT_EQ(BackupTo(*inst, dir.File("cal.tbf"), progress.Callback(), cancel), 0) << console.Text();
  EXPECT_EQ(peer.Commands(),
            (std::vector<std::string>{"Send Dirlist", "Send File first.cfg", "Send File ../../etc/passwd"}));
  EXPECT_TRUE(console.Has("\"" + long_name + "\" is no file name")) << console.Text();
  // The escape byte is expected as the four visible characters \x1B, so a name from the instrument
  // cannot drive the terminal it is printed on.
  EXPECT_TRUE(console.Has("\"bad\\x1B[2Jname\" is no file name")) << console.Text();
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"cal.tbf"}) << "nothing written but the chosen file";
  const std::string backup = dir.Read("cal.tbf");
  // The 17 characters are the 16 of the path and its zero byte, which shows that the name was
  // stored whole.
  EXPECT_NE(backup.find(std::string("../../etc/passwd\0", 17)), std::string::npos);
}

// Covers both states of the target: an existing file keeps its content, and a missing one is not
// created. With no reply to the list command the run has to wait for its timeout, so the wait is
// cut to 200 ms.
TEST_F(BackupTest, AFailedFileListLeavesTheChosenFileAsItWas) {
  peer.replies.erase("Send Dirlist");
  peer.Start();
  auto inst = InstOnPeer(peer);
  inst->tcp->reply_wait_ms = 200;
  dir.Write("old.tbf", "an older backup");
  EXPECT_EQ(BackupTo(*inst, dir.File("old.tbf"), progress.Callback(), cancel), -1);
  EXPECT_EQ(dir.Read("old.tbf"), "an older backup");
  EXPECT_EQ(BackupTo(*inst, dir.File("new.tbf"), progress.Callback(), cancel), -1);
  EXPECT_FALSE(dir.Exists("new.tbf"));
  EXPECT_TRUE(console.Has("nothing was written to " + dir.File("new.tbf"))) << console.Text();
}

// Runs two backups to the same path. The first finds no earlier file and keeps the one entry it
// got, yet returns -1. That partial file is then the earlier backup which the cancelled second run
// must leave alone.
TEST_F(BackupTest, AFileTheInstrumentDoesNotSendIsNamedAndCancelKeepsTheOldFile) {
  peer.replies["Send File first.cfg"] = BinaryBlock(3, "");  // record not found
  peer.Start();
  auto inst = InstOnPeer(peer);
  // Without an earlier backup the files that came are kept, and the one missing is named.
  ASSERT_EQ(BackupTo(*inst, dir.File("cal.tbf"), progress.Callback(), cancel), -1) << console.Text();
  EXPECT_EQ(dir.Read("cal.tbf"), std::string("second.cfg\0", 11) + Le32(20) + second);
  EXPECT_TRUE(console.Has("Backup incomplete: 1 of 2 files could not be read: first.cfg (")) << console.Text();

  // Cancels from inside the progress callback, so the flag changes while the backup is running and
  // not before it starts. BackupTo gets the same atomic and can see the change.
  TransferProgress stop = [this](int, int, const std::string&) { cancel = true; };
  EXPECT_EQ(BackupTo(*inst, dir.File("cal.tbf"), stop, cancel), -1);
  EXPECT_EQ(dir.Read("cal.tbf"), std::string("second.cfg\0", 11) + Le32(20) + second);
  // The directory listing shows that neither run left a temporary file beside the target.
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"cal.tbf"});
}

// Each row lets the instrument answer for the first few files and then go quiet. With an earlier
// backup in place a partial result must not replace it, in contrast to the test above where no
// file was there.
TEST_F(BackupTest, AnInstrumentGoingSilentKeepsTheEarlierBackup) {
  const std::string third = RandomBytes(30, 3);
  peer.replies["Send Dirlist"] = "send dirlist\nfirst.cfg\nsecond.cfg\nthird.cfg\r\n";
  peer.replies["Send File third.cfg"] = BinaryBlock(5, third);
  const std::string all = std::string("first.cfg\0", 10) + Le32(100) + first + std::string("second.cfg\0", 11) +
                          Le32(20) + second + std::string("third.cfg\0", 10) + Le32(30) + third;
  struct Case {
    int answered;  // files sent before the instrument goes silent
    int result;
    const char* said;
  } cases[] = {
      {0, -1, "no file could be read from the instrument"},
      {1, -1, "Backup incomplete: 2 of 3 files could not be read: second.cfg (Timeout error), third.cfg (Timeout error)"},
      {2, -1, "Backup incomplete: 1 of 3 files could not be read: third.cfg (Timeout error)"},
      {3, 0, "Backup of 3 files saved in "},
  };
  const char* names[] = {"first.cfg", "second.cfg", "third.cfg"};
  for (const Case& c : cases) {
    NetPeer silent;
    silent.replies = peer.replies;
    // Erases the replies from index answered onwards. With answered = 1 the second and third files
    // get no reply, which gives "2 of 3 files could not be read".
    for (int i = c.answered; i < 3; i++) silent.replies.erase(std::string("Send File ") + names[i]);
    silent.Start();
    auto inst = InstOnPeer(silent);
    inst->tcp->reply_wait_ms = 200;
    ConsoleCapture said;
    // Written anew for each row, so the outcome does not depend on what the row before left
    // behind.
    dir.Write("cal.tbf", "an older backup");
    EXPECT_EQ(BackupTo(*inst, dir.File("cal.tbf"), progress.Callback(), cancel), c.result) << c.answered;
    EXPECT_TRUE(said.Has(c.said)) << said.Text();
    EXPECT_EQ(dir.Read("cal.tbf"), c.result == 0 ? all : "an older backup") << c.answered;
    // With no file read at all the message is a different one, so the sentence about the kept
    // backup is checked just for runs that got part of the files.
    if (c.result != 0 && c.answered > 0) {
      EXPECT_TRUE(said.Has("The earlier backup " + dir.File("cal.tbf") + " was kept as it was")) << said.Text();
    }
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"cal.tbf"});
  }
}

// The first file is 12 KiB and the disk 8 KiB, so the new backup cannot fit. The second pass makes
// the same disk read-only, which fails for another reason. Both must report the system's error
// text with the path and leave the old content readable.
TEST_F(BackupTest, AFullOrReadOnlyDiskKeepsTheEarlierBackup) {
  SmallDisk disk(8 * 1024);
  // Mounting needs rights that a normal user or a build machine may lack, so the test is skipped
  // there and does not fail.
  if (!disk.ok()) GTEST_SKIP() << "no right to mount a small file system";
  peer.replies["Send File first.cfg"] = BinaryBlock(5, RandomBytes(12 * 1024, 4));
  peer.Start();
  auto inst = InstOnPeer(peer);
  const std::string path = disk.path() + "cal.tbf";
  std::string why;
  ASSERT_TRUE(WriteUserFile(path, "an older backup", UserFile::Mode::kReplace, &why)) << why;
  for (const bool read_only : {false, true}) {
    ASSERT_TRUE(disk.SetReadOnly(read_only));
    ConsoleCapture said;
    EXPECT_EQ(BackupTo(*inst, path, progress.Callback(), cancel), -1);
    EXPECT_TRUE(said.Has(path + ": " + (read_only ? "Read-only file system" : "No space left on device")))
        << said.Text();
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an older backup");
  }
  ASSERT_TRUE(disk.SetReadOnly(false));
  // Looks for leftovers after both failures: a half-written file would also take up space on the
  // full disk.
  EXPECT_EQ(FilesIn(disk.path()), std::vector<std::string>{"cal.tbf"});
}

// "monday" has no extension and becomes "monday.tbf". The second call, with family_flag at 0,
// returns 0 without asking, so the prompt count stays at 1.
TEST_F(BackupTest, TheMenuCommandAsksForTheFileAndAddsTheExtension) {
  peer.Start();
  auto inst = InstOnPeer(peer);
  ask.file_answers = {dir.File("monday")};
  ASSERT_EQ(Backup(*inst, progress.Callback(), cancel), 0) << console.Text();
  EXPECT_TRUE(dir.Exists("monday.tbf"));

  inst->family_flag = 0;
  EXPECT_EQ(Backup(*inst, progress.Callback(), cancel), 0) << "nothing to back up";
  EXPECT_EQ(ask.prompts.size(), 1u) << "no dialog for an instrument outside the family";
}

class BackupSimTest : public ::testing::TestWithParam<Via> {
 protected:
  void SetUp() override { ResetGlobals(); }
  ConsoleCapture console;
  ProgressLog progress;
  std::atomic<bool> cancel{false};
};

// Compares the backup with the simulator's own file table, so the expected contents are not
// written down here. Parsing the file also checks that the writer and ParseBackupFile agree on the
// format.
TEST_P(BackupSimTest, EveryFileOfTheInstrumentIsKept) {
  SimTarget target(GetParam(), "o3-family");
  ASSERT_EQ(target.Identify(), 0);
  ASSERT_EQ(target.inst->family_flag, 1);
  const std::string path = target.dir.File("o3.tbf");
  ASSERT_EQ(BackupTo(*target.inst, path, progress.Callback(), cancel), 0) << console.Text();

  std::string bytes = target.dir.Read("o3.tbf");
  std::vector<BackupEntry> entries;
  std::string why;
  ASSERT_TRUE(ParseBackupFile(bytes, &entries, &why)) << why;
  auto files = target.instrument->Files();
  ASSERT_EQ(entries.size(), files.size());
  for (const BackupEntry& e : entries) {
    // Checked before the lookup below, since operator[] on a map would add an empty file for an
    // unknown name.
    ASSERT_TRUE(files.count(e.name)) << e.name;
    // An entry holds an offset and a length into the bytes of the backup, so the data is cut out
    // of the same string that was parsed.
    EXPECT_EQ(bytes.substr(e.offset, e.length), files[e.name]) << e.name;
  }
}

// Runs the test once over TCP and once over the serial link, and puts the link's name in the test
// name.
INSTANTIATE_TEST_SUITE_P(Links, BackupSimTest, ::testing::Values(Via::kTcp, Via::kSerial),
                         [](const auto& info) { return std::string(ViaName(info.param)); });
