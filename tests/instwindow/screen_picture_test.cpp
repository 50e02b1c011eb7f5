// SPDX-License-Identifier: GPL-3.0-or-later
// The remote screen as a picture: grey levels to colours, and a picture ready to draw at whole
// steps of the device pixel ratio.
#include <gtest/gtest.h>

#include "instwindow/screen_picture.h"

namespace {

ScreenImage Pattern() {
  ScreenImage image{};
  for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<uint8_t>((i * 7 + i / 160) & 0x33);
  return image;
}

QRgb Colour(int level) { return qRgb(kScreenPalette[level][0], kScreenPalette[level][1], kScreenPalette[level][2]); }

TEST(ScreenPicture, PixelsAreTheScreensGreyLevels) {
  const ScreenImage image = Pattern();
  const QImage plain = ScreenQImage(image);
  ASSERT_EQ(plain.size(), QSize(kScreenWidth, kScreenHeight));
  for (int y = 0; y < kScreenHeight; y += 7)
    for (int x = 0; x < kScreenWidth; x++) ASSERT_EQ(plain.pixel(x, y), Colour(ScreenPixel(image, x, y))) << x << "," << y;
}

TEST(ScreenPicture, ReadyPictureHasWholeStepsOfTheDeviceRatio) {
  const ScreenImage image = Pattern();
  struct Case {
    int scale;
    qreal ratio;
  };
  for (const Case c : {Case{1, 1.0}, Case{2, 1.0}, Case{2, 2.0}, Case{4, 2.0}, Case{3, 1.5}}) {
    const QImage ready = ScreenPicture(image, c.scale, c.ratio);
    ASSERT_EQ(ready.size(), QSize(kScreenWidth * c.scale, kScreenHeight * c.scale)) << c.scale;
    EXPECT_EQ(ready.devicePixelRatio(), c.ratio);
    EXPECT_EQ(ready.deviceIndependentSize(), QSizeF(kScreenWidth * c.scale / c.ratio, kScreenHeight * c.scale / c.ratio));
    for (int y = 0; y < ready.height(); y += 5)
      for (int x = 0; x < ready.width(); x++)
        ASSERT_EQ(ready.pixel(x, y), Colour(ScreenPixel(image, x / c.scale, y / c.scale))) << x << "," << y;
  }
  // The same window on a screen of twice the pixel density: a picture twice as wide, drawn at the
  // same place.
  EXPECT_EQ(ScreenPicture(image, 4, 2.0).width(), 2 * ScreenPicture(image, 2, 1.0).width());
}

}  // namespace
