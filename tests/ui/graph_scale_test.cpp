// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph_scale.h"

#include <gtest/gtest.h>

namespace {
TEST(GraphScale, TableRunsFromATenThousandthToNineTimesTenMillionInOneTwoThreeSteps) {
  const auto& t = ScaleTable();
  EXPECT_FLOAT_EQ(t.front(), 0.0001f);
  EXPECT_FLOAT_EQ(t[1], 0.0002f);
  EXPECT_FLOAT_EQ(t[9], 0.001f);
  EXPECT_FLOAT_EQ(t.back(), 9e7f);
  for (size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i - 1], t[i]) << i;
}

TEST(GraphScale, FullScaleIsTheFirstEntryNotSmallerThanTheLargestMagnitude) {
  const struct {
    float m, scale;
  } cases[] = {
      {0.0f, 0.0001f}, {250.0f, 300.0f}, {37.0f, 40.0f},  {300.0f, 300.0f}, {0.3f, 0.3f},
      {0.31f, 0.4f},   {9.5f, 10.0f},    {1e9f, 9e7f},    {9e7f, 9e7f},     {0.00005f, 0.0001f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ScaleFor(c.m), c.scale) << c.m;
}

TEST(GraphScale, HorizontalScaleRoundsUpTheOneTwoFiveSequence) {
  const struct {
    uint32_t in, out;
  } cases[] = {{0, 5}, {5, 5}, {6, 10}, {7, 10}, {20, 20}, {21, 50}, {499999, 500000}, {500000, 500000},
               {500001, 1000000}, {600000, 1000000}, {4000000000u, 1000000}};
  for (const auto& c : cases) EXPECT_EQ(RoundHorizScale(c.in), c.out) << c.in;
}

TEST(GraphScale, ZoomStepsAlongTheSequenceAndStaysAtItsEnds) {
  const struct {
    uint32_t hscale, in, out;
  } cases[] = {{5, 5, 10},          {10, 5, 20},         {20, 10, 50},       {50, 20, 100},
               {1000000, 500000, 1000000}, {500000, 200000, 1000000}, {7, 10, 10}, {30, 10, 10}};
  for (const auto& c : cases) {
    EXPECT_EQ(ZoomInScale(c.hscale), c.in) << c.hscale;
    EXPECT_EQ(ZoomOutScale(c.hscale), c.out) << c.hscale;
  }
}

TEST(GraphScale, DragZoomArithmetic) {
  const struct {
    int32_t down, up, w;
    uint32_t hscale, hoffset;
    DragZoomResult want;
  } cases[] = {
      // A 3-pixel drag is a click: the clicked minute goes to the left edge, the scale stays.
      {53, 56, 100, 100, 1000, {100, 1053, true}},
      {53, 50, 100, 100, 1000, {100, 1053, true}},
      // Right: zoom in on the stretch from the press on.
      {20, 70, 100, 100, 1000, {50, 1020, false}},
      // Left: zoom out by the inverse ratio, the release point keeping its minute.
      {70, 20, 100, 100, 1000, {200, 960, false}},
      // ... never before minute 0.
      {90, 10, 100, 100, 5, {125, 0, false}},
      // A release left of the control counts at its edge.
      {50, -40, 100, 100, 1000, {200, 1000, false}},
      // Products that pass 32 bits stay exact.
      {8000, 8010, 10000, 1000000, 0, {1000, 800000, false}},
  };
  for (const auto& c : cases) {
    const DragZoomResult r = DragZoom(c.down, c.up, c.w, c.hscale, c.hoffset);
    EXPECT_EQ(r.hscale, c.want.hscale) << c.down << "->" << c.up;
    EXPECT_EQ(r.hoffset, c.want.hoffset) << c.down << "->" << c.up;
    EXPECT_EQ(r.click, c.want.click) << c.down << "->" << c.up;
  }
}
}  // namespace
