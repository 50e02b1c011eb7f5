// SPDX-License-Identifier: GPL-3.0-or-later
// The remote screen as a picture: grey levels to colours, and a picture ready to draw at whole
// steps of the device pixel ratio.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "child_process.h"
#include "instwindow/screen_picture.h"
#include "ui/static_bitmap.h"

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

// The panel's picture as the window makes it: at the widget's own scale and device ratio.
struct ShownScreen {
  qreal ratio;
  int scale;
  QRect place;  // logical pixels
  QSize device;  // the ready picture
};
ShownScreen ShowScreen() {
  StaticBitmap bitmap(nullptr);
  bitmap.resize(340, 260);
  bitmap.show();
  const int scale = bitmap.Scale(kScreenWidth, kScreenHeight);
  bitmap.ShowReady(ScreenPicture(Pattern(), scale, bitmap.devicePixelRatioF()), kScreenWidth, kScreenHeight);
  bitmap.grab();  // paints, which makes the picture ready for the device
  return {bitmap.devicePixelRatioF(), scale,
          StaticBitmap::Destination(bitmap.rect(), kScreenWidth, kScreenHeight, true, bitmap.devicePixelRatioF()),
          bitmap.Ready().size()};
}

// Run in a process of its own with QT_SCALE_FACTOR=2 by the test below.
TEST(ScreenPictureAtTwice, FillsTheSamePlaceWithTwiceThePixels) {
  if (qgetenv("QT_SCALE_FACTOR") != "2") GTEST_SKIP() << "run with QT_SCALE_FACTOR=2";
  const ShownScreen shown = ShowScreen();
  EXPECT_EQ(2.0, shown.ratio);
  EXPECT_EQ(2, shown.scale);
  EXPECT_EQ(QSize(kScreenWidth, kScreenHeight), shown.place.size());
  EXPECT_EQ(QSize(2 * kScreenWidth, 2 * kScreenHeight), shown.device);
}

TEST(ScreenPicture, AtTwiceTheScaleTheRemoteScreenIsTwiceAsWide) {
  const ShownScreen plain = ShowScreen();
  if (plain.ratio != 1.0) GTEST_SKIP() << "already scaled";
  EXPECT_EQ(1, plain.scale);
  EXPECT_EQ(QSize(kScreenWidth, kScreenHeight), plain.device);
  // The same panel on a screen scaled twice: a process of its own, as Qt reads the scale at start.
  QProcess twice;
  EndWithTest(twice);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_SCALE_FACTOR", "2");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  twice.setProcessEnvironment(env);
  twice.setProcessChannelMode(QProcess::MergedChannels);
  twice.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ScreenPictureAtTwice.*"});
  ASSERT_TRUE(twice.waitForFinished(60000));
  const QString out = QString::fromUtf8(twice.readAll());
  EXPECT_EQ(0, twice.exitCode()) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}
}  // namespace
