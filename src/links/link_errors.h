// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Result codes of the serial layer: 0 or a count is success, these are failures.
enum : int {
  GCPP_OK = 0,
  GCPP_ERROR = -801,
  GCPP_TIMEOUT = -802,
  GCPP_NOT_SUPPORTED = -803,
  GCPP_EOF = -804,
  GCPP_BUFFER_FULL = -805,
  GCPP_BREAK_FAILED = -827,
  GCPP_OPEN_FAILED = -828,
  GCPP_CLOSE_FAILED = -829,
  GCPP_BAD_HANDSHAKE = -830,
  GCPP_READ_ONLY_LINE = -831,
  GCPP_BAD_ARGUMENT = -832,
  GCPP_SYSTEM_CALL = -833,
  GCPP_WRITE_ERROR = -834,
  GCPP_READ_ERROR = -835,
  GCPP_NO_MEMORY = -836,
  GCPP_ALREADY_OPEN = -838,
  GCPP_BAD_BAUD = -839,
  GCPP_BAD_PARITY = -840,
  GCPP_BAD_STOP_BITS = -841,
  GCPP_BAD_DATA_BITS = -842,
  GCPP_NO_DRIVER = -843,
  GCPP_USER_ABORT = -847,
  GCPP_NO_OK = -848,
  GCPP_NO_LINK = -850,
};

// Transfer codes of the XMODEM sender.
enum : int {
  XFER_USER_CANCEL = -901,
  XFER_OPEN_FILE = -902,
  XFER_READ_FILE = -903,
  XFER_TOO_MANY_RETRIES = -907,
  XFER_TOO_MANY_ERRORS = -908,
  XFER_TIMEOUT = -909,
  XFER_TRANSMIT_EOF = -911,
  XFER_SYNC = -913,
  XFER_REMOTE_CANCEL = -914,
  XFER_SEND_BUFFER = -925,
  XFER_NO_FILE = -926,
};

// Line-error bits of a status query.
enum : unsigned {
  LINE_PARITY = 0x01,
  LINE_FRAMING = 0x02,
  LINE_RX_OVERFLOW = 0x04,
  LINE_OVERRUN = 0x08,
  LINE_BREAK = 0x10,
};

#include <string>

// Words for a result code, or for a set of line-error bits when the value is no known code.
std::string LinkErrorText(int code);
