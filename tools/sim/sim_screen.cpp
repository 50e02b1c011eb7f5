// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_screen.h"

#include <cctype>

namespace sim {

namespace {
// A 5 x 7 font, one byte a column, bit 0 the top row.
struct Glyph {
  char c;
  uint8_t columns[5];
};
const Glyph kFont[] = {
    {'0', {0x3E, 0x51, 0x49, 0x45, 0x3E}}, {'1', {0x00, 0x42, 0x7F, 0x40, 0x00}}, {'2', {0x42, 0x61, 0x51, 0x49, 0x46}},
    {'3', {0x21, 0x41, 0x45, 0x4B, 0x31}}, {'4', {0x18, 0x14, 0x12, 0x7F, 0x10}}, {'5', {0x27, 0x45, 0x45, 0x45, 0x39}},
    {'6', {0x3C, 0x4A, 0x49, 0x49, 0x30}}, {'7', {0x01, 0x71, 0x09, 0x05, 0x03}}, {'8', {0x36, 0x49, 0x49, 0x49, 0x36}},
    {'9', {0x06, 0x49, 0x49, 0x29, 0x1E}}, {'A', {0x7E, 0x11, 0x11, 0x11, 0x7E}}, {'B', {0x7F, 0x49, 0x49, 0x49, 0x36}},
    {'C', {0x3E, 0x41, 0x41, 0x41, 0x22}}, {'D', {0x7F, 0x41, 0x41, 0x22, 0x1C}}, {'E', {0x7F, 0x49, 0x49, 0x49, 0x41}},
    {'F', {0x7F, 0x09, 0x09, 0x09, 0x01}}, {'G', {0x3E, 0x41, 0x49, 0x49, 0x7A}}, {'H', {0x7F, 0x08, 0x08, 0x08, 0x7F}},
    {'I', {0x00, 0x41, 0x7F, 0x41, 0x00}}, {'J', {0x20, 0x40, 0x41, 0x3F, 0x01}}, {'K', {0x7F, 0x08, 0x14, 0x22, 0x41}},
    {'L', {0x7F, 0x40, 0x40, 0x40, 0x40}}, {'M', {0x7F, 0x02, 0x0C, 0x02, 0x7F}}, {'N', {0x7F, 0x04, 0x08, 0x10, 0x7F}},
    {'O', {0x3E, 0x41, 0x41, 0x41, 0x3E}}, {'P', {0x7F, 0x09, 0x09, 0x09, 0x06}}, {'Q', {0x3E, 0x41, 0x51, 0x21, 0x5E}},
    {'R', {0x7F, 0x09, 0x19, 0x29, 0x46}}, {'S', {0x46, 0x49, 0x49, 0x49, 0x31}}, {'T', {0x01, 0x01, 0x7F, 0x01, 0x01}},
    {'U', {0x3F, 0x40, 0x40, 0x40, 0x3F}}, {'V', {0x1F, 0x20, 0x40, 0x20, 0x1F}}, {'W', {0x3F, 0x40, 0x38, 0x40, 0x3F}},
    {'X', {0x63, 0x14, 0x08, 0x14, 0x63}}, {'Y', {0x07, 0x08, 0x70, 0x08, 0x07}}, {'Z', {0x61, 0x51, 0x49, 0x45, 0x43}},
    {'.', {0x00, 0x60, 0x60, 0x00, 0x00}}, {':', {0x00, 0x36, 0x36, 0x00, 0x00}}, {'-', {0x08, 0x08, 0x08, 0x08, 0x08}},
    {'/', {0x20, 0x10, 0x08, 0x04, 0x02}}, {'>', {0x00, 0x41, 0x22, 0x14, 0x08}}, {'<', {0x08, 0x14, 0x22, 0x41, 0x00}},
    {'(', {0x00, 0x1C, 0x22, 0x41, 0x00}}, {')', {0x00, 0x41, 0x22, 0x1C, 0x00}}, {'+', {0x08, 0x08, 0x3E, 0x08, 0x08}},
    {'=', {0x14, 0x14, 0x14, 0x14, 0x14}}, {'%', {0x23, 0x13, 0x08, 0x64, 0x62}}, {'*', {0x14, 0x08, 0x3E, 0x08, 0x14}},
    {',', {0x00, 0x50, 0x30, 0x00, 0x00}}, {'_', {0x40, 0x40, 0x40, 0x40, 0x40}},
};

class Canvas {
 public:
  Canvas() : pixels_(kScreenWidth * kScreenHeight, 0) {}
  void Set(int x, int y, uint8_t grey) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) pixels_[y * kScreenWidth + x] = grey;
  }
  void Fill(int x0, int y0, int w, int h, uint8_t grey) {
    for (int y = y0; y < y0 + h; y++)
      for (int x = x0; x < x0 + w; x++) Set(x, y, grey);
  }
  // Characters twice their size: 10 x 14 pixels in a 12 x 16 cell.
  void Text(int x, int y, const std::string& text, uint8_t grey) {
    for (char ch : text) {
      char c = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
      for (const Glyph& g : kFont) {
        if (g.c != c) continue;
        for (int col = 0; col < 5; col++)
          for (int row = 0; row < 7; row++)
            if (g.columns[col] >> row & 1) Fill(x + 2 * col, y + 2 * row, 2, 2, grey);
      }
      x += 12;
    }
  }
  std::string Bytes() const {
    std::string out(kScreenBytes, '\0');
    for (int y = 0; y < kScreenHeight; y++)
      for (int x = 0; x < kScreenWidth; x++) {
        uint8_t& b = reinterpret_cast<uint8_t&>(out[y * (kScreenWidth / 4) + x / 4]);
        b |= static_cast<uint8_t>((pixels_[y * kScreenWidth + x] & 3) << (6 - 2 * (x % 4)));
      }
    return out;
  }

 private:
  std::vector<uint8_t> pixels_;
};
}  // namespace

std::string RenderScreen(const std::string& title, const std::vector<std::string>& lines, int highlight) {
  Canvas c;
  // Greys: 0 the blue-grey ground, 1 dark, 2 light, 3 white.
  c.Fill(0, 0, kScreenWidth, 22, 3);
  c.Text(6, 4, title, 0);
  for (size_t i = 0; i < lines.size() && i < 12; i++) {
    const int y = 28 + static_cast<int>(i) * 17;
    const bool inverted = static_cast<int>(i) == highlight;
    if (inverted) c.Fill(0, y - 2, kScreenWidth, 17, 2);
    c.Text(6, y, lines[i].substr(0, 26), inverted ? 0 : 3);
  }
  c.Fill(0, kScreenHeight - 4, kScreenWidth, 4, 1);
  return c.Bytes();
}

std::string PackScreen(const std::string& screen) {
  std::string out;
  for (size_t i = 0; i < screen.size();) {
    const char b = screen[i];
    if (b != '\0' && b != '\xFF') {
      out += b;
      i++;
      continue;
    }
    size_t run = 1;
    while (i + run < screen.size() && screen[i + run] == b && run < 256) run++;
    out += b;
    out += static_cast<char>(run - 1);
    i += run;
  }
  return out;
}

std::string UnpackScreen(const std::string& packed) {
  std::string out;
  for (size_t i = 0; i < packed.size() && out.size() < kScreenBytes; i++) {
    const char b = packed[i];
    if ((b == '\0' || b == '\xFF') && i + 1 < packed.size()) {
      out.append(static_cast<uint8_t>(packed[++i]) + 1u, b);
    } else {
      out += b;
    }
  }
  if (out.size() > kScreenBytes) out.resize(kScreenBytes);
  return out;
}

}  // namespace sim
