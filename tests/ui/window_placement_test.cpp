// SPDX-License-Identifier: GPL-3.0-or-later
// Where new, cascaded and tiled windows go: always whole inside the area, never below their
// minimum.
#include <gtest/gtest.h>

#include "ui/window_placement.h"

namespace {

const QRect kArea(0, 0, 1900, 950);
const WindowWish kFull{{760, 850}, {560, 430}};
const WindowWish kConsole{{1060, 600}, {330, 110}};

void ExpectInside(const std::vector<QRect>& rects, const std::vector<WindowWish>& wishes, const QRect& area) {
  ASSERT_EQ(rects.size(), wishes.size());
  for (size_t i = 0; i < rects.size(); i++) {
    EXPECT_TRUE(area.contains(rects[i])) << "window " << i;
    EXPECT_GE(rects[i].width(), wishes[i].minimum.width()) << "window " << i;
    EXPECT_GE(rects[i].height(), wishes[i].minimum.height()) << "window " << i;
  }
}

TEST(WindowPlacement, NewWindowsTakeTheFirstFreeStepWhereTheyAreWhole) {
  std::vector<QRect> taken;
  for (int i = 0; i < 4; i++) {
    const QRect r = PlaceNewWindow(kArea, taken, kFull, 30);
    EXPECT_EQ(r.topLeft(), QPoint(30 * i, 30 * i));
    EXPECT_EQ(r.size(), kFull.wanted);
    taken.push_back(r);
  }
  // A step where the window would leave the area is skipped: it is shrunk there instead.
  const QRect r = PlaceNewWindow(kArea, taken, kFull, 30);
  EXPECT_TRUE(kArea.contains(r));
  EXPECT_EQ(r.topLeft(), QPoint(120, 120));
  EXPECT_EQ(r.height(), kArea.height() - 120);
}

TEST(WindowPlacement, AWindowTallerThanTheAreaIsShrunkButNotBelowItsMinimum) {
  const struct {
    QRect area;
    QSize expected;
  } cases[] = {
      {QRect(0, 0, 1280, 800), QSize(760, 800)},
      {QRect(0, 0, 700, 500), QSize(700, 500)},
      {QRect(0, 0, 500, 300), QSize(560, 430)},  // the minimum wins; placed at the corner
  };
  for (const auto& c : cases) {
    const QRect r = PlaceNewWindow(c.area, {}, kFull, 30);
    EXPECT_EQ(r.size(), c.expected) << c.area.width() << "x" << c.area.height();
    EXPECT_EQ(r.topLeft(), QPoint(0, 0));
  }
}

TEST(WindowPlacement, CascadeKeepsSizesWithinTheAreaAndWrapsItsSteps) {
  const std::vector<WindowWish> wishes{kFull, kFull, kFull, kFull, kConsole};
  for (const QRect area : {QRect(0, 0, 1900, 950), QRect(0, 0, 1260, 880)}) {
    const std::vector<QRect> rects = CascadeRects(area, wishes, 30);
    ExpectInside(rects, wishes, area);
    // The console keeps its size, not squeezed to a strip.
    EXPECT_EQ(rects[4].size(), kConsole.wanted);
  }
  // Steps start again when the next one would leave less than the largest minimum.
  const std::vector<QRect> rects = CascadeRects(QRect(0, 0, 620, 500), std::vector<WindowWish>(5, kFull), 30);
  EXPECT_EQ(rects[2].topLeft(), QPoint(60, 60));
  EXPECT_EQ(rects[3].topLeft(), QPoint(0, 0));
}

TEST(WindowPlacement, TileFindsAGridWhoseCellsHoldEveryMinimum) {
  const std::vector<WindowWish> wishes{kFull, kFull, kFull, kFull, kConsole};
  const std::vector<QRect> wide = TileRects(QRect(0, 0, 1900, 950), wishes);
  ExpectInside(wide, wishes, QRect(0, 0, 1900, 950));
  // Three columns of 633 px, two rows of 475 px: nothing overlaps.
  for (size_t i = 0; i < wide.size(); i++)
    for (size_t j = i + 1; j < wide.size(); j++) EXPECT_FALSE(wide[i].intersects(wide[j])) << i << " " << j;
  // Too small for any grid: the cells grow to the minimum and overlap, still inside.
  const std::vector<QRect> narrow = TileRects(QRect(0, 0, 1260, 860), wishes);
  ExpectInside(narrow, wishes, QRect(0, 0, 1260, 860));
  EXPECT_TRUE(TileRects(kArea, {}).empty());
}

}  // namespace
