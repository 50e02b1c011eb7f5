// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

// Checks every link applies to an instrument's reply: the checksum trailer and stale mark of
// ASCII replies, the frame and stale mark of binary blocks.

// Reply buffers hold 28000 bytes; one always stays zero so the text is terminated.
inline constexpr size_t kReplySize = 28000;

// Binary reply types: 1 records, 2 bad command, 3 record not found, 4 value too high, 5 other.
inline bool IsBinaryType(uint8_t first) { return first >= 1 && first <= 5; }

// Length field of a binary block (little-endian, bytes 1 and 2).
inline unsigned BinaryLengthField(const char* reply) {
  return static_cast<uint8_t>(reply[1]) | static_cast<uint8_t>(reply[2]) << 8;
}

// Low 16 bits of the sum of n bytes.
uint16_t ByteSum16(const char* bytes, size_t n);

// A binary block of `n` bytes followed by its two-byte sum (low byte first): 0, or -2 after
// reporting the mismatch.
int CheckBlockSum(const char* block, size_t n);

// An ASCII reply of `length` bytes whose line end is `line_end` bytes long (1 on the serial
// line and through the logger, 2 on TCP/IP). The optional trailer is the separator, "sum ",
// four hexadecimal digits, then the line end; the stale mark "*" stands just before the line
// end or just before the trailer. `separator` < 0 does not test the trailer's first byte.
// Reports a checksum mismatch and returns -2; otherwise sets *stale when marked and returns 0.
int CheckAsciiReply(const char* reply, size_t length, size_t line_end, int separator, bool* stale,
                    const char* stale_text);

// A binary block of `block` bytes (the link's own checksum excluded) is stale when the byte
// three places from its end is "*".
bool BinaryStale(const char* reply, size_t block);

// Reads exactly four hexadecimal digits; false when any is not one.
bool ParseHex4(const char* text, unsigned& value);
