// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// Bounded copy into a fixed-size text (capacity counts the terminator).
inline std::string CutText(const std::string& text, size_t capacity) {
  return capacity == 0 ? std::string() : text.substr(0, capacity - 1);
}
