// SPDX-License-Identifier: GPL-3.0-or-later
#include "instwindow/screen_picture.h"

#include <algorithm>
#include <cstring>

namespace {
// Each stored byte holds two pixels; the screen's top row is the last stored row.
const uint8_t* ScreenRow(const ScreenImage& image, int y) {
  return image.data() + (kScreenHeight - 1 - y) * kScreenRowBytes;
}
}  // namespace

// Pixels keep their 4-bit values as colour indexes. The table is filled up to 16 entries with
// black, so that values 4 to 15, which have no grey level, still index a valid colour.
QImage ScreenQImage(const ScreenImage& image) {
  QImage out(kScreenWidth, kScreenHeight, QImage::Format_Indexed8);
  QList<QRgb> colours;
  for (const auto& c : kScreenPalette) colours.push_back(qRgb(c[0], c[1], c[2]));
  for (int i = 4; i < 16; i++) colours.push_back(qRgb(0, 0, 0));
  out.setColorTable(colours);
  for (int y = 0; y < kScreenHeight; y++) {
    const uint8_t* in = ScreenRow(image, y);
    uchar* row = out.scanLine(y);
    for (size_t b = 0; b < kScreenRowBytes; b++) {
      // The high half is the left pixel: 0x13 gives 1, then 3.
      row[2 * b] = in[b] >> 4;
      row[2 * b + 1] = in[b] & 0x0F;
    }
  }
  return out;
}

// A scale below 1 counts as 1. Colours are resolved here into 32-bit pixels, so drawing needs no
// colour table.
QImage ScreenPicture(const ScreenImage& image, int scale, qreal ratio) {
  scale = std::max(scale, 1);
  QRgb colours[16];
  for (int i = 0; i < 16; i++)
    colours[i] = i < 4 ? qRgb(kScreenPalette[i][0], kScreenPalette[i][1], kScreenPalette[i][2]) : qRgb(0, 0, 0);
  QImage out(kScreenWidth * scale, kScreenHeight * scale, QImage::Format_RGB32);
  const size_t row_bytes = static_cast<size_t>(out.width()) * sizeof(QRgb);
  for (int y = 0; y < kScreenHeight; y++) {
    const uint8_t* in = ScreenRow(image, y);
    auto* first = reinterpret_cast<QRgb*>(out.scanLine(y * scale));
    QRgb* p = first;
    for (size_t b = 0; b < kScreenRowBytes; b++) {
      // fill_n returns the end of what it wrote, which moves `p` along the row: at scale 3, 0x13
      // writes three pixels of colour 1, then three of colour 3.
      p = std::fill_n(p, scale, colours[in[b] >> 4]);
      p = std::fill_n(p, scale, colours[in[b] & 0x0F]);
    }
    // The other device rows of a screen row are the same.
    for (int k = 1; k < scale; k++) std::memcpy(out.scanLine(y * scale + k), first, row_bytes);
  }
  // The ratio changes the size at which the picture is drawn, not its pixels.
  out.setDevicePixelRatio(ratio > 0 ? ratio : 1.0);
  return out;
}
