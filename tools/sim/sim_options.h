// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of tavox-sim.
#include <cstdint>
#include <string>
#include <vector>

#include "sim_faults.h"
#include "sim_simulator.h"

namespace sim {

extern const char kHelp[];

struct Options {
  struct Serial {
    std::string device;  // empty: a new pseudo-terminal
    std::vector<InstrumentChoice> choices;
  };
  struct Net {
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    std::vector<InstrumentChoice> choices;
  };
  struct Fault {
    std::string target;
    std::string kind;
    int value = 1;
  };
  std::vector<Serial> serial;
  std::vector<Net> tcp, logger;
  std::vector<Fault> faults;
  std::string log_path;
  long baud = 9600;
  bool checksums = false;
};

// 0 to run, 1 for --help, 2 for --version, -1 with *error for a bad command line.
int ParseOptions(int argc, char** argv, Options* options, std::string* error);
// Sets up everything the options name: 0, or -1 with *error.
int Apply(const Options& options, Simulator& sim, std::string* error);
// Switches one fault on for the instruments the target names: the count changed.
int ApplyFault(Simulator& sim, const Options::Fault& fault);

}  // namespace sim
