// SPDX-License-Identifier: GPL-3.0-or-later
// The picture control: where a picture goes, that it is drawn sharp at whole steps, that black
// shows the background when asked, and that a ready picture of another size is scaled again.
#include <gtest/gtest.h>

#include <QPainter>

#include "ui/static_bitmap.h"

namespace {

// A 4 x 3 picture with a distinct colour per pixel.
QImage Tiles() {
  QImage image(4, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++) image.setPixel(x, y, qRgb(40 * x + 10, 60 * y + 20, 200));
  return image;
}

QImage Rendered(StaticBitmap& bitmap) {
  QImage out(bitmap.size(), QImage::Format_RGB32);
  out.fill(Qt::magenta);
  bitmap.render(&out);
  return out;
}

TEST(StaticBitmap, DestinationKeepsProportionsAndWholeSteps) {
  struct Case {
    QRect area;
    int w, h;
    qreal ratio;
    QRect expected;
  };
  const Case cases[] = {
      {{0, 0, 640, 480}, 320, 240, 1.0, {0, 0, 640, 480}},      // exactly twice
      {{0, 0, 700, 500}, 320, 240, 1.0, {30, 10, 640, 480}},    // twice, centred
      {{0, 0, 700, 500}, 320, 240, 2.0, {30, 10, 640, 480}},    // 4 device pixels a pixel
      {{0, 0, 500, 500}, 320, 240, 1.0, {90, 130, 320, 240}},   // 1.56 rounds down to 1
      {{0, 0, 500, 500}, 320, 240, 1.5, {37, 90, 426, 320}},    // 2 device pixels at 1.5
      {{0, 0, 160, 160}, 320, 240, 1.0, {0, 20, 160, 120}},     // shrinks to fit
  };
  for (const Case& c : cases)
    EXPECT_EQ(StaticBitmap::Destination(c.area, c.w, c.h, true, c.ratio), c.expected)
        << c.area.width() << "x" << c.area.height() << " at " << c.ratio;
  EXPECT_EQ(StaticBitmap::Destination({0, 0, 500, 300}, 320, 240, false), QRect(0, 0, 500, 300));
}

TEST(StaticBitmap, DrawsThePictureSharpAndFillsTheBorders) {
  StaticBitmap bitmap(nullptr);
  bitmap.resize(10, 7);  // room for twice 4 x 3, centred with a border of 1 and 0.5
  const QImage tiles = Tiles();
  bitmap.ShowBitmap(tiles, 0, 0, 4, 3, false);
  EXPECT_EQ(bitmap.Scale(4, 3), 2);
  const QImage out = Rendered(bitmap);
  const QRgb border = bitmap.palette().button().color().rgb();
  EXPECT_EQ(out.pixel(0, 0), border);
  EXPECT_EQ(out.pixel(9, 6), border);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(out.pixel(1 + x, y), tiles.pixel(x / 2, y / 2)) << x << "," << y;
  EXPECT_EQ(bitmap.Ready().size(), QSize(8, 6));
}

TEST(StaticBitmap, PartOfAnImageAndTransparentBlack) {
  StaticBitmap bitmap(nullptr);
  bitmap.resize(2, 2);
  QImage image = Tiles();
  image.setPixel(2, 1, qRgb(0, 0, 0));
  bitmap.ShowBitmap(image, 1, 1, 2, 2, true);
  const QImage out = Rendered(bitmap);
  EXPECT_EQ(out.pixel(0, 0), image.pixel(1, 1));
  EXPECT_EQ(out.pixel(1, 0), bitmap.palette().button().color().rgb());  // black shows the background
  EXPECT_EQ(out.pixel(1, 1), image.pixel(2, 2));
}

TEST(StaticBitmap, AReadyPictureOfAnotherScaleIsScaledOnce) {
  StaticBitmap bitmap(nullptr);
  bitmap.resize(12, 9);
  const QImage tiles = Tiles();
  // Made for twice the size; the control shows it three times as large.
  bitmap.ShowReady(tiles.scaled(8, 6), 4, 3);
  const QImage out = Rendered(bitmap);
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 12; x++) ASSERT_EQ(out.pixel(x, y), tiles.pixel(x / 3, y / 3)) << x << "," << y;
  EXPECT_EQ(bitmap.Ready().size(), QSize(12, 9));
  const qint64 key = bitmap.Ready().cacheKey();
  Rendered(bitmap);
  EXPECT_EQ(bitmap.Ready().cacheKey(), key);  // painting again scales nothing
}

}  // namespace
