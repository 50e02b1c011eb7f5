// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph_paint.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <random>

#include <fstream>

#include "base/user_file.h"
#include "graph_fixtures.h"
#include "test_support.h"
#include "ui/graph_export.h"

namespace {
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);

class GraphPaint : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    font.setPixelSize(10);
  }
  // through_painter: every line through the painter, as on a printer or in an SVG file.
  QImage Render(const GraphPaintOptions& options = {}, bool through_painter = false) {
    QImage image(g.client.width, g.client.height, QImage::Format_RGB32);
    QPainter p(&image);
    if (through_painter) p.setClipRect(image.rect());
    PaintGraph(p, g, font, options);
    return image;
  }
  // Pixels of a colour in a rectangle.
  static int Count(const QImage& image, QRgb colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += image.pixel(x, y) == colour;
    return n;
  }
  vekGraphModel g;
  QFont font{"DejaVu Sans"};
};

TEST_F(GraphPaint, NormalPenIsOnePixelAndPinnedStretchesTwo) {
  // Records every 4 minutes (20 pixels): 10 sits halfway up, 30 is pinned once the full
  // scale is 20.
  RecordSet r = MakeStore({0, 4, 8, 12, 16, 20}, {"V"});
  SetColumn(r, 0, {10, 10, 30, 30, 30, 10});
  ShowOne(g, r, 20, 0);
  g.traces[0].vscale = 20;
  const QImage image = Render();
  // Thin: (3, 53) to (23, 53).
  EXPECT_EQ(image.pixel(13, 53), kRed);
  EXPECT_EQ(image.pixel(13, 52), kWhite);
  EXPECT_EQ(image.pixel(13, 54), kWhite);
  // Thick along the top from x 43 to 83 (marks at 43, 63 and 83): two rows.
  EXPECT_EQ(Count(image, kRed, 53, 1, 53, 6), 2);
  EXPECT_EQ(Count(image, kRed, 13, 1, 13, 6), 0);
}

TEST_F(GraphPaint, HoleIsDottedAndTheCurveSolidAgainAfterIt) {
  RecordSet r = MakeStore({0, 1, 2, 10, 11, 12}, {"V"});
  SetColumn(r, 0, {5, 5, 5, 5, 5, 10});
  ShowOne(g, r, 20, 0);  // 5 pixels a minute, 5 halfway up (row 53)
  const QImage image = Render();
  const int hole = Count(image, kRed, 15, 53, 51, 53);
  EXPECT_GT(hole, 5);
  EXPECT_LT(hole, 30);
  EXPECT_EQ(Count(image, kRed, 54, 53, 57, 53), 4);  // 10 → 11 solid
}

TEST_F(GraphPaint, MarksAreBlackSquaresOverTheCurve) {
  RecordSet r = MakeStore({0, 5, 10}, {"V"});
  SetColumn(r, 0, {1, 2, 1});
  ShowOne(g, r, 10, 0);  // 50 pixels apart: 3 × 3 marks at (3, 53), (53, 3), (103, 53)
  ASSERT_EQ(g.traces[0].dotsize, 3);
  QImage image = Render();
  EXPECT_EQ(Count(image, kBlack, 52, 2, 54, 4), 9);
  EXPECT_EQ(Count(image, kBlack, 102, 52, 104, 54), 9);
  EXPECT_EQ(image.pixel(55, 5), kRed);  // the curve goes on past the mark
  // Dot size 2: the point at the lower right of a 2 × 2 square.
  g.traces[0].dotsize = 2;
  image = Render();
  EXPECT_EQ(Count(image, kBlack, 52, 2, 53, 3), 4);
  EXPECT_NE(image.pixel(54, 4), kBlack);
}

TEST_F(GraphPaint, NegativeOnlyTraceHasItsZeroLineOnTopTicksDownAndItsLabelAtTheBottom) {
  RecordSet r = MakeStore({0, 5, 10}, {"V"});
  SetColumn(r, 0, {-1, -37, -20});
  ShowOne(g, r, 10, 0);
  const QImage image = Render();
  EXPECT_EQ(Count(image, kBlack, 43, 3, 43, 7), 5);  // second time tick, down from row 3
  EXPECT_EQ(image.pixel(43, 2), kWhite);
  EXPECT_EQ(image.pixel(43, 8), kWhite);
  const int th = QFontMetrics(font).height();
  EXPECT_GT(Count(image, kBlack, 6, 103 - th, 30, 102), 0);  // "-40"
}

TEST_F(GraphPaint, BeforeAnyRecordOnlyThePanelIsDrawn) {
  g.SetClientSize(106, 106);
  g.InitTraces();
  ASSERT_FALSE(g.HasData());
  const QImage image = Render();
  // No "00:00", "01-01", "100" or curve: white beside the axes.
  EXPECT_EQ(Count(image, kWhite, 8, 4, 100, 52), 93 * 49);
  EXPECT_EQ(Count(image, kWhite, 4, 58, 100, 102), 97 * 45);  // below the time ticks
}

TEST_F(GraphPaint, ASinglePointShowsEvenOnTheAxis) {
  RecordSet r = MakeStore({100}, {"V"});
  SetColumn(r, 0, {5});
  ShowOne(g, r, 10, 100);  // the point sits on the vertical axis, at the top of its band
  ASSERT_TRUE(g.HasData());
  const QImage image = Render();
  EXPECT_GE(Count(image, kRed, 1, 1, 5, 6), 8);
}

TEST_F(GraphPaint, LabelsStayWholeInsideTheControl) {
  // A short, narrow graph: the date would reach below it where the panel puts it.
  RecordSet r = MakeStore({0, 5, 10}, {"NOx"});
  SetColumn(r, 0, {-1, 37, 20});
  g.ClearTraces();
  g.SetClientSize(60, 40);
  g.InitTraces();
  g.SetValues(0, r, 0, 'f', 0);
  g.SetTraceCount(1);
  g.SetHorizScale(10);
  const QImage image = Render();
  // The frame's columns and rows carry no text.
  for (int y = 1; y < 39; ++y) EXPECT_EQ(image.pixel(59, y), kWhite) << y;
  for (int x = 1; x < 59; ++x) EXPECT_EQ(image.pixel(x, 39), kWhite) << x;
}

TEST_F(GraphPaint, PositiveOnlyTraceHasTicksUpFromTheBottom) {
  RecordSet r = MakeStore({0, 5, 10}, {"V"});
  SetColumn(r, 0, {1, 37, 20});
  ShowOne(g, r, 10, 0);
  const QImage image = Render();
  EXPECT_EQ(Count(image, kBlack, 43, 99, 43, 103), 5);
  EXPECT_EQ(image.pixel(43, 104), kWhite);
  EXPECT_EQ(image.pixel(43, 98), kWhite);
}

// Dense records (many to a pixel column) with holes and pinned stretches: joining each
// column's vertical segments gives exactly the picture of drawing every segment.
TEST_F(GraphPaint, JoinedColumnsLookLikeEverySegmentDrawn) {
  std::mt19937 rng(7);
  std::vector<uint32_t> minutes;
  uint32_t m = 1000;
  for (int i = 0; i < 4094; ++i) {
    minutes.push_back(m);
    m += (rng() % 97 == 0) ? 30 + rng() % 60 : 1 + (rng() % 5 == 0);
  }
  std::vector<std::string> titles;
  for (int c = 0; c < 16; ++c) titles.push_back("T" + std::to_string(c));
  RecordSet r = MakeStore(minutes, titles);
  for (unsigned c = 0; c < 16; ++c) {
    float v = 0;
    for (unsigned i = 0; i < r.count; ++i) {
      v += static_cast<float>(static_cast<int>(rng() % 21) - 10) * (1 + c);
      r.SetFloat(c, i, v);
    }
  }
  for (int size : {0, 1}) {
    g.SetClientSize(size ? 1203 : 643, size ? 803 : 483);
    g.InitTraces();
    for (unsigned c = 0; c < 16; ++c) g.SetValues(c, r, c, 'f', minutes[0]);
    g.SetTraceCount(16);
    g.SetHorizScale(minutes.back() - minutes[0]);
    for (unsigned c = 0; c < 16; c += 3) g.traces[c].vscale /= 4;  // pinned stretches
    for (bool painter : {false, true}) EXPECT_EQ(Render({}, painter), Render({.every_segment = true}, painter)) << size;
    g.SetHorizScale(500);  // fewer records a column, curves leaving at the right edge
    g.SetHorizPos(minutes[1000]);
    for (bool painter : {false, true}) EXPECT_EQ(Render({}, painter), Render({.every_segment = true}, painter)) << size;
  }
}

class GraphExport : public GraphPaint {
 protected:
  void SetUp() override {
    GraphPaint::SetUp();
    RecordSet& r = store;
    r = MakeStore({0, 10, 20, 30}, {"NO", "NO2"});
    SetColumn(r, 0, {1, 4, 2, 3});
    SetColumn(r, 1, {-1, 4, -2, 3});
    g.SetClientSize(300, 200);
    g.InitTraces();
    g.SetValues(0, r, 0, 'f', 0);
    g.SetValues(1, r, 1, 'f', 0);
    g.SetTraceCount(2);
    g.SetHorizScale(30);
  }
  RecordSet store;
  TempWorkDir dir;
  ConsoleCapture console;
};

TEST_F(GraphExport, PngHoldsThePictureAsShown) {
  ASSERT_EQ(SaveGraphImage(g, font, dir.File("graph.PNG")), 0);
  const QImage saved(QString::fromStdString(dir.File("graph.PNG")));
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), Render());
}

TEST_F(GraphExport, SvgDrawsTheSameLinesAndLabels) {
  ASSERT_EQ(SaveGraphImage(g, font, dir.File("graph.svg")), 0);
  const std::string svg = dir.Read("graph.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("viewBox=\"0 0 300 200\""), std::string::npos);
  EXPECT_NE(svg.find("NO2"), std::string::npos);
  EXPECT_NE(svg.find("50 min"), std::string::npos);
}

TEST_F(GraphExport, BothEndsOfEachBandAreLabelledTheFullScaleWithItsUnit) {
  g.traces[0].unit = "ppb";
  ASSERT_EQ(SaveGraphImage(g, font, dir.File("ends.svg")), 0);
  const std::string svg = dir.Read("ends.svg");
  EXPECT_NE(svg.find(">4 ppb</text>"), std::string::npos);  // 1 … 4: 0 at the bottom
  EXPECT_NE(svg.find(">0</text>"), std::string::npos);
  EXPECT_NE(svg.find(">-4</text>"), std::string::npos);  // -2 … 4: the band goes down to -4
}

TEST_F(GraphExport, RefusesOtherFileTypesAndUnwritablePlacesWithoutTouchingFiles) {
  dir.Write("graph.jpg", "old");
  EXPECT_EQ(SaveGraphImage(g, font, dir.File("graph.jpg")), -1);
  EXPECT_EQ(dir.Read("graph.jpg"), "old");
  EXPECT_TRUE(console.Has("graph.jpg"));
  EXPECT_TRUE(console.Has(".png or .svg"));
  EXPECT_EQ(SaveGraphImage(g, font, dir.File("missing/graph.png")), -1);
  EXPECT_TRUE(console.Has("missing/graph.png"));
}

TEST_F(GraphExport, AFullOrReadOnlyDiskKeepsTheOldPicture) {
  SmallDisk disk(4096);
  if (!disk.ok()) GTEST_SKIP() << "no right to mount a small file system";
  const std::string path = disk.path() + "graph.svg";
  std::string why;
  ASSERT_TRUE(WriteUserFile(path, "<svg old/>", UserFile::Mode::kReplace, &why)) << why;
  for (const bool read_only : {false, true}) {
    ASSERT_TRUE(disk.SetReadOnly(read_only));
    EXPECT_EQ(SaveGraphImage(g, font, path), -1);
    EXPECT_TRUE(console.Has(path + ": " + (read_only ? "Read-only file system" : "No space left on device")))
        << console.Text();
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<svg old/>");
  }
  ASSERT_TRUE(disk.SetReadOnly(false));
  ASSERT_EQ(SaveGraphImage(g, font, dir.File("fine.svg")), 0);
  EXPECT_TRUE(console.Has("Graph saved in " + dir.File("fine.svg")));
}
}  // namespace
