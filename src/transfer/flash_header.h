// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 28-byte header that goes before a firmware image: "Program Flash" padded with zero bytes
// to 20, the image size big-endian, then zeros; on the serial line the last two bytes carry the
// XMODEM CRC-16 of the first 26, high byte first.
#include <array>
#include <cstdint>

inline constexpr int kFlashHeaderSize = 28;
using FlashHeader = std::array<uint8_t, kFlashHeaderSize>;

FlashHeader TcpFlashHeader(uint32_t image_size);
FlashHeader SerialFlashHeader(uint32_t image_size);
