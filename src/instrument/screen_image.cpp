// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/screen_image.h"

#include "base/messages.h"

// Turns the instrument's packed screen reply into the bitmap that the window draws.
// UnpackScreenBytes expands the runs into a zero-filled buffer, so a short reply leaves the rest
// of the screen at level 0; a 0x00 or 0xFF without a count byte after it stands for itself.
// UnpackScreen then turns the rows upside down and spreads the four pixels of a byte over two
// bytes.
size_t UnpackScreenBytes(const uint8_t* packed, size_t n, std::array<uint8_t, kScreenUnpackedBytes>& out) {
  out.fill(0);
  size_t made = 0;
  const size_t limit = n < kScreenUnpackedBytes ? n : kScreenUnpackedBytes;
  for (size_t i = 0; i < limit && made < kScreenUnpackedBytes; i++) {
    const uint8_t b = packed[i];
    if ((b == 0x00 || b == 0xFF) && i + 1 < limit) {
      size_t run = static_cast<size_t>(packed[++i]) + 1;
      // A run past the screen's end is cut there.
      for (; run > 0 && made < kScreenUnpackedBytes; run--) out[made++] = b;
    } else {
      out[made++] = b;
    }
  }
  return made;
}

void UnpackScreen(const uint8_t* packed, size_t n, ScreenImage& image) {
  DebugMsg("Unpack screen bits");
  std::array<uint8_t, kScreenUnpackedBytes> bytes;
  UnpackScreenBytes(packed, n, bytes);
  DebugMsg("UnRLE done");
  for (int r = 0; r < kScreenHeight; r++) {
    uint8_t* row = image.data() + (kScreenHeight - 1 - r) * kScreenRowBytes;
    for (int col = 0; col < 80; col++) {
      const uint8_t b = bytes[r * 80 + col];
      // The leftmost pixel sits in the highest bits: 0x1B holds the levels 0, 1, 2, 3 and becomes
      // 0x01, 0x23.
      row[2 * col] = static_cast<uint8_t>(((b >> 6) & 3) << 4 | ((b >> 4) & 3));
      row[2 * col + 1] = static_cast<uint8_t>(((b >> 2) & 3) << 4 | (b & 3));
    }
  }
}
