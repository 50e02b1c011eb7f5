// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The collector's tests: instruments of the simulator in the test's process, whose clock the
// test moves, and tavox-collect run against them in a working directory of the test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "collect_files.h"
#include "instrument/rec_parse.h"
#include "sim_simulator.h"
#include "test_support.h"

namespace collect_test {
inline time_t LocalTime(int year, int month, int day, int hour, int minute) {
  struct tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = hour, t.tm_min = minute;
  t.tm_isdst = -1;
  return mktime(&t);
}

// The minute counts of a data file's (or CSV's) record lines, in file order.
inline std::vector<uint32_t> RecordMinutes(const std::string& text, bool csv) {
  std::vector<uint32_t> minutes;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto m = csv ? NewestCsvLine(line + "\n") : NewestDataLine(line + "\n");
    if (m) minutes.push_back(m->minutes);
  }
  return minutes;
}

// Every record exactly once, `step` minutes apart, from `first` to `last`.
inline void ExpectRun(const std::vector<uint32_t>& minutes, uint32_t first, uint32_t last, uint32_t step, const char* what) {
  ASSERT_FALSE(minutes.empty()) << what;
  EXPECT_EQ(minutes.front(), first) << what;
  EXPECT_EQ(minutes.back(), last) << what;
  for (size_t i = 1; i < minutes.size(); ++i) ASSERT_EQ(minutes[i] - minutes[i - 1], step) << what << " line " << i;
}

inline uint32_t Minutes(time_t when) {
  struct tm t;
  localtime_r(&when, &t);
  return MinuteCount(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
}

class Collect : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TAVOX", dir_.path().c_str(), 1);
    std::string error;
    ASSERT_TRUE(sim::ParseInstrumentChoice("nox", &choice_, &error)) << error;
  }
  void TearDown() override { unsetenv("TAVOX"); }

  std::shared_ptr<sim::Instrument> AddInstrument(uint16_t* port) {
    sim::NetEndpoint* endpoint = sim_.AddTcp(choice_);
    EXPECT_NE(endpoint, nullptr) << sim_.error();
    *port = endpoint->port();
    return endpoint->instruments()[0];
  }
  // `sections` go before [Collect].
  void WriteIni(const std::string& collect, const std::string& sections = "") {
    dir_.Write("tavox.ini", sections + "[Instrument]\ninst_timeout=1000\n\n[Collect]\n" + collect);
  }
  // An instrument of the simulator by its command-line name ("nox:5").
  static sim::InstrumentChoice Choice(const char* text) {
    sim::InstrumentChoice choice;
    std::string error;
    EXPECT_TRUE(sim::ParseInstrumentChoice(text, &choice, &error)) << text << ": " << error;
    return choice;
  }
  static std::string Address(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }
  // An instrument at `now` whose every reply waits `delay_ms`, collected for its short records;
  // *base is where its files' names begin.
  std::shared_ptr<sim::Instrument> SlowInstrument(time_t now, int delay_ms, unsigned first_records, std::string* base) {
    uint16_t port;
    auto instrument = AddInstrument(&port);
    instrument->PinClock(now);
    sim::Faults slow;
    slow.delay_ms = delay_ms;
    instrument->SetFaults(slow);
    WriteIni("tcpip=" + Address(port) + "\nstores=short\nfirst_records=" + std::to_string(first_records) + "\n");
    *base = "127.0.0.1_" + std::to_string(port);
    return instrument;
  }
  // tavox-collect in the background, with `option` (or none); the caller guards the child.
  static pid_t StartCollect(const char* option) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      EndWithParent(parent);
      execl(TAVOX_COLLECT, TAVOX_COLLECT, option, static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  TempWorkDir dir_;
  sim::Simulator sim_;
  sim::InstrumentChoice choice_;
};

}  // namespace collect_test
