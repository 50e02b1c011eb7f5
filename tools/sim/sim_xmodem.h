// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The receiving side of XMODEM-1K (and of plain XMODEM with CRC), as an instrument takes a
// firmware image or a configuration file over its serial line.
#include <string>

#include "sim_link.h"

namespace sim {

// Asks for CRC blocks with 'C' every `ask_ms` until the sender starts (at most `tries` times),
// then takes blocks until EOT. 0 with the data (padding included), or -1.
int XmodemReceive(int fd, std::string& data, const StopSignal& stop, int ask_ms = 1000, int tries = 60);

// The XMODEM CRC-16 (polynomial 0x1021, initial 0).
uint16_t Crc16(const std::string& bytes, size_t from, size_t n);

}  // namespace sim
