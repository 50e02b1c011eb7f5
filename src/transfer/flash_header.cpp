// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/flash_header.h"

#include <cstring>

#include "links/xmodem.h"

// Both headers share one layout: the serial form starts from the TCP one and fills its last two
// bytes, which are zero there, with a checksum.
FlashHeader TcpFlashHeader(uint32_t image_size) {
  FlashHeader h{};
  memcpy(h.data(), "Program Flash", 13);
  // A size of 0x00012345 is stored as 00 01 23 45.
  h[20] = static_cast<uint8_t>(image_size >> 24);
  h[21] = static_cast<uint8_t>(image_size >> 16);
  h[22] = static_cast<uint8_t>(image_size >> 8);
  h[23] = static_cast<uint8_t>(image_size);
  return h;
}

FlashHeader SerialFlashHeader(uint32_t image_size) {
  FlashHeader h = TcpFlashHeader(image_size);
  const uint16_t crc = Crc16Xmodem(h.data(), 26);
  h[26] = static_cast<uint8_t>(crc >> 8);
  h[27] = static_cast<uint8_t>(crc);
  return h;
}
