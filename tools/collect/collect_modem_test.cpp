// SPDX-License-Identifier: GPL-3.0-or-later
// A dialing-directory location behind a modem: dialled, read and hung up each round. The modem is
// a pseudo-terminal with simulated lines whose far end answers Hayes commands and, once
// connected, passes the bytes on to an instrument of the simulator.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "base/messages.h"
#include "base/stderr_questions.h"
#include "collect_fixture.h"
#include "collect_line.h"
#include "links/line_status.h"
#include "serial_pty.h"
#include "settings/directory.h"
#include "settings/preferences.h"

namespace {
using namespace collect_test;

// The modem: commands until "ATD" connects (carrier up), then the bytes in both directions until
// "+++" goes back to commands; "ATH" drops the carrier.
class ModemRelay {
 public:
  ModemRelay(PtyPair& pty, const std::string& instrument_path, std::shared_ptr<SimulatedLineState> lines)
      : pty_(pty), lines_(std::move(lines)) {
    inst_fd_ = open(instrument_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (inst_fd_ >= 0 && tcgetattr(inst_fd_, &t) == 0) {
      // Raw mode keeps the terminal from echoing or translating bytes, which would spoil the
      // instrument's replies.
      cfmakeraw(&t);
      tcsetattr(inst_fd_, TCSANOW, &t);
    }
    // Started last, because Run uses the descriptor opened above.
    thread_ = std::thread([this] { Run(); });
  }
  ~ModemRelay() {
    // The flag goes first, then the join, then the close, so Run never polls a closed descriptor.
    stop_ = true;
    thread_.join();
    if (inst_fd_ >= 0) close(inst_fd_);
  }
  bool ok() const { return inst_fd_ >= 0; }
  std::vector<std::string> Commands() {
    std::lock_guard lock(mutex_);
    return commands_;
  }
  int Count(const std::string& prefix) {
    int n = 0;
    // Finding the prefix at position 0 means the command starts with it: "ATD" counts
    // "ATDT5551234".
    for (const std::string& c : Commands()) n += c.rfind(prefix, 0) == 0;
    return n;
  }

 private:
  void Command(const std::string& line) {
    {
      // The test reads the list from its own thread while the relay adds to it.
      std::lock_guard lock(mutex_);
      commands_.push_back(line);
    }
    if (line.rfind("ATD", 0) == 0) {
      // The carrier is up before CONNECT is sent, so whoever reads the answer already finds it.
      lines_->cd = true;
      connected_ = true;
      pty_.Send("\r\nCONNECT 9600\r\n");
      return;
    }
    if (line.find("ATH") != std::string::npos) lines_->cd = false;
    pty_.Send("\r\nOK\r\n");
  }
  void Run() {
    // pending holds a command still without its carriage return; carry holds the last bytes passed
    // on while connected, for an escape split between reads.
    std::string pending, carry;
    while (!stop_) {
      pollfd fds[2] = {{pty_.master, POLLIN, 0}, {inst_fd_, POLLIN, 0}};
      // The 20 ms limit lets the loop notice the destructor's flag when both sides are silent.
      if (poll(fds, 2, 20) <= 0) continue;
      char buf[512];
      if (fds[1].revents & POLLIN) {
        const ssize_t n = read(inst_fd_, buf, sizeof buf);
        // Bytes that arrive without a connection are read and dropped, so they cannot turn up in
        // the next call.
        if (n > 0 && connected_) pty_.Send(std::string(buf, static_cast<size_t>(n)));
      }
      if (!(fds[0].revents & POLLIN)) continue;
      const ssize_t n = read(pty_.master, buf, sizeof buf);
      if (n <= 0) continue;
      std::string got(buf, static_cast<size_t>(n));
      if (connected_) {
        // The escape may come a character at a time.
        const std::string scan = carry + got;
        const size_t escape = scan.find("+++");
        if (escape == std::string::npos) {
          (void)!write(inst_fd_, got.data(), got.size());
          // Two bytes are enough, as a third completes the escape. After "ab+" carry is "b+"; when
          // "++" follows, scan is "b+++" and the escape is found at 1.
          carry = scan.substr(scan.size() > 2 ? scan.size() - 2 : 0);
          continue;
        }
        connected_ = false;
        // Otherwise an old '+' could count towards an escape in the next connection.
        carry.clear();
        // Whatever follows the escape in the same read is already command text.
        got = scan.substr(escape + 3);
      }
      pending += got;
      // One read may bring several commands; an unfinished one stays in pending for the next read.
      for (size_t cr; (cr = pending.find('\r')) != std::string::npos;) {
        std::string line = pending.substr(0, cr);
        pending.erase(0, cr + 1);
        while (!line.empty() && (line[0] == '+' || line[0] == '\n')) line.erase(0, 1);
        // A carriage return alone gets no answer and is not recorded.
        if (!line.empty()) Command(line);
      }
    }
  }

  PtyPair& pty_;
  std::shared_ptr<SimulatedLineState> lines_;
  int inst_fd_ = -1;
  std::atomic<bool> stop_{false}, connected_{false};
  std::mutex mutex_;
  std::vector<std::string> commands_;
  std::thread thread_;
};

class CollectModem : public Collect {
 protected:
  void SetUp() override {
    Collect::SetUp();
    SetUserQuestions(&questions_);
    SetMainWindowGone(true);
  }
  void TearDown() override {
    // The directory is global, so its entries would otherwise still be there for the next test.
    ClearDirectory();
    SetMainWindowGone(false);
    // questions_ goes with the fixture, so the global pointer to it has to be cleared first.
    SetUserQuestions(nullptr);
    Collect::TearDown();
  }
  // Writes tavox.ini and reads it as tavox-collect does at start.
  void Load(const std::string& ini, CollectConfig& config, std::vector<CollectTarget>& targets) {
    dir_.Write("tavox.ini", ini);
    LoadPreferences("tavox.ini", false);
    // Loaded before CollectTargets, because a serial target refers to its location by its slot in
    // this directory.
    LoadDirectory("tavox.ini", false);
    // A failed ASSERT leaves only this helper, which is why the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(ParseCollectSection(ini, config), "");
    ASSERT_EQ(CollectTargets(config, targets), "");
  }
  StderrQuestions questions_;
};

TEST_F(CollectModem, DialledReadAndHungUpEachRound) {
  const sim::InstrumentChoice choice = Choice("nox:5");
  sim::SerialLine* line = sim_.AddSerial({choice});
  ASSERT_NE(line, nullptr) << sim_.error();
  auto instrument = sim_.Instruments()[0];
  auto lines = std::make_shared<SimulatedLineState>();
  SimulatedLinesScope scope(lines);
  PtyPair pty(3);
  ASSERT_TRUE(pty.ok());
  // Declared after the pseudo-terminal and the simulated lines, so its thread is joined before
  // they go.
  ModemRelay modem(pty, line->path(), lines);
  ASSERT_TRUE(modem.ok());

  CollectConfig config;
  std::vector<CollectTarget> targets;
  ASSERT_NO_FATAL_FAILURE(
      Load("[Instrument]\ninst_timeout=1000\n\n[Collect]\nlocations=Hill\nstores=short\nfirst_records=10\n\n"
           "[Directory]\nlocation=Hill\ncom_port=3\nbaud_rate=9600\nmodem_flag=1\nphone_number=5551234\n"
           "polling_configuration=5\n",
           config, targets));
  ASSERT_EQ(targets.size(), 1u);

  const time_t now = LocalTime(2026, 7, 3, 14, 7);
  CollectStop stop;
  // Two rounds, at 14:07 and 14:27, on the same files: the second has to dial again and go on
  // where the first ended.
  for (int later : {0, 20}) {
    instrument->PinClock(now + later * 60);
    EXPECT_EQ(CollectLocation({&targets[0]}, config, stop), 0u);
    EXPECT_FALSE(lines->cd.load()) << "hung up after the round";
  }
  EXPECT_EQ(modem.Count("ATDT5551234"), 2);
  EXPECT_EQ(modem.Count("ATH"), 2);
  const uint32_t t = Minutes(now);
  // The first round brings ten records, t - 9 to t, the second t + 1 to t + 20: thirty in all,
  // with no gap and none twice.
  ExpectRun(RecordMinutes(dir_.Read("Hill-5-srec.dat"), false), t - 9, t + 20, 1, "data file");
}

// A modem that never connects: the location's instruments fail with the number, and the line
// is left hung up.
TEST_F(CollectModem, NoConnectionFailsTheLocation) {
  auto lines = std::make_shared<SimulatedLineState>();
  SimulatedLinesScope scope(lines);
  PtyPair pty(3);
  ASSERT_TRUE(pty.ok());
  std::atomic<bool> stop_peer{false};
  std::thread peer([&] {
    std::string pending;
    while (!stop_peer) {
      pending += pty.Receive(20);
      // The command is erased only in the loop's step, so the body can still look at its
      // beginning.
      for (size_t cr; (cr = pending.find('\r')) != std::string::npos; pending.erase(0, cr + 1))
        pty.Send(pending.rfind("ATD", 0) == 0 ? "\r\nNO CARRIER\r\n" : "\r\nOK\r\n");
    }
  });
  // Joins the peer also when an ASSERT returns early; destroying a thread that is still joinable
  // would end the whole test program.
  struct Joiner {
    std::atomic<bool>& stop;
    std::thread& t;
    ~Joiner() {
      stop = true;
      t.join();
    }
  } joiner{stop_peer, peer};

  CollectConfig config;
  std::vector<CollectTarget> targets;
  ASSERT_NO_FATAL_FAILURE(
      Load("[Modem]\nmodem_dial_timeout=2\n\n[Collect]\nlocations=Hill\nretries=0\n\n"
           "[Directory]\nlocation=Hill\ncom_port=3\nmodem_flag=1\nphone_number=5551234\npolling_configuration=5 6\n",
           config, targets));
  ASSERT_EQ(targets.size(), 2u);
  CollectStop stop;
  // Both addresses count as failed although neither was spoken to.
  EXPECT_EQ(CollectLocation({&targets[0], &targets[1]}, config, stop), 2u);
  // The second address is looked at to show that the error is noted for each target. Only the
  // beginning is compared, as the modem's answer may follow in brackets.
  EXPECT_TRUE(ReadCollectState(dir_.File("Hill-6-lrec.state")).last_error.starts_with("the modem did not connect to 5551234"));
  EXPECT_FALSE(lines->cd.load());
}
}  // namespace
