// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The screen of an instrument of the family: 320 x 240 pixels of four grey levels, read as a
// run-length-packed binary reply and kept as a 16-colour bitmap (4 bits per pixel, rows bottom
// row first, 160 bytes per row).
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 240;
inline constexpr size_t kScreenRowBytes = 160;
inline constexpr size_t kScreenUnpackedBytes = 19200;  // 240 rows of 80 bytes, four pixels a byte
using ScreenImage = std::array<uint8_t, kScreenRowBytes * kScreenHeight>;

// The palette entries the instrument's grey levels 0..3 use, as red, green, blue.
inline constexpr uint8_t kScreenPalette[4][3] = {{85, 85, 200}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}};

// Decodes `n` packed bytes into the 19200-byte screen: 0x00 n and 0xFF n stand for n + 1 such
// bytes, any other byte for itself. Stops at 19200 bytes made or read; the rest stays zero.
// The number of bytes made.
size_t UnpackScreenBytes(const uint8_t* packed, size_t n, std::array<uint8_t, kScreenUnpackedBytes>& out);

// The packed screen into the bitmap: row r of the screen (0 the top) becomes stored row 239 - r,
// each byte's four pixels two bytes of two pixels.
void UnpackScreen(const uint8_t* packed, size_t n, ScreenImage& image);

// The grey level (0..3) of pixel x, y (0, 0 the top left) of the bitmap.
inline int ScreenPixel(const ScreenImage& image, int x, int y) {
  const uint8_t b = image[(kScreenHeight - 1 - y) * kScreenRowBytes + x / 2];
  return x % 2 ? b & 0x0F : b >> 4;
}
