// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulator: instruments on serial lines, on TCP/IP and behind ESC 8832 loggers, each link
// served by its own thread that sleeps in poll() until something arrives. Tests create one
// in-process; tavox-sim runs one from its command line.
#include <memory>
#include <string>
#include <vector>

#include "sim_instrument.h"
#include "sim_serial.h"
#include "sim_tcp.h"

namespace sim {

struct InstrumentChoice {
  const InstModel* model = nullptr;
  Generation generation = Generation::kNewer;
  InstVariant variant = InstVariant::kStandard;
  int address = 0;
  bool has_address = false;
};

// "TYPE[-GENERATION][-VARIANT][:ADDRESS]": TYPE a model key (nox, co, ...) or number,
// GENERATION older, newer (the default) or family, VARIANT hl, tl or ps, ADDRESS 1..127.
bool ParseInstrumentChoice(const std::string& text, InstrumentChoice* choice, std::string* error);
// Whether an instrument is one a --fault target names: the same fields compared, those the
// target leaves out match anything; "*" matches every instrument.
bool Matches(const Instrument& inst, const std::string& target);

class Simulator {
 public:
  Simulator() = default;
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Each starts serving at once; nullptr with error() when it cannot.
  SerialLine* AddSerial(const std::vector<InstrumentChoice>& choices, const std::string& device = "", long baud = 9600);
  NetEndpoint* AddTcp(const InstrumentChoice& choice, const std::string& host = "127.0.0.1", uint16_t port = 0);
  NetEndpoint* AddLogger(const std::vector<InstrumentChoice>& choices, const std::string& host = "127.0.0.1",
                         uint16_t port = 0);
  // Stops every link and waits for its thread.
  void Stop();

  // One line of JSON that says where everything is.
  std::string ReadyJson() const;
  std::vector<std::shared_ptr<Instrument>> Instruments() const;
  const std::string& error() const { return error_; }
  FrameLog& log() { return log_; }
  // Every ASCII reply of instruments added from now on carries a checksum trailer.
  bool checksums = false;

 private:
  std::shared_ptr<Instrument> Make(const InstrumentChoice& choice);
  FrameLog log_;
  std::vector<std::unique_ptr<SerialLine>> serial_;
  std::vector<std::unique_ptr<NetEndpoint>> tcp_, loggers_;
  std::string error_;
};

}  // namespace sim
