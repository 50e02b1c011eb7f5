// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A serial line with instruments on it: a pseudo-terminal the simulator creates (the program
// opens its other end) or a serial device it is given. Frames carry an address byte
// (0x80 | address) unless the line has a single instrument; each instrument answers only its own.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim_link.h"

namespace sim {

class SerialLine {
 public:
  SerialLine(std::vector<std::shared_ptr<Instrument>> instruments, FrameLog& log);
  ~SerialLine();
  // A new pseudo-terminal (device empty) or the device given, at that speed. 0 or -1 with error().
  int Open(const std::string& device, long baud);
  void Start();
  void Stop();

  const std::string& path() const { return path_; }  // what the program opens
  const std::string& error() const { return error_; }
  const std::vector<std::shared_ptr<Instrument>>& instruments() const { return instruments_; }

 private:
  void Run();
  void Frame(const std::string& frame);
  void FirmwareTransfer(Instrument& inst, const std::string& where);
  void RestoreTransfer(Instrument& inst, const std::string& where);
  Instrument* Route(int address);

  std::vector<std::shared_ptr<Instrument>> instruments_;
  FrameLog& log_;
  StopSignal stop_;
  std::thread thread_;
  int fd_ = -1;        // pty master or device
  int keep_fd_ = -1;   // our own hold on the pty's other end, so the line never hangs up
  std::string path_, error_;
  std::string pending_;
};

}  // namespace sim
