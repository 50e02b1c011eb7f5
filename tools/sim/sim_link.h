// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every link of the simulator shares: framing a reply for the link, the stop signal its
// thread sleeps on, and sending a reply with its faults.
#include <string>
#include <vector>

#include "sim_frame_log.h"
#include "sim_instrument.h"

namespace sim {

enum class LinkKind { kSerial, kTcp, kLogger };

// The bytes of one reply on a link, in the pieces they go out in.
//  serial: ASCII ends in CR; a binary block's length counts the whole block, type 1 blocks are
//          followed by their 16-bit little-endian byte sum;
//  TCP/IP: ASCII ends in CR LF; binary blocks as on the serial line, without checksum;
//  logger: ASCII ends in CR; a binary block's length counts the bytes after the header, its
//          checksum (the sum of header and payload) included, for every type.
std::vector<std::string> FrameReply(const Reply& reply, LinkKind link, char separator, bool checksums,
                                    const ReplyFaults& faults);

// Wakes a link's thread out of poll() when the simulator stops.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;
  void Raise();
  bool Raised() const;
  int fd() const { return pipe_[0]; }
  // Sleeps up to ms; true when the stop came meanwhile.
  bool Wait(int ms) const;

 private:
  int pipe_[2] = {-1, -1};
};

// Writes all bytes to a non-blocking descriptor; false when it failed or the stop came.
bool WriteAll(int fd, const std::string& bytes, const StopSignal& stop);
// Reads exactly n bytes within timeout_ms; false on time-out, end or stop.
bool ReadExact(int fd, std::string& out, size_t n, int timeout_ms, const StopSignal& stop);

enum class Outcome { kAnswered, kSilent, kDrop };
// Hands one command to the instrument and sends its framed reply, with the instrument's faults.
Outcome Answer(Instrument& inst, const std::string& command, LinkKind link, int fd, FrameLog& log,
               const std::string& where, const StopSignal& stop, Reply* reply = nullptr);

}  // namespace sim
