// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// The program's fixed palette, shared by the console, the graph and the value items.
struct TColor {
  uint8_t r = 0, g = 0, b = 0;
  constexpr bool operator==(const TColor&) const = default;
};

inline constexpr TColor Red{255, 0, 0};
inline constexpr TColor DarkGreen{0, 127, 0};
inline constexpr TColor Green{0, 255, 0};
inline constexpr TColor Blue{0, 0, 255};
inline constexpr TColor Yellow{255, 255, 0};
inline constexpr TColor Cyan{0, 255, 255};
inline constexpr TColor Magenta{255, 0, 255};
inline constexpr TColor Orange{255, 127, 0};
inline constexpr TColor LightBlue{96, 96, 255};
inline constexpr TColor White{255, 255, 255};
inline constexpr TColor Black{0, 0, 0};
inline constexpr TColor Grey{128, 128, 128};
inline constexpr TColor LightGrey{192, 192, 192};
