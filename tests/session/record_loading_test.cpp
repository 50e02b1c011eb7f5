// SPDX-License-Identifier: GPL-3.0-or-later
// Record downloads against the simulator: the requests they send, what reaches the store and
// the data file, cancelling and a connection lost half-way.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/user_file.h"
#include "base/work_dir.h"
#include "instrument/data_file.h"
#include "instrument/record_csv.h"
#include "session/inst_operations.h"
#include "session/record_loading.h"
#include "../tools/sim_harness.h"

namespace {
constexpr time_t kNow = 1783087500;  // 3 July 2026, the instruments' clock

// A simulated instrument identified and interrogated as a window has it, with its traffic
// logged so the test sees every command.
// A request for `length` long records from the local time `from`, as Load Records makes it.
LoadRequest LongRecordsFrom(time_t from, unsigned length) {
  struct tm t;
  localtime_r(&from, &t);
  char text[32];
  strftime(text, sizeof text, "%H:%M %m-%d-%y", &t);
  LoadRequest r;
  r.start_time = text;
  r.length = length;
  r.long_recs = true;
  return r;
}

struct Loader {
  explicit Loader(const std::string& choice, Via via = Via::kTcp) : t(via, choice) {
    t.instrument->PinClock(kNow);
    EXPECT_EQ(t.Identify(), 0);
    state.has_layouts = Interrogate(*t.inst).has_layouts;
    t.inst->LogFile("traffic.log");
    hooks.gauge = [this](int p) { gauge.push_back(p); };
    hooks.show = [this](std::shared_ptr<const RecordSet> copy, int mode) {
      shown = copy;
      modes.push_back(mode);
    };
    hooks.cancelled = [this] { return cancel_after >= 0 && static_cast<int>(state.exchanges) >= cancel_after; };
  }
  // The commands sent since the log opened, "LR12 25 10" style.
  std::vector<std::string> Commands() {
    fflush(t.inst->log_file);
    std::vector<std::string> out;
    std::istringstream in(t.dir.Read("traffic.log"));
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("/Send ", 0) != 0) continue;
      const size_t slash = line.find('/', 1);
      std::string command = line.substr(slash + 1);
      // The log notes binary replies on the same line.
      const size_t note = command.find("File dump");
      if (note != std::string::npos) command.resize(note);
      out.push_back(command);
    }
    return out;
  }
  std::vector<std::string> RecordCommands() {
    std::vector<std::string> out;
    for (const std::string& c : Commands())
      if (c.rfind("LR12", 0) == 0 || c.rfind("SR12", 0) == 0 || c.rfind("LRec ", 0) == 0 || (c.rfind("frec ", 0) == 0 && c != "frec header"))
        if (c != "LRec Layout" && c != "LRec Format") out.push_back(c);
    return out;
  }
  unsigned Count() {
    return t.inst->lrec.count;
  }

  ScriptedQuestions questions;
  SimTarget t;
  RecordState state;
  RecordHooks hooks;
  std::vector<int> gauge;
  std::vector<int> modes;
  std::shared_ptr<const RecordSet> shown;
  int cancel_after = -1;
};

LoadRequest ByNumber(int start, unsigned length) {
  LoadRequest r;
  r.start_rec = start;
  r.length = length;
  r.long_recs = true;
  return r;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
}  // namespace

TEST(RecordLoading, ByNumberInOverlappingChunks) {
  struct Case {
    int start;
    unsigned length;
    std::vector<std::string> commands;
    unsigned rows;
  } cases[] = {
      {25, 40, {"LR12 25 10", "LR12 16 10", "LR12 7 8"}, 26},
      {0, 40, {"LR12 0 1"}, 1},
      // Steps of nine: the last step asks once more for the newest record.
      {9, 10, {"LR12 9 10", "LR12 0 1"}, 10},
  };
  for (const Case& c : cases) {
    Loader l("nox");
    EXPECT_EQ(LoadRecords(*l.t.inst, l.state, ByNumber(c.start, c.length), l.hooks), 0);
    EXPECT_EQ(l.RecordCommands(), c.commands) << c.start;
    EXPECT_EQ(l.Count(), c.rows);
    // Oldest first, one record every 15 minutes, no "Date" asked: the records carry their year.
    const RecordSet& r = l.t.inst->lrec;
    for (unsigned i = 1; i < r.count; i++) EXPECT_EQ(r.minutes[i] - r.minutes[i - 1], 15u);
    for (const std::string& cmd : l.Commands()) EXPECT_NE(cmd, "Date");
    ASSERT_TRUE(l.shown);
    EXPECT_EQ(l.shown->count, c.rows);
    EXPECT_EQ(l.gauge.back(), -1);
  }
}

TEST(RecordLoading, OlderInstrumentsSwitchTheirFormatAndBack) {
  Loader l("co-older");
  ASSERT_FALSE(l.state.has_layouts);
  EXPECT_EQ(LoadRecords(*l.t.inst, l.state, ByNumber(12, 12), l.hooks), 0);
  EXPECT_EQ(l.Count(), 12u);
  std::vector<std::string> tail;
  for (const std::string& c : l.Commands())
    if (c.find("Format") != std::string::npos || c.rfind("LRec ", 0) == 0) tail.push_back(c);
  // The layout is made up first (verbose, then terse), then the download in the terse form.
  const std::vector<std::string> expected{"Set Format 01", "LRec Format", "LRec 12 10", "LRec 3 3"};
  ASSERT_GE(tail.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(tail.end() - 4, tail.end()), expected);
  // By time is refused for them before anything is asked.
  LoadRequest by_time;
  by_time.start_time = "10:00 07-03-26";
  by_time.length = 20;
  const size_t before = l.Commands().size();
  EXPECT_EQ(LoadRecords(*l.t.inst, l.state, by_time, l.hooks), -1);
  for (size_t i = before; i < l.Commands().size(); i++) EXPECT_EQ(l.Commands()[i].rfind("LR12", 0), std::string::npos);
}

TEST(RecordLoading, ByTimeEndsWithAShortChunk) {
  Loader l("nox");
  // Seven records at or after 12:15 two hours back... counted from the pinned clock.
  const time_t newest = l.t.instrument->RecordTime(true, 0);
  const time_t from = newest - 16 * 900;  // record 16: the chunks bring 16..7, 7..0 (8 new), then stop
  const LoadRequest r = LongRecordsFrom(from, 100);
  const std::string text = *r.start_time;
  EXPECT_EQ(LoadRecords(*l.t.inst, l.state, r, l.hooks), 0);
  const std::vector<std::string> commands = l.RecordCommands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], std::string("LR12 ") + text + " 10");
  // The next chunk starts at the last record's time; it brings 8 of 10 and ends the load.
  EXPECT_EQ(l.Count(), 17u);  // records 16 .. 0, the repeated record 7 once
  const RecordSet& s = l.t.inst->lrec;
  for (unsigned i = 1; i < s.count; i++) EXPECT_EQ(s.minutes[i] - s.minutes[i - 1], 15u);
}

TEST(RecordLoading, ProgressiveFirstPassThenHalving) {
  EXPECT_EQ(ProgressiveResolutions(1790), (std::vector<unsigned>{256, 128, 64, 32, 16, 8, 4, 2}));
  EXPECT_EQ(ProgressiveResolutions(60), (std::vector<unsigned>{8, 4, 2}));
  EXPECT_EQ(ProgressiveResolutions(5), (std::vector<unsigned>{8, 4, 2}));
  EXPECT_EQ(ProgressiveResolutions(16), (std::vector<unsigned>{4, 2}));

  Loader l("nox");
  // The pass at 128 is cut short after its fourth request: enough to see its order.
  l.cancel_after = 0;
  l.hooks.cancelled = [&l] {
    size_t n = 0;
    for (const std::string& c : l.RecordCommands()) n += c.rfind("LR12", 0) == 0;
    return n >= 11;
  };
  EXPECT_EQ(LoadAllLongRecords(*l.t.inst, l.state, false, std::nullopt, false, l.hooks), 0);
  const std::vector<std::string> expected{"LR12 1789 1", "LR12 1533 1", "LR12 1277 1", "LR12 1021 1",
                                          "LR12 765 1",  "LR12 509 1",  "LR12 253 1",  "LR12 1661 1",
                                          "LR12 1405 1", "LR12 1149 1", "LR12 893 1"};
  EXPECT_EQ(l.RecordCommands(), expected);
  EXPECT_EQ(l.Count(), 11u);
  const RecordSet& s = l.t.inst->lrec;
  // Sorted by time: the second pass's records fall between the first's.
  for (unsigned i = 1; i < s.count; i++) EXPECT_EQ(s.minutes[i] - s.minutes[i - 1], (i >= 9 ? 256u : 128u) * 15) << i;
  EXPECT_EQ(l.gauge.back(), -1);
}

TEST(RecordLoading, ProgressiveWholeMemoryIntoTheFile) {
  Loader l("so2-older");
  // An older instrument: terse ASCII records, written as they came.
  {
    l.t.inst->lrec.max_recs = 40;
  }
  EXPECT_EQ(LoadAllLongRecords(*l.t.inst, l.state, true, std::string("all.dat"), true, l.hooks), 0);
  // Passes at 8, 4, 2: positions 0..4, then odd ones of 4 and 2.
  const std::vector<std::string> commands = l.RecordCommands();
  const std::vector<std::string> first(commands.begin(), commands.begin() + 5);
  EXPECT_EQ(first, (std::vector<std::string>{"LRec 39 1", "LRec 31 1", "LRec 23 1", "LRec 15 1", "LRec 7 1"}));
  EXPECT_EQ(commands.size(), 20u);
  EXPECT_EQ(l.Count(), 20u);
  const std::vector<std::string> lines = Lines(l.t.dir.Read("all.dat"));
  ASSERT_EQ(lines.size(), 5u + 20u);
  EXPECT_EQ(lines[0], ";;");
  EXPECT_EQ(lines[3].rfind(";; Model ", 0), 0u);
  // Each line is the record's reply text: its time first.
  EXPECT_EQ(lines[5].substr(0, 5) + " " + lines[5].substr(6, 8),
            l.t.instrument->RecordText(true, 39, false).substr(0, 14));
  EXPECT_EQ(l.gauge.back(), -1);
  EXPECT_NE(std::find(l.gauge.begin(), l.gauge.end(), 100), l.gauge.end());
  // The CSV beside it: a header row and the 20 records in time order.
  const std::vector<std::string> csv = Lines(l.t.dir.Read("all.csv"));
  ASSERT_EQ(csv.size(), 21u);
  EXPECT_EQ(csv[0].rfind("Date and time,Flags,", 0), 0u);
}

TEST(RecordLoading, FilterRecordsInChunksOfTen) {
  Loader l("pm");
  EXPECT_EQ(FRecDownload(*l.t.inst, l.state, 1, 25, std::string("filters.dat"), l.hooks), 0);
  EXPECT_EQ(l.RecordCommands(), (std::vector<std::string>{"frec 1 10", "frec 11 10", "frec 21 5"}));
  const std::vector<std::string> lines = Lines(l.t.dir.Read("filters.dat"));
  ASSERT_EQ(lines.size(), 2u + 25u);
  EXPECT_EQ(lines[0].rfind("filter samples of", 0), 0u);
  EXPECT_EQ(lines[1], "");
  // A range that does not start at the first record is fetched whole all the same.
  Loader m("pm");
  EXPECT_EQ(FRecDownload(*m.t.inst, m.state, 8, 3, std::string("f2.dat"), m.hooks), 0);
  EXPECT_EQ(m.RecordCommands(), std::vector<std::string>{"frec 8 3"});
}

TEST(RecordLoading, RealtimeAddsOnlyNewRecords) {
  Loader l("nox");
  EXPECT_FALSE(RealtimeLog(*l.t.inst, l.state, true, true, std::string("live.dat"), l.hooks));
  EXPECT_EQ(RealtimeFetch(*l.t.inst, l.state, l.hooks), 0);
  EXPECT_EQ(l.Count(), 1u);
  const size_t size = l.t.dir.Read("live.dat").size();
  // The same record again: nothing added, nothing written.
  EXPECT_EQ(RealtimeFetch(*l.t.inst, l.state, l.hooks), 0);
  EXPECT_EQ(l.Count(), 1u);
  EXPECT_EQ(l.t.dir.Read("live.dat").size(), size);
  // A quarter of an hour later the next one comes.
  l.t.instrument->PinClock(kNow + 900);
  EXPECT_EQ(RealtimeFetch(*l.t.inst, l.state, l.hooks), 0);
  EXPECT_EQ(l.Count(), 2u);
  EXPECT_EQ(l.modes.back(), 1);
  EXPECT_EQ(l.RecordCommands(), (std::vector<std::string>{"LR12 1 1", "LR12 1 1", "LR12 1 1"}));
  EXPECT_TRUE(RealtimeLog(*l.t.inst, l.state, false, false, std::nullopt, l.hooks));
  EXPECT_EQ(l.state.realtime_file, nullptr);
  EXPECT_EQ(l.Count(), 0u);
  // title line, header and two rows
  EXPECT_EQ(Lines(l.t.dir.Read("live.dat")).size(), 5u + 1u + 2u);
}

TEST(RecordLoading, CancelKeepsWhatArrived) {
  Loader l("nox");
  l.cancel_after = 4;  // two exchanges of interrogation leftovers do not count: the state counts its own
  EXPECT_EQ(LoadRecords(*l.t.inst, l.state, ByNumber(100, 100), l.hooks), 0);
  const std::vector<std::string> commands = l.RecordCommands();
  ASSERT_EQ(commands.size(), 3u);  // layout, then three chunks, then the cancel
  EXPECT_EQ(l.Count(), 28u);
  EXPECT_EQ(l.gauge.back(), -1);
}

TEST(RecordLoading, FileProblemsComeBeforeAnyRequest) {
  Loader l("nox");
  Messages messages;
  LoadRequest r = ByNumber(5, 5);
  r.save = true;
  r.filename = "no-such-dir/x.dat";
  const size_t before = l.Commands().size();
  EXPECT_EQ(LoadRecords(*l.t.inst, l.state, r, l.hooks), -1);
  EXPECT_EQ(l.Commands().size(), before);
  EXPECT_TRUE(messages.Has("Unable to open \"no-such-dir/x.dat\" for S/LREC log file."));
  r.filename.reset();
  EXPECT_EQ(LoadRecords(*l.t.inst, l.state, r, l.hooks), -1);
  EXPECT_TRUE(messages.Has("NULL filename for S/LREC log file."));
  EXPECT_EQ(l.Commands().size(), before);
}

TEST(RecordLoading, LostConnectionKeepsRowsInStoreAndTheFileWhole) {
  // Created anew, the old file stays as it was; appended, the rows before the loss stay in it.
  for (const bool create : {true, false}) {
    Loader l("nox");
    prefs.inst_datafile_create = create;
    Messages messages;
    l.t.dir.Write("cut.dat", "old\n");
    LoadRequest r = ByNumber(40, 41);
    r.save = true;
    r.filename = "cut.dat";
    // The third chunk's request drops the connection.
    l.hooks.cancelled = [&l] {
      if (l.RecordCommands().size() == 2) {
        sim::Faults f;
        f.drop = 1;
        l.t.instrument->SetFaults(f);
      }
      return false;
    };
    EXPECT_EQ(LoadRecords(*l.t.inst, l.state, r, l.hooks), -1);
    EXPECT_TRUE(messages.Has("Aborting S/LREC transactions due to error in communications."));
    EXPECT_EQ(l.Count(), 19u);
    const std::vector<std::string> lines = Lines(l.t.dir.Read("cut.dat"));
    if (create) {
      EXPECT_EQ(lines, std::vector<std::string>{"old"});
      EXPECT_TRUE(messages.Has("\"" + l.t.dir.File("cut.dat") + "\" was left as it was."));
    } else {
      EXPECT_EQ(lines.size(), 1u + 6u + 19u);
      EXPECT_TRUE(messages.Has("19 records ("));
    }
  }
}

TEST(RecordLoading, DataFilesFollowTheirOwnCreateOrAppend) {
  struct Case {
    bool datafile_create, logfile_create;
    size_t lines;  // after 20 records and then 10 more to the same name
  } cases[] = {
      {true, true, 6 + 10},
      {true, false, 6 + 10},
      {false, true, 6 + 20 + 6 + 10},
      {false, false, 6 + 20 + 6 + 10},
  };
  for (const Case& c : cases) {
    Loader l("nox");
    Messages messages;
    prefs.inst_datafile_create = c.datafile_create;
    prefs.logfile_create = c.logfile_create;
    for (unsigned n : {20u, 10u}) {
      LoadRequest r = ByNumber(30, n);
      r.save = true;
      r.filename = "app.dat";
      EXPECT_EQ(LoadRecords(*l.t.inst, l.state, r, l.hooks), 0);
    }
    const std::vector<std::string> lines = Lines(l.t.dir.Read("app.dat"));
    EXPECT_EQ(lines.size(), c.lines) << c.datafile_create << c.logfile_create;
    // Each download says once where its records went, how many and from when to when.
    const RecordSet& s = l.t.inst->lrec;
    const std::string said = "10 records (" + s.TimeAt(0) + " " + s.DateAt(0) + " to " + s.TimeAt(9) + " " +
                             s.DateAt(9) + ") saved in " + l.t.dir.File("app.dat");
    EXPECT_TRUE(messages.Has(said)) << said;
  }
}

TEST(RecordLoading, ADownloadOnAFullDiskLeavesTheOldFile) {
  SmallDisk disk(32 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "no right to mount a small file system";
  for (const bool create : {true, false}) {
    Loader l("nox");
    Messages messages;
    prefs.inst_datafile_create = create;
    const std::string path = disk.path() + "full.dat";
    std::string why;
    ASSERT_TRUE(WriteUserFile(path, std::string(8 * 1024, 'o') + "\n", UserFile::Mode::kReplace, &why));
    LoadRequest r = ByNumber(1500, 1000);
    r.save = true;
    r.filename = path;
    EXPECT_EQ(LoadRecords(*l.t.inst, l.state, r, l.hooks), -1);
    EXPECT_TRUE(messages.Has("Unable to write \"" + path + "\": No space left on device.")) << create;
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (create) {
      EXPECT_EQ(text, std::string(8 * 1024, 'o') + "\n");
    } else {
      // The old file, then whole lines only.
      EXPECT_EQ(text.substr(0, 8 * 1024 + 1), std::string(8 * 1024, 'o') + "\n");
      EXPECT_GT(text.size(), 8u * 1024 + 1);
      EXPECT_EQ(text.back(), '\n');
    }
    // The program goes on: the next download to a file that fits works.
    r.filename = "fits.dat";
    r.length = 5;
    EXPECT_EQ(LoadRecords(*l.t.inst, l.state, r, l.hooks), 0);
  }
}

TEST(RecordLoading, ByTimeReturnsTheCountAsked) {
  Loader l("nox");
  const time_t newest = l.t.instrument->RecordTime(true, 0);
  const LoadRequest r = LongRecordsFrom(newest - 100 * 900, 50);
  EXPECT_EQ(LoadRecords(*l.t.inst, l.state, r, l.hooks), 0);
  // Chunks of ten; each after the first asks again for the last record it has.
  const std::vector<std::string> commands = l.RecordCommands();
  ASSERT_EQ(commands.size(), 6u);
  for (size_t i = 0; i < 5; i++) EXPECT_EQ(commands[i].substr(commands[i].size() - 3), " 10") << commands[i];
  EXPECT_EQ(commands[5].substr(commands[5].size() - 2), " 5");
  EXPECT_EQ(l.Count(), 50u);
  const RecordSet& s = l.t.inst->lrec;
  for (unsigned i = 1; i < s.count; i++) EXPECT_EQ(s.minutes[i] - s.minutes[i - 1], 15u);
  EXPECT_EQ(l.shown->count, 50u);
}

// Run by the test below in a process of its own, which it kills in the middle of the download.
TEST(RecordLoadingChild, DISABLED_DownloadUntilKilled) {
  const char* dir = getenv("TAVOX_KILL_DIR");
  const char* create = getenv("TAVOX_KILL_CREATE");
  if (!dir || !create) GTEST_SKIP();
  Loader l("nox");
  prefs.inst_datafile_create = create[0] == '1';
  // Killed, this process leaves no temporary folder of its own behind.
  std::filesystem::remove_all(l.t.dir.path());
  tavox_path = dir;
  l.hooks.cancelled = [] {
    // One byte per chunk tells the parent how far the download has come.
    [[maybe_unused]] const ssize_t w = write(3, "c", 1);
    return false;
  };
  LoadRequest r = ByNumber(1700, 1700);
  r.save = true;
  r.filename = "killed.dat";
  for (;;) LoadRecords(*l.t.inst, l.state, r, l.hooks);
}

TEST(RecordLoading, AKillMidDownloadLeavesTheOldFileOrWholeLines) {
  for (const bool create : {true, false}) {
    TempWorkDir dir;
    dir.Write("killed.dat", "old line\n");
    int ticks[2];
    ASSERT_EQ(pipe(ticks), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(ticks[1], 3);
      setenv("TAVOX_KILL_DIR", dir.path().c_str(), 1);
      setenv("TAVOX_KILL_CREATE", create ? "1" : "0", 1);
      execl("/proc/self/exe", "child", "--gtest_also_run_disabled_tests",
            "--gtest_filter=RecordLoadingChild.DISABLED_DownloadUntilKilled", nullptr);
      _exit(127);
    }
    close(ticks[1]);
    // Killed after some chunks of its second download: a first one has then been written whole.
    int seen = 0;
    char c;
    while (seen < 190 + 40 && read(ticks[0], &c, 1) == 1) ++seen;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ticks[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own, having seen " << seen;
    ASSERT_EQ(seen, 230);
    const std::string text = dir.Read("killed.dat");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = Lines(text);
    if (create) {
      // The first download replaced the file whole; the second had not ended.
      EXPECT_EQ(lines.size(), 6u + 1700u);
    } else {
      EXPECT_EQ(lines[0], "old line");
      // Every record line is whole: as many fields as the first record line has.
      auto fields = [](const std::string& line) {
        std::istringstream in(line);
        size_t n = 0;
        for (std::string word; in >> word;) ++n;
        return n;
      };
      size_t columns = 0;
      for (const std::string& line : lines) {
        if (line.empty() || line[0] == ';' || line == "old line" || line.rfind("Time", 0) == 0) continue;
        if (columns == 0) columns = fields(line);
        EXPECT_EQ(fields(line), columns) << line;
      }
      EXPECT_GT(lines.size(), 1u + 6u + 1700u);
    }
  }
}

// The file's own words: five header lines, the title line, then the rows as FormatRec makes them.
TEST(DataFile, HeaderTitleAndRowsByteForByte) {
  ResetGlobals();
  vekInst inst;
  inst.inst_name = "64C";
  inst.program_code = "P412";
  inst.clink_code = "C77";
  inst.layout_capable = false;
  RecordSet recs("LRec", 4);
  InitRecordSet(recs);
  recs.max_data = 3;
  recs.titles = {"NO", "Flags", "NOx"};
  recs.types = {'f', 'L', 'n'};
  strcpy(recs.times[0].data(), "14:05");
  strcpy(recs.dates[0].data(), "07-03-26");
  recs.SetFloat(0, 0, 1.5f);
  recs.data[1][0] = 9;
  recs.SetInt(2, 0, -4);
  recs.minutes[0] = set_timestamp("14:05", "07-03-26");
  recs.count = 1;
  struct tm when{};
  when.tm_year = 126, when.tm_mon = 6, when.tm_mday = 3, when.tm_hour = 14, when.tm_min = 5, when.tm_sec = 9;
  when.tm_isdst = -1;
  const time_t now = mktime(&when);
  EXPECT_EQ(DataFileHeader("a.dat", inst, false, now),
            ";;\n;; a.dat Fri Jul  3 14:05:09 2026\n;;\n;; Model 64C (prog P412, clink C77)\n;;\n");
  EXPECT_EQ(DataFileHeader("a.dat", inst, true, now),
            ";;\n;; a.dat Fri Jul  3 14:05:09 2026\n;;\n;; Model 64C (prog P412)\n;;\n");
  inst.family_flag = 1;
  EXPECT_EQ(DataFileHeader("a.dat", inst, false, now).substr(43), "Model 64C (prog P412)\n;;\n");
  EXPECT_EQ(DataFileTitleLine(inst, recs), "Time   Date    Flags       NO      NOx\n");
  EXPECT_EQ(DataFileRows(inst, recs, 0, 1), "14:05  07-03-26 LH------      1.5       -4\n");
  EXPECT_EQ(ProgressiveLine("12:00 07-03-26\n1.5 2\n12:15 07-03-26 3", '\n'), "12:00 07-03-261.5 2\n12:15 07-03-26 3\n");
  EXPECT_EQ(IsoDateTime(set_timestamp("14:05", "07-03-26")), "2026-07-03T14:05");
  EXPECT_EQ(CsvFileName("x 070326 1405.dat"), "x 070326 1405.csv");
  recs.titles[2] = "=cmd,x";
  EXPECT_EQ(Lines(RecordsCsv(inst, recs))[0], "Date and time,Flags,NO,\"'=cmd,x\"");
  EXPECT_EQ(Lines(RecordsCsv(inst, recs))[1], "2026-07-03T14:05,LH------,1.5,-4");
}
