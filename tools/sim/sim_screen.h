// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote screen of a family instrument: 320 x 240 pixels of four greys, two bits a pixel,
// rows from the top, the leftmost pixel in the two high bits; packed by runs of 0x00 and 0xFF.
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 240;
inline constexpr int kScreenBytes = kScreenWidth / 4 * kScreenHeight;  // 19200

// Draws a title bar and the text lines; line `highlight` (0 = first text line) is shown
// inverted, -1 for none. 19200 bytes.
std::string RenderScreen(const std::string& title, const std::vector<std::string>& lines, int highlight);
// The run-length packing: 0x00 n and 0xFF n stand for n + 1 of that byte; other bytes as they are.
std::string PackScreen(const std::string& screen);
// The reverse, for tests: at most 19200 bytes.
std::string UnpackScreen(const std::string& packed);

}  // namespace sim
