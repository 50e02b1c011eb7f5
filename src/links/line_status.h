// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

// The modem-control lines, break and error counters of one open serial device. Serial devices
// answer through their ioctls; pseudo-terminals have no such lines, so tests and the simulator
// install simulated lines instead.
class ModemLines {
 public:
  enum Line : unsigned { kDtr = 0x01, kRts = 0x02, kCts = 0x04, kDsr = 0x08, kCd = 0x10, kRi = 0x20 };
  virtual ~ModemLines() = default;
  virtual int Get(unsigned* lines) = 0;         // 0 or a result code
  virtual int Set(Line line, bool on) = 0;      // DTR or RTS only; 0 or a result code
  virtual int Break(int ms) = 0;                // holds a break, then clears it; 0 or a result code
  virtual unsigned TakeErrors() = 0;            // line-error bits counted since the last call
};

// The lines of a real serial device through TIOCMGET/TIOCMBIS/TIOCMBIC, TIOCSBRK and TIOCGICOUNT.
std::unique_ptr<ModemLines> MakeDeviceLines(int fd);

// What opening a port uses to reach its lines; an empty function restores the device lines.
using ModemLinesFactory = std::function<std::unique_ptr<ModemLines>(int fd, const std::string& path)>;
void SetModemLinesFactory(ModemLinesFactory factory);
std::unique_ptr<ModemLines> MakeModemLines(int fd, const std::string& path);

// Lines that a peer (a test, the simulator's modem) drives from any thread.
struct SimulatedLineState {
  std::atomic<bool> cd{false}, cts{false}, dsr{false}, ri{false};
  std::atomic<bool> dtr{false}, rts{false};  // as the program set them
  std::atomic<int> breaks{0};                // breaks sent
  std::atomic<int> dtr_drops{0};             // times DTR went from 1 to 0
  std::atomic<unsigned> errors{0};           // line-error bits to report once
};

class SimulatedLines : public ModemLines {
 public:
  explicit SimulatedLines(std::shared_ptr<SimulatedLineState> state) : state_(std::move(state)) {}
  int Get(unsigned* lines) override;
  int Set(Line line, bool on) override;
  int Break(int ms) override;
  unsigned TakeErrors() override;

 private:
  std::shared_ptr<SimulatedLineState> state_;
};

// Every port opened while this lives gets the simulated lines of one state.
class SimulatedLinesScope {
 public:
  explicit SimulatedLinesScope(std::shared_ptr<SimulatedLineState> state);
  ~SimulatedLinesScope();
  SimulatedLinesScope(const SimulatedLinesScope&) = delete;
  SimulatedLinesScope& operator=(const SimulatedLinesScope&) = delete;
};
