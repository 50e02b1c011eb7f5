// SPDX-License-Identifier: GPL-3.0-or-later
// tavox-collect run as a service runs it, against instruments of the simulator in this process
// whose clock the test moves.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <netinet/in.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "collect_fixture.h"
#include "collect_config.h"
#include "collect_files.h"
#include "instrument/rec_parse.h"
#include "links/port.h"
#include "settings/directory.h"
#include "sim_simulator.h"
#include "test_support.h"
#include "tool_run.h"

namespace {
using namespace collect_test;

// Each line is parsed as a section of its own. ParseCollectSection hands the problem back as text,
// "" when there is none, so a case passes only when the text holds the key, the value and the
// reason together.
TEST(CollectConfigTest, BadEntriesNameKeyValueAndReason) {
  struct Case {
    const char* line;
    // Looked for anywhere in the message, so a case may give just its telling part, as
    // "interval=15min: must be" does.
    const char* expected;
  } cases[] = {
      {"interval=0", "interval=0: must be a whole number of minutes, 1..1440"},
      {"interval=15min", "interval=15min: must be"},
      {"retries=11", "retries=11: must be a whole number, 0..10"},
      {"stores=all", "stores=all: must be long, short or both"},
      {"tcpip=127.0.0.1:99999", "\"127.0.0.1:99999\" is not host or host:port"},
      {"first_records=0", "first_records=0: must be"},
      {"logger=127.0.0.1:9883", "logger=127.0.0.1:9883: must be the logger's host[:port] and its addresses"},
      {"logger=127.0.0.1 5 200", "\"200\" is not an address 1..127"},
      {"colour=red", "colour=red: unknown key"},
      {"just words", "not a key=value line"},
  };
  for (const Case& c : cases) {
    // A fresh config for each case, so that nothing an earlier line set can carry over into the
    // next.
    CollectConfig config;
    const std::string problem = ParseCollectSection(std::string("[Collect]\n") + c.line + "\n", config);
    EXPECT_NE(problem.find(c.expected), std::string::npos) << c.line << " gave: " << problem;
  }
  // Keys of other sections are not ours; ours are read without regard to case.
  CollectConfig config;
  // interval=0 is refused under [Collect] (the first case above) but passes under [General].
  // "Interval" and "Both" show that case is ignored in the key and in the value.
  EXPECT_EQ(ParseCollectSection("[General]\ninterval=0\n[Collect]\nInterval=30\nstores=Both\n", config), "");
  EXPECT_EQ(config.interval_minutes, 30u);
  EXPECT_TRUE(config.long_recs && config.short_recs);

  // An unknown location is no parse error: the section parses to "", and the name is refused only
  // when CollectTargets looks it up in the directory, emptied here so that "Nowhere" cannot be in
  // it.
  ClearDirectory();
  config = {};
  ASSERT_EQ(ParseCollectSection("[Collect]\nlocations=Nowhere\n", config), "");
  std::vector<CollectTarget> targets;
  EXPECT_NE(CollectTargets(config, targets).find("locations=Nowhere: no location of that name"), std::string::npos);
}

TEST(CollectFilesTest, NewestRecordReadBack) {
  const std::string data =
      ";;\n;; x.dat Fri Jul  3 14:05:09 2026\n;;\nTime   Date    Flags\n"
      "23:58  12-31-26 A 1.0\n00:01  01-01-27 A 2.0\n00:0";  // a torn tail is no record
  // The last line that ends in a line feed counts, so "00:0" is passed over for the line before
  // it. The date reads month-day-year with two digits for the year: 01-01-27 is 1 January 2027.
  EXPECT_EQ(NewestDataLine(data)->minutes, MinuteCount(2027, 1, 1, 0, 1));
  EXPECT_EQ(NewestDataLine(data)->text, "00:01  01-01-27 A 2.0");
  // Title lines alone give no newest record. A collection round then has no held record to begin
  // after and takes first_records instead.
  EXPECT_FALSE(NewestDataLine(";;\nTime Date\n"));
  const auto csv = NewestCsvLine("Date and time,Flags\n2026-07-03T14:05,A,1\r\n");
  EXPECT_EQ(csv->minutes, MinuteCount(2026, 7, 3, 14, 5));
  // The text comes back without its "\r\n": a round compares it with freshly made rows to find the
  // record it already holds, and a stray "\r" would make them differ.
  EXPECT_EQ(csv->text, "2026-07-03T14:05,A,1");
  EXPECT_EQ(MinuteText(MinuteCount(2027, 1, 1, 0, 1)), "00:01 01-01-27");
  // The slash and the spaces become "_", so the name stays one path component; its dots are
  // harmless there. A bare ".." would still name the parent directory, hence the "_" put before
  // it.
  EXPECT_EQ(FileNamePart("../a b/c"), ".._a_b_c");
  EXPECT_EQ(FileNamePart(".."), "_..");
}

TEST_F(Collect, RefusesABadEntryAtStart) {
  WriteIni("tcpip=127.0.0.1:1\ninterval=0\n");
  const ToolRun run = RunTool(TAVOX_COLLECT, {"--once"});
  // 2 stands for settings that cannot be used; a round in which an instrument failed or was
  // skipped ends with 1, as the tests further down expect.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("[Collect] interval=0: must be a whole number of minutes"), std::string::npos) << run.err;
}

// Three rounds with the clock moving on, across the year's end: every record once, in order.
TEST_F(Collect, ThreeRoundsGiveEveryRecordOnce) {
  uint16_t port;
  auto instrument = AddInstrument(&port);
  WriteIni("tcpip=" + Address(port) + "\nstores=both\nfirst_records=25\n");
  const time_t start = LocalTime(2026, 12, 31, 23, 20);
  // Each round is a new process, so the place to go on from comes from the files alone.
  // first_records counts in the first round only, when they are still empty.
  for (int later : {0, 30, 75}) {
    instrument->PinClock(start + later * 60);
    const ToolRun run = RunTool(TAVOX_COLLECT, {"--once"});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const std::string base = "127.0.0.1_" + std::to_string(port);
  const uint32_t t0 = Minutes(start);
  // Short records come every minute: 25 of them up to 23:20 begin at t0 - 24, and the last round,
  // 75 minutes on, ends at 00:35 of the new year.
  ExpectRun(RecordMinutes(dir_.Read(base + "-srec.dat"), false), t0 - 24, t0 + 75, 1, "short data file");
  ExpectRun(RecordMinutes(dir_.Read(base + "-srec.csv"), true), t0 - 24, t0 + 75, 1, "short CSV");
  // Long records fall on the quarter hour: at 23:20 the newest is 23:15, t0 - 5, and 24 steps of
  // 15 minutes before it is the first. At 00:35 the newest is 00:30, t0 + 70.
  ExpectRun(RecordMinutes(dir_.Read(base + "-lrec.dat"), false), t0 - 5 - 24 * 15, t0 + 70, 15, "long data file");
  ExpectRun(RecordMinutes(dir_.Read(base + "-lrec.csv"), true), t0 - 5 - 24 * 15, t0 + 70, 15, "long CSV");
  // One header each: the later rounds only appended.
  const std::string data = dir_.Read(base + "-srec.dat");
  EXPECT_EQ(data.find(";; Model"), data.rfind(";; Model"));

  const ToolRun status = RunTool(TAVOX_COLLECT, {"--status"});
  EXPECT_EQ(status.status, 0);
  EXPECT_NE(status.out.find(Address(port) + "\tshort\tlast record: 2027-01-01T00:35\tlast error: none"),
            std::string::npos)
      << status.out;
}

// The instrument's clock set back an hour between rounds (the end of summer time): the records
// of the repeated hour come too, once each, in the order the instrument made them.
TEST_F(Collect, ClockSetBackGivesEveryRecordOnce) {
  uint16_t port;
  auto instrument = AddInstrument(&port);
  WriteIni("tcpip=" + Address(port) + "\nstores=both\nfirst_records=30\n");
  const time_t start = LocalTime(2026, 11, 10, 2, 50);
  instrument->PinClock(start);
  ASSERT_EQ(RunTool(TAVOX_COLLECT, {"--once"}).status, 0);
  instrument->PinClock(start + 10 * 60 + 30);
  // After this, times such as 02:30 occur twice, so a time alone no longer tells which record a
  // file holds; the round compares the whole text of the line as well.
  instrument->SetClock(instrument->Now() - 3600);
  for (int later : {30, 100}) {
    instrument->PinClock(start + later * 60 + 30);
    const ToolRun run = RunTool(TAVOX_COLLECT, {"--once"});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const std::string base = "127.0.0.1_" + std::to_string(port);
  for (const bool long_recs : {false, true}) {
    for (const bool csv : {false, true}) {
      const std::string name = base + (long_recs ? "-lrec" : "-srec") + (csv ? ".csv" : ".dat");
      const std::string text = dir_.Read(name);
      const std::vector<uint32_t> got = RecordMinutes(text, csv);
      std::vector<uint32_t> made;
      // RecordTime counts back from the newest record, 0. Running k down from got.size() - 1 to 0
      // therefore lists the oldest first, the order of the file. The test comes before the
      // decrement, so an empty file gives no turn at all.
      for (size_t k = got.size(); k-- > 0;) made.push_back(Minutes(instrument->RecordTime(long_recs, static_cast<unsigned>(k))));
      EXPECT_EQ(got, made) << name;
      // A repeated time is another record: no line comes twice.
      std::istringstream in(text);
      std::set<std::string> lines;
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != ';') {
          // insert().second is false when the line is in the set already. Title lines go in too,
          // and so may occur once only.
          EXPECT_TRUE(lines.insert(line).second) << name << ": " << line;
        }
      }
    }
  }
  // 30 from the first round and one for each of the 100 minutes the clock was moved on; setting it
  // back takes none away.
  EXPECT_EQ(RecordMinutes(dir_.Read(base + "-srec.dat"), false).size(), 130u);
}

// Records that the instrument makes while a round runs come in that round or the next, once.
TEST_F(Collect, RecordsArrivingDuringARoundComeOnce) {
  const time_t now = LocalTime(2026, 7, 3, 14, 7);
  std::string base;
  auto instrument = SlowInstrument(now, 100, 60, &base);
  ChildGuard child(StartCollect("--once"));
  // Ten rows of the 60 show that the download is under way, so the clock moves on in the middle of
  // it.
  ASSERT_TRUE(WaitUntil([&] { return RecordMinutes(dir_.Read(base + "-srec.dat"), false).size() >= 10; }, 60000));
  instrument->PinClock(now + 7 * 60);
  int status = 0;
  const pid_t pid = child.pid();
  ASSERT_EQ(child.Wait(&status), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  instrument->SetFaults({});
  ASSERT_EQ(RunTool(TAVOX_COLLECT, {"--once"}).status, 0);
  // Which of the two rounds took the seven new records depends on timing, so only the sum is
  // checked: 60 + 7 records from t - 59 to t + 7, without a gap.
  const uint32_t t = Minutes(now);
  ExpectRun(RecordMinutes(dir_.Read(base + "-srec.dat"), false), t - 59, t + 7, 1, "data file");
  ExpectRun(RecordMinutes(dir_.Read(base + "-srec.csv"), true), t - 59, t + 7, 1, "CSV");
}

// The addresses of a dialing-directory location, in turn on its serial line.
TEST_F(Collect, SerialLocationAddressesInTurn) {
  const sim::InstrumentChoice a = Choice("nox:5"), b = Choice("co:7");
  sim::SerialLine* line = sim_.AddSerial({a, b});
  ASSERT_NE(line, nullptr) << sim_.error();
  const time_t now = LocalTime(2026, 3, 29, 1, 30);
  for (auto& instrument : sim_.Instruments()) instrument->PinClock(now);
  // The location leads to the line in three steps: locations=Quay names the directory entry, its
  // com_port=1 names com1, and that is the simulator's device. The polling configuration gives the
  // addresses, each with files of its own, Quay-5 and Quay-7.
  dir_.Write("tavox.ini", "[Ports]\ncom1=" + line->path() +
                              "\n\n[Collect]\nlocations=Quay\nstores=short\nfirst_records=12\n\n"
                              "[Directory]\nlocation=Quay\ncom_port=1\nbaud_rate=9600\npolling_configuration=5 7\n");
  const ToolRun run = RunTool(TAVOX_COLLECT, {"--once"});
  ASSERT_EQ(run.status, 0) << run.err;
  const uint32_t t = Minutes(now);
  for (const char* base : {"Quay-5", "Quay-7"})
    ExpectRun(RecordMinutes(dir_.Read(std::string(base) + "-srec.dat"), false), t - 11, t, 1, base);
}

// The addresses behind an ESC 8832 logger, in turn on its own connection.
TEST_F(Collect, LoggerAddressesInTurn) {
  const sim::InstrumentChoice a = Choice("nox:5"), b = Choice("co:7");
  sim::NetEndpoint* logger = sim_.AddLogger({a, b});
  ASSERT_NE(logger, nullptr) << sim_.error();
  const time_t now = LocalTime(2026, 10, 25, 2, 30);
  for (auto& instrument : sim_.Instruments()) instrument->PinClock(now);
  // The port belongs to the logger and the numbers after it to the instruments. CollectInstrument
  // sets the high bit on each address: 5 becomes 0x85, 7 becomes 0x87.
  WriteIni("logger=" + Address(logger->port()) + " 5 7\nstores=short\nfirst_records=12\n");
  const ToolRun run = RunTool(TAVOX_COLLECT, {"--once"});
  ASSERT_EQ(run.status, 0) << run.err;
  const uint32_t t = Minutes(now);
  for (const char* address : {"-5", "-7"}) {
    const std::string base = "127.0.0.1_" + std::to_string(logger->port()) + address;
    ExpectRun(RecordMinutes(dir_.Read(base + "-srec.dat"), false), t - 11, t, 1, base.c_str());
  }
}

// Two serial lines are read at the same time: the fast line's instrument is done while the slow
// one's download, listed first, still runs.
TEST_F(Collect, SerialLinesReadInParallel) {
  const sim::InstrumentChoice a = Choice("nox:5"), b = Choice("co:7");
  sim::SerialLine* slow_line = sim_.AddSerial({a});
  ASSERT_NE(slow_line, nullptr) << sim_.error();
  sim::SerialLine* fast_line = sim_.AddSerial({b});
  ASSERT_NE(fast_line, nullptr) << sim_.error();
  const time_t now = LocalTime(2026, 7, 3, 14, 7);
  for (auto& instrument : sim_.Instruments()) instrument->PinClock(now);
  sim::Faults slow;
  slow.delay_ms = 150;
  // Only this line's instrument answers late, so the two downloads drift apart enough to be told
  // from reading in turn.
  slow_line->instruments()[0]->SetFaults(slow);
  dir_.Write("tavox.ini", "[Instrument]\ninst_timeout=1000\n\n[Ports]\ncom1=" + slow_line->path() + "\ncom2=" +
                              fast_line->path() +
                              "\n\n[Collect]\nlocations=Slow,Fast\nstores=short\nfirst_records=150\n\n"
                              "[Directory]\nlocation=Slow\ncom_port=1\nbaud_rate=9600\npolling_configuration=5\n"
                              "location=Fast\ncom_port=2\nbaud_rate=9600\npolling_configuration=7\n");
  ChildGuard child(StartCollect("--once"));
  ASSERT_TRUE(WaitUntil([&] { return RecordMinutes(dir_.Read("Fast-7-srec.dat"), false).size() >= 150; }, 60000));
  // Read in turn, Slow would come first and have its 150 records before Fast had any. Fewer here,
  // with Fast complete, means that both were running together.
  EXPECT_LT(RecordMinutes(dir_.Read("Slow-5-srec.dat"), false).size(), 150u) << "the slow line was read first";
  int status = 0;
  const pid_t pid = child.pid();
  ASSERT_EQ(child.Wait(&status), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const uint32_t t = Minutes(now);
  for (const char* base : {"Slow-5", "Fast-7"})
    ExpectRun(RecordMinutes(dir_.Read(std::string(base) + "-srec.dat"), false), t - 149, t, 1, base);
}

// A line that a running tavox holds (its lock on the device) is skipped with the reason.
TEST_F(Collect, SerialLineHeldByTavoxIsSkipped) {
  const sim::InstrumentChoice a = Choice("nox:5");
  sim::SerialLine* line = sim_.AddSerial({a});
  ASSERT_NE(line, nullptr) << sim_.error();
  // Lives to the end of the test, so the lock is held for the whole of the tool's run in its own
  // process.
  vekPort held(1, 9600);
  held.device_path = line->path();
  ASSERT_EQ(held.PortInit(), 0);  // what tavox does when it opens the line
  dir_.Write("tavox.ini", "[Ports]\ncom1=" + line->path() +
                              "\n\n[Collect]\nlocations=Quay\nretries=0\n\n"
                              "[Directory]\nlocation=Quay\ncom_port=1\npolling_configuration=5\n");
  const ToolRun run = RunTool(TAVOX_COLLECT, {"--once"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Quay address 5: skipped: the serial line COM1 cannot be opened: " + line->path() +
                         " is in use by another program."),
            std::string::npos)
      << run.err;
  // Data files are opened only after the instrument has been identified, so a skipped line leaves
  // none behind, not even an empty one.
  EXPECT_FALSE(dir_.Exists("Quay-5-lrec.dat"));
}

// Stopped in the middle of its first download, by SIGKILL (a crash, a power cut) or by SIGTERM
// (which ends after the exchange in progress): the files hold whole lines only, and the next
// round fills in the rest, no record missing, none twice.
struct Interruption {
  int signal;
  const char* mode;  // the interrupted run's option: --once, or none for the schedule
  int exit_status;   // -1: killed
};

// Joins the fixture's simulator and directory with the parameter, so one test body serves both
// signals.
class CollectInterrupted : public Collect, public ::testing::WithParamInterface<Interruption> {};

TEST_P(CollectInterrupted, NextRoundLeavesNoGapNoRepeat) {
  const Interruption how = GetParam();
  const time_t now = LocalTime(2026, 7, 3, 14, 7);
  std::string base;
  auto instrument = SlowInstrument(now, 150, 150, &base);

  const pid_t pid = StartCollect(how.mode);
  ChildGuard child(pid);
  // At 20 of 150 records the signal lands inside the download, with rows already in the files for
  // the next round to go on from.
  ASSERT_TRUE(WaitUntil([&] { return RecordMinutes(dir_.Read(base + "-srec.dat"), false).size() >= 20; }, 60000));
  kill(pid, how.signal);
  int status = 0;
  ASSERT_EQ(child.Wait(&status), pid);
  // A process ended by a signal has no exit status; -1 stands in for it, to match the table.
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, how.exit_status);
  EXPECT_LT(RecordMinutes(dir_.Read(base + "-srec.dat"), false).size(), 150u) << "the download should still have run";
  // The state file is written after the fetch has ended. SIGTERM leaves time for that, SIGKILL
  // does not, so the reason is looked for only here.
  if (how.signal == SIGTERM) {
    EXPECT_EQ(ReadCollectState(dir_.File(base + "-srec.state")).last_error, "stopped before the download ended");
  }

  instrument->SetFaults({});
  const ToolRun run = RunTool(TAVOX_COLLECT, {"--once"});
  ASSERT_EQ(run.status, 0) << run.err;
  const uint32_t t = Minutes(now);
  // A kill may fall between the two files, as rows go to the data file first. If it ended at t -
  // 100 and the CSV copy at t - 110, the next fetch begins after t - 110, and the data file skips
  // rows until it meets its own last line.
  ExpectRun(RecordMinutes(dir_.Read(base + "-srec.dat"), false), t - 149, t, 1, "data file");
  ExpectRun(RecordMinutes(dir_.Read(base + "-srec.csv"), true), t - 149, t, 1, "CSV");
  for (const char* suffix : {"-srec.dat", "-srec.csv"}) EXPECT_EQ(dir_.Read(base + suffix).back(), '\n') << suffix;
}

// With no option the tool runs on its schedule and would not end by itself, so the exit status 0
// is SIGTERM's doing. The last argument names the cases Kill and Term in the test's output.
INSTANTIATE_TEST_SUITE_P(Signals, CollectInterrupted,
                         ::testing::Values(Interruption{SIGKILL, "--once", -1}, Interruption{SIGTERM, nullptr, 0}),
                         [](const auto& info) { return std::string(info.param.signal == SIGKILL ? "Kill" : "Term"); });

// A station that does not answer ends its own round with one line; the others go on.
TEST_F(Collect, ADeadStationFailsAloneAndStatusSaysWhy) {
  uint16_t port;
  AddInstrument(&port);
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // Port 0 lets the system choose a free port, which getsockname then reads back. The socket never
  // listens, so after the close a connection to that port finds nobody.
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  const uint16_t dead = ntohs(address.sin_port);
  close(probe);  // nothing listens there now

  // The dead station is listed first, so the other's records show that its failure did not end the
  // run. retries=0 leaves it a single attempt.
  WriteIni("tcpip=" + Address(dead) + " " + Address(port) + "\nretries=0\nfirst_records=5\n");
  const ToolRun run = RunTool(TAVOX_COLLECT, {"--once"});
  // One failed station is enough for status 1, although the other delivered its five records.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(Address(dead) + ": no answer; giving up until the next round"), std::string::npos) << run.err;
  EXPECT_EQ(RecordMinutes(dir_.Read("127.0.0.1_" + std::to_string(port) + "-lrec.dat"), false).size(), 5u);
  const ToolRun status = RunTool(TAVOX_COLLECT, {"--status"});
  // NoteFailure writes the state file even when no record was ever fetched: the last record stays
  // empty, shown as "none", beside the reason.
  EXPECT_NE(status.out.find(Address(dead) + "\tlong\tlast record: none\tlast error: no answer"), std::string::npos)
      << status.out;
}
}  // namespace
