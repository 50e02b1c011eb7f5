// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/reply_checks.h"

#include <cstring>

#include "base/messages.h"

// Checks replies by a 16-bit byte sum and looks for the "*" stale mark, in binary blocks and in
// ASCII text. Both block and text checks compare ByteSum16 with the sum sent along, which
// ParseHex4 decodes for text, and return -2 on a mismatch. Bytes are added as unsigned values, so
// those above 127 do not lower the sum.
uint16_t ByteSum16(const char* bytes, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; i++) sum += static_cast<uint8_t>(bytes[i]);
  return static_cast<uint16_t>(sum);
}

int CheckBlockSum(const char* block, size_t n) {
  const uint16_t computed = ByteSum16(block, n);
  // Two bytes past the n summed ones must be readable. Low byte first: 0x34 0x12 is 0x1234.
  const unsigned received = static_cast<uint8_t>(block[n]) | static_cast<uint8_t>(block[n + 1]) << 8;
  if (computed != received) {
    ErrorMsg("Checksum error in message: expected 0x%04X, got 0x%04X", computed, received);
    return -2;
  }
  DebugMsg("Checksum okay");
  return 0;
}

bool ParseHex4(const char* text, unsigned& value) {
  value = 0;
  for (int i = 0; i < 4; i++) {
    char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    value = value << 4 | digit;
  }
  return true;
}

int CheckAsciiReply(const char* reply, size_t length, size_t line_end, int separator, bool* stale,
                    const char* stale_text) {
  if (length < line_end) return 0;
  // Everything is measured from the end of the text, the line end left out.
  const size_t end = length - line_end;
  // In "5.2;sum 0095" with its CR, end is 12: the separator is at 3, "sum " at 4 and the digits at
  // 8.
  bool trailer = end >= 9 && memcmp(reply + end - 8, "sum ", 4) == 0 &&
                 (separator < 0 || static_cast<uint8_t>(reply[end - 9]) == static_cast<uint8_t>(separator));
  if (trailer) {
    unsigned received = 0;
    bool hex = ParseHex4(reply + end - 4, received);
    DebugMsg("Checksum: n_chars %x, 0: %x last: %x", static_cast<unsigned>(length),
             static_cast<uint8_t>(reply[0]), static_cast<uint8_t>(reply[length - 1]));
    // Covers the text before the separator, a stale mark included: 53 + 46 + 50 = 149, or 0x0095.
    uint16_t computed = ByteSum16(reply, end - 9);
    DebugMsg("computed checksum: 0x%X", computed);
    if (!hex || computed != received) {
      ErrorMsg("Checksum error in message: expected 0x%04X, got 0x%04X", computed, received);
      return -2;
    }
    DebugMsg("Checksum okay");
  }
  bool marked = (end >= 1 && reply[end - 1] == '*') || (trailer && end >= 10 && reply[end - 10] == '*');
  if (marked) {
    // Only ever set to true, so the caller clears it beforehand.
    if (stale) *stale = true;
    DebugMsg("%s", stale_text);
  }
  return 0;
}

// The size test keeps the index from wrapping below zero.
bool BinaryStale(const char* reply, size_t block) { return block >= 3 && reply[block - 3] == '*'; }
