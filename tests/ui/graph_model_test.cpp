// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph_model.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "graph_fixtures.h"
#include "test_support.h"

namespace {
// Each test gets a new graph. Tests that show several stores on it in turn must clear the traces
// in between, because a trace goes on reading the store it was given.
class GraphModel : public testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  vekGraphModel g;
};

TEST_F(GraphModel, FiveTracesFillAColumnOfFourBeforeASecondColumn) {
  RecordSet r = MakeStore({0, 1}, {"A"});
  // 3 pixels of margin leave 400 × 400. Two columns and four rows make cells of 200 × 100, and
  // each cell gives up 3 more pixels as a gap, hence 197 × 97.
  g.SetClientSize(403, 403);
  g.InitTraces();
  for (unsigned i = 0; i < 5; ++i) g.SetValues(i, r, 0, 'f', 0);
  g.SetTraceCount(5);
  EXPECT_EQ(g.minor_width, 197);
  EXPECT_EQ(g.minor_height, 97);  // a quarter of the control
  const GraphPoint corners[] = {{3, 3}, {3, 103}, {3, 203}, {3, 303}, {203, 3}};
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ((GraphPoint{g.traces[i].x0, g.traces[i].y0}), corners[i]) << i;
  // Time labels belong under the lowest panel of each column: 3 ends the first column and 4 is
  // alone in the second, while 2 has a panel below it.
  EXPECT_TRUE(g.HasTimeLabels(3));
  EXPECT_TRUE(g.HasTimeLabels(4));
  EXPECT_FALSE(g.HasTimeLabels(2));
  EXPECT_EQ(g.traces[1].color, Blue);
  EXPECT_EQ(g.traces[2].color, DarkGreen);
  EXPECT_EQ(g.traces[3].color, Red);
}

TEST_F(GraphModel, AutoscaleSetsScaleSignsAndZeroLine) {
  // The scale is the first step of one digit times a power of ten that holds the largest absolute
  // value: 37 gives 40 and 7.5 gives 8. Zeros get the smallest step, 0.0001, and 2e9 the largest,
  // 9e7. A zero sets neither sign unless all values are zero, which sets both.
  const struct {
    const char* what;
    std::vector<float> values;
    float vscale;
    bool pos, neg;
    // How many pixels the zero line lies below the top of a panel 100 high: the middle for both
    // signs, the top for negative values only, the bottom for positive values only.
    int32_t zero_offset;
    const char* label;
  } cases[] = {
      {"all zero", {0, 0, 0}, 0.0001f, true, true, 50, "0.0001"},
      {"-3 to 250", {-3, 100, 250}, 300.0f, true, true, 50, "300"},
      {"negative only", {-1, -37, -20}, 40.0f, false, true, 0, "-40"},
      {"positive only", {1, 7.5f, 3}, 8.0f, true, false, 100, "8"},
      {"beyond the table", {2e9f}, 9e7f, true, false, 100, "9e+07"},
      {"not a number reads 0", {NAN, -2}, 2.0f, false, true, 0, "-2"},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> minutes;
    for (unsigned i = 0; i < c.values.size(); ++i) minutes.push_back(i);
    RecordSet r = MakeStore(minutes, {"V"});
    SetColumn(r, 0, c.values);
    ShowOne(g, r, 10, 0);
    const GraphTrace& t = g.traces[0];
    EXPECT_FLOAT_EQ(t.vscale, c.vscale) << c.what;
    EXPECT_EQ(t.pos, c.pos) << c.what;
    EXPECT_EQ(t.neg, c.neg) << c.what;
    EXPECT_EQ(t.zero_offset, c.zero_offset) << c.what;
    EXPECT_EQ(vekGraphModel::FullScaleLabel(t), c.label) << c.what;
  }
}

TEST_F(GraphModel, IntegerTypesAndUnknownLetters) {
  RecordSet r = MakeStore({0, 1, 2}, {"I"});
  // The store keeps raw 32-bit words and the type letter decides how they are read. As 's' the
  // words are -5, 70 and -1, so 70 is the largest. As 'u' the first and last are above four
  // billion, past the last step. The unknown 'x' reads as zeros.
  r.SetInt(0, 0, -5);
  r.SetInt(0, 1, 70);
  r.data[0][2] = 0xFFFFFFFFu;
  const struct {
    char type;
    float vscale;
    bool pos, neg;
  } cases[] = {{'s', 70.0f, true, true}, {'u', 9e7f, true, false}, {'x', 0.0001f, true, true}};
  for (const auto& c : cases) {
    g.SetClientSize(106, 106);
    g.SetValues(0, r, 0, c.type, 0);
    g.SetTraceCount(1);
    EXPECT_FLOAT_EQ(g.traces[0].vscale, c.vscale) << c.type;
    EXPECT_EQ(g.traces[0].pos, c.pos) << c.type;
    EXPECT_EQ(g.traces[0].neg, c.neg) << c.type;
  }
  EXPECT_FALSE(g.Autoscale());  // nothing changed since
}

TEST_F(GraphModel, VerticalMappingPinsToTheBand) {
  RecordSet r = MakeStore({0, 1, 2, 3, 4}, {"V"});
  SetColumn(r, 0, {-30, 150, 300, 600, -600});
  ShowOne(g, r, 10, 0);
  GraphTrace& t = g.traces[0];
  // Set after the layout, which had chosen 600 to fit the largest value. With 300 the values 600
  // and -600 fall outside the band.
  t.vscale = 300;  // full height ±300 over ±50 pixels
  const struct {
    unsigned k;
    int32_t y;
    bool pinned;
  } cases[] = {{0, -5, false}, {1, 25, false}, {2, 50, false}, {3, 50, true}, {4, -50, true}};
  for (const auto& c : cases) {
    bool pinned = false;
    // Pixels are value × 50 / 300: -30 gives -5 and 150 gives 25. 300 lands exactly on the edge
    // and does not count as pinned; 600 would be 100 and is held at 50.
    EXPECT_EQ(g.MapY(t, c.k, &pinned), c.y) << c.k;
    EXPECT_EQ(pinned, c.pinned) << c.k;
  }
  // A row is the panel's top plus the zero offset less the height, since rows grow downwards: 3 +
  // 50 - 50 = 3 and 3 + 50 + 50 = 103.
  EXPECT_EQ(g.Row(t, 50), 3);
  EXPECT_EQ(g.Row(t, -50), 103);
}

TEST_F(GraphModel, HorizontalMappingRoundsAndClamps) {
  RecordSet r = MakeStore({1000, 1003, 1007, 100000}, {"V"});
  ShowOne(g, r, 50, 1000);  // 2 pixels a minute
  const GraphTrace& t = g.traces[0];
  EXPECT_EQ(g.MapX(t, 0), 3);
  EXPECT_EQ(g.MapX(t, 1), 9);
  EXPECT_EQ(g.MapX(t, 2), 17);
  // 99000 minutes would be 198000 pixels; the distance is held at 32760 before the panel's left
  // edge is added.
  EXPECT_EQ(g.MapX(t, 3), 32760 + 3);
  g.hoffset = 1001;
  // One minute before the left edge gives 3 - 2 = 1. Columns left of the panel are not moved onto
  // the axis here; drawing the curve does that.
  EXPECT_EQ(g.MapX(t, 0), 1);
}

// The curve finds most records' columns without dividing; every point must still be where the
// mappings put it.
TEST_F(GraphModel, CurvePointsAreTheMappedRecords) {
  // A fixed seed gives the same rounds on each run, so the round number in a failure message is
  // enough to find the case again.
  std::mt19937 rng(11);
  const uint32_t scales[] = {5, 10, 20, 50, 100, 200, 500, 1000, 5000, 100000, 1000000};
  for (int round = 0; round < 200; ++round) {
    std::vector<uint32_t> minutes;
    uint32_t m = 37000000 + rng() % 1000000;
    const unsigned n = 2 + rng() % 3000;
    const uint32_t step = 1 + rng() % 40;
    // The increment can be 0, so several records may share a minute, but the minutes do not go
    // backwards.
    for (unsigned i = 0; i < n; ++i, m += rng() % (step + 1)) minutes.push_back(m);
    RecordSet r = MakeStore(minutes, {"V"});
    for (unsigned i = 0; i < n; ++i) r.SetFloat(0, i, static_cast<float>(rng() % 2001) / 10.0f - 100.0f);
    g.ClearTraces();  // the last round's store is gone
    g.SetClientSize(60 + static_cast<int32_t>(rng() % 1500), 40 + static_cast<int32_t>(rng() % 600));
    g.InitTraces();
    g.SetValues(0, r, 0, 'f', minutes[rng() % n]);
    g.SetTraceCount(1);
    g.SetHorizScale(scales[rng() % std::size(scales)]);
    std::vector<CurveStep> steps;
    g.DrawCurve(0, steps);
    const GraphTrace& t = g.traces[0];
    // The start and each line use up one record, beginning with the first one drawn. Marks use
    // none and must be skipped, or the index would run ahead of the points.
    unsigned k = g.first_index;
    for (const CurveStep& s : steps) {
      if (s.kind == CurveStep::kMark) continue;
      const int32_t x = g.MapX(t, k);
      bool pinned = false;
      const int32_t row = g.Row(t, g.MapY(t, k, &pinned));
      // Only points strictly inside the panel are compared. At its edges the curve replaces a
      // record's point by the place where its line crosses, which the plain mappings do not give.
      if (x > t.x0 && x < t.x0 + g.minor_width) {
        ASSERT_EQ(s.p, (GraphPoint{x, row})) << "round " << round << " record " << k;
      }
      ++k;
    }
  }
}

TEST_F(GraphModel, CurveStartsAtTheRecordAtOrBeforeTheLeftEdge) {
  const struct {
    uint32_t hoffset;
    unsigned first;
  } cases[] = {{100, 0}, {109, 0}, {110, 1}, {115, 1}, {120, 2}, {500, 2}, {99, 0}};
  RecordSet r = MakeStore({100, 110, 120}, {"V"});
  ShowOne(g, r, 50, 100);
  for (const auto& c : cases) {
    // Written directly, because SetHorizPos would clamp 99 and 500 to the records' range. Before
    // the first record the answer is the first one, after the last it is the last one.
    g.hoffset = c.hoffset;
    EXPECT_EQ(g.FirstIndex(g.traces[0]), c.first) << c.hoffset;
  }
}

TEST_F(GraphModel, ClippedFirstRecordEntersAtTheAxis) {
  // Records at 100, 110, 120 seen from minute 115: drawing starts with record 110, left of
  // the panel, moved onto the axis on its line towards record 120.
  RecordSet r = MakeStore({100, 110, 120}, {"V"});
  SetColumn(r, 0, {0, 20, 40});
  ShowOne(g, r, 50, 115);  // 2 pixels a minute; positive only: 40 fills 100 pixels
  CurveRecorder rec;
  rec.Take(g, 0);
  EXPECT_EQ(g.first_index, 1u);
  ASSERT_EQ(rec.steps.size(), 3u);
  EXPECT_EQ(rec.steps[0].kind, 'S');
  // Record 110 would stand at column -7 and record 120 stands at 13, so the axis at 3 is exactly
  // halfway between them.
  EXPECT_EQ(rec.steps[0].a, (GraphPoint{3, 103 - 75}));  // halfway from 50 to 100 pixels high
  EXPECT_EQ(rec.steps[1].kind, 'L');
  EXPECT_EQ(rec.steps[1].b, (GraphPoint{13, 3}));
  // The point moved onto the axis has no mark; the last one has.
  EXPECT_EQ(rec.steps[2].kind, 'M');
  EXPECT_EQ(rec.steps[2].a, (GraphPoint{13, 3}));
  EXPECT_EQ(rec.steps[2].dotsize, 2);
}

TEST_F(GraphModel, CurveEndsWhereItMeetsTheRightEdge) {
  RecordSet r = MakeStore({0, 40, 60, 80}, {"V"});
  SetColumn(r, 0, {0, 10, 30, 40});
  // At 2 pixels a minute the records stand at columns 3, 83, 123 and 163, and the panel ends at
  // 103. Their heights, at a scale of 40, are 0, 25, 75 and 100 pixels.
  ShowOne(g, r, 50, 0);  // right edge at minute 50
  CurveRecorder rec;
  rec.Take(g, 0);
  const auto segments = rec.Segments();
  ASSERT_EQ(segments.size(), 2u);  // the record at 80 is never reached
  // From (83, 25 high) towards (123, 75 high): at x 103 the line is 50 high.
  EXPECT_EQ(segments[1].a, (GraphPoint{83, 103 - 25}));
  EXPECT_EQ(segments[1].b, (GraphPoint{103, 103 - 50}));
  // The point on the edge has no mark.
  for (const auto& m : rec.Marks()) EXPECT_NE(m.a.x, 103);
}

TEST_F(GraphModel, EdgeInterpolationUsesTheTrueColumnOfFarRecords) {
  // Zoomed to 5 minutes in a panel 1000 pixels wide, the next record lies far past what a
  // column can hold: the line still leaves the panel where the record's own line does.
  RecordSet r = MakeStore({0, 10000}, {"V"});
  SetColumn(r, 0, {0, 40});
  g.SetClientSize(1006, 106);
  g.InitTraces();
  g.SetValues(0, r, 0, 'f', 0);
  g.SetTraceCount(1);
  // 200 pixels a minute put the second record two million pixels to the right. Over the 1000
  // pixels of the panel a rise of 100 comes to 0.05 pixels, which rounds to 0. Aimed at column
  // 32760 instead, the line would rise about 3.
  g.SetHorizScale(5);
  CurveRecorder rec;
  rec.Take(g, 0);
  const auto segments = rec.Segments();
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].b, (GraphPoint{1003, 103}));  // still 0 high, not 3 as towards column 32760
}

TEST_F(GraphModel, HoleInTheDataIsDottedAndTheNextRegularGapSolid) {
  // The gaps are 1, 1, 8, 1 and 1 minutes. Only the 8 is a hole; the gap after it is regular and
  // must not stay dotted.
  RecordSet r = MakeStore({0, 1, 2, 10, 11, 12}, {"V"});
  SetColumn(r, 0, {1, 2, 3, 4, 5, 6});
  ShowOne(g, r, 20, 0);
  CurveRecorder rec;
  rec.Take(g, 0);
  const auto segments = rec.Segments();
  ASSERT_EQ(segments.size(), 5u);
  const CurvePen want[] = {CurvePen::Normal, CurvePen::Normal, CurvePen::Dotted, CurvePen::Normal, CurvePen::Normal};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(segments[i].pen, want[i]) << i;
  EXPECT_TRUE(rec.Marks().empty());  // 5 pixels a minute: no dots
}

TEST_F(GraphModel, FirstGapIsSolidEvenWhenTheFirstRecordsAreFarApart) {
  // Gaps of 10, 1 and 19 minutes: the wide first one is no hole, as no gap comes before it to
  // compare with, while 19 after 1 is.
  RecordSet r = MakeStore({0, 10, 11, 30}, {"V"});
  ShowOne(g, r, 50, 0);
  CurveRecorder rec;
  rec.Take(g, 0);
  const auto segments = rec.Segments();
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0].pen, CurvePen::Normal);
  EXPECT_EQ(segments[1].pen, CurvePen::Normal);
  EXPECT_EQ(segments[2].pen, CurvePen::Dotted);
}

TEST_F(GraphModel, StretchesPinnedToTheBandAreThick) {
  RecordSet r = MakeStore({0, 1, 2, 3, 4, 5}, {"V"});
  SetColumn(r, 0, {0, 20, 30, 25, 5, 50});
  ShowOne(g, r, 10, 0);
  // Must follow ShowOne, whose layout picks a scale to fit the 50. Drawing the curve uses the
  // scale as it finds it.
  g.traces[0].vscale = 10;  // 20 and more lie above the band
  CurveRecorder rec;
  rec.Take(g, 0);
  const auto segments = rec.Segments();
  ASSERT_EQ(segments.size(), 5u);
  // A segment is thick only when both its ends are pinned: 20 to 30 and 30 to 25. Those entering
  // or leaving the band, such as 0 to 20 and 25 to 5, stay normal.
  const CurvePen want[] = {CurvePen::Normal, CurvePen::Thick, CurvePen::Thick, CurvePen::Normal, CurvePen::Normal};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(segments[i].pen, want[i]) << i;
  EXPECT_EQ(segments[1].b.y, 3);  // pinned to the top
  EXPECT_TRUE(g.clipped);         // the last value lay outside
}

TEST_F(GraphModel, DotSizesFollowTheSmallestGapOfAllShownTraces) {
  const struct {
    uint32_t hscale;
    // Records three minutes apart are 3, 6, 15 and 30 pixels apart at these four scales, and the
    // dots grow with that distance from none to size 3.
    int dotsize;
  } cases[] = {{100, 0}, {50, 1}, {20, 2}, {10, 3}};
  RecordSet r = MakeStore({0, 3, 6, 9}, {"V"});
  for (const auto& c : cases) {
    ShowOne(g, r, c.hscale, 0);
    EXPECT_EQ(g.traces[0].dotsize, c.dotsize) << c.hscale;
  }
  // A later trace with closer records cannot lower an earlier one's, nor get a larger one.
  RecordSet dense = MakeStore({0, 1, 2}, {"D"});
  // One-minute gaps are 10 pixels at the scale set below, against 30 for the first trace.
  g.SetValues(1, dense, 0, 'f', 0);
  g.SetTraceCount(2);
  g.SetHorizScale(10);
  EXPECT_GT(g.traces[0].dotsize, g.traces[1].dotsize);
}

TEST_F(GraphModel, MarksFollowEachSegment) {
  RecordSet r = MakeStore({0, 5, 10}, {"V"});
  SetColumn(r, 0, {1, 1, 1});
  ShowOne(g, r, 10, 0);  // 50 pixels apart: dot size 3
  CurveRecorder rec;
  rec.Take(g, 0);
  std::string order;
  for (const auto& s : rec.steps) order += s.kind;
  // Each line is followed by the mark of the point it started from, so the mark is painted over
  // that line's end. The last point starts no line and gets its mark at the close.
  EXPECT_EQ(order, "SLMLMM");
  EXPECT_EQ(rec.steps[2].a, rec.steps[0].a);
}

TEST_F(GraphModel, SetValuesNeverReadsPastTheStoresArrays) {
  RecordSet r = MakeStore({0, 1, 2}, {"V"});
  g.SetClientSize(106, 106);
  // 500 records are asked for, but the shortest array holds 2, and that sets the count. The
  // largest offset is then the minute of the second record, 1.
  g.SetValues(0, "V", r.times, r.dates, r.minutes, std::span<const uint32_t>(r.data[0].data(), 2), 'f', 500, 7);
  EXPECT_EQ(g.traces[0].count, 2u);
  EXPECT_EQ(g.max_hoffset, 1u);
  EXPECT_EQ(g.hoffset, 7u);  // not clamped
  g.SetValues(0, "V", {}, {}, {}, {}, 'f', 0, 0);
  EXPECT_EQ(g.traces[0].count, 1u);
  EXPECT_EQ(vekGraphModel::TimeLabel(g.traces[0], 0), "00:00");
  EXPECT_EQ(vekGraphModel::DateLabel(g.traces[0], 0), "01-01");
}

TEST_F(GraphModel, SetHorizPosClampsToTheRecords) {
  RecordSet r = MakeStore({100, 200}, {"V"});
  ShowOne(g, r, 100, 100);
  // The rows build on each other: the second asks for the position the first has set and therefore
  // reports no change. 5 and 900 end at the first and last record.
  const struct {
    uint32_t in, out;
    bool changed;
  } cases[] = {{150, 150, true}, {150, 150, false}, {5, 100, true}, {900, 200, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(g.SetHorizPos(c.in), c.changed) << c.in;
    EXPECT_EQ(g.hoffset, c.out) << c.in;
  }
  EXPECT_TRUE(g.SetHorizScale(7));
  // A scale between two steps goes up to the next: 7 becomes 10 and 600000 becomes 1000000. The
  // return value compares the resulting step, so asking for 7 again changes nothing.
  EXPECT_EQ(g.hscale, 10u);
  EXPECT_FALSE(g.SetHorizScale(7));
  EXPECT_TRUE(g.SetHorizScale(600000));
  EXPECT_EQ(g.hscale, 1000000u);
}

TEST_F(GraphModel, ClickMovesTheClickedMinuteToTheLeftEdge) {
  RecordSet r = MakeStore({1000, 1100, 1200}, {"V"});
  ShowOne(g, r, 100, 1000);  // a minute a pixel
  g.mouse_down = {53, 40};
  // A move of 3 pixels still counts as a click: the scale stays and the left edge goes to 1000 +
  // 53.
  g.DragZoomTo({56, 41});
  EXPECT_EQ(g.hscale, 100u);
  EXPECT_EQ(g.hoffset, 1053u);
  g.mouse_down = {23, 40};
  // A drag of 50 pixels at a minute a pixel selects 50 minutes, which becomes the new scale. It
  // begins at the pressed column: 1053 + 23 = 1076.
  g.DragZoomTo({73, 41});
  EXPECT_EQ(g.hscale, 50u);
  EXPECT_EQ(g.hoffset, 1076u);
}

TEST_F(GraphModel, ClearBringsBackTheEmptyGraph) {
  RecordSet r = MakeStore({100, 200}, {"V"});
  SetColumn(r, 0, {1, 2});
  ShowOne(g, r, 100, 100);
  g.ClearTraces();
  EXPECT_EQ(g.hscale, 10u);
  EXPECT_EQ(g.hoffset, 0u);
  // With a count of 0 the trace no longer reads the store, which may then be destroyed.
  EXPECT_EQ(g.traces[0].count, 0u);
  EXPECT_FLOAT_EQ(g.traces[0].vscale, 100.0f);
  EXPECT_EQ(g.traces[0].color, Red);  // colours stay
  CurveRecorder rec;
  rec.Take(g, 0);  // nothing to read, nothing drawn
  EXPECT_TRUE(rec.Segments().empty());
}
TEST_F(GraphModel, ReadOutGivesTheNearestRecordOfEveryTraceWithItsUnit) {
  RecordSet r = MakeStore({0, 5, 10}, {"NO", "NO2"});
  SetColumn(r, 0, {1, 2, 3});
  SetColumn(r, 1, {7, 8.5, 9});
  g.ClearTraces();
  g.SetClientSize(106, 206);  // two panels of 100 × 98 above each other
  g.InitTraces();
  g.SetValues(0, r, 0, 'f', 0);
  g.SetValues(1, r, 1, 'f', 0);
  // The unit is added to the text after a blank. The second trace has none, so its value stands
  // alone.
  g.traces[0].unit = "ppb";
  g.SetTraceCount(2);
  g.SetHorizScale(10);  // 10 pixels a minute
  struct Case {
    GraphPoint at;
    bool valid;
    const char* time;
    // The column of the record found, not of the mouse: 5 minutes at 10 pixels each, plus 3, is
    // 53.
    int32_t x;
    const char* no;
    const char* no2;
  } cases[] = {
      {{3 + 26, 50}, true, "00:05", 53, "2 ppb", "8.5"},  // 2.6 minutes: 5 is nearer than 0
      {{3 + 24, 150}, true, "00:00", 3, "1 ppb", "7"},    // the lower panel reads the same records
      {{103, 10}, true, "00:10", 103, "3 ppb", "9"},
      {{1, 50}, false, "", 0, "", ""},  // left of the panels
      {{50, 205}, false, "", 0, "", ""},
  };
  for (const Case& c : cases) {
    const GraphReadOut out = g.ReadOutAt(c.at);
    ASSERT_EQ(c.valid, out.valid) << c.at.x << "," << c.at.y;
    // For a point outside the panels only the validity flag is checked.
    if (!c.valid) continue;
    EXPECT_EQ(c.time, out.time);
    // The store holds "03-01-24"; the read-out leaves out the year.
    EXPECT_EQ("03-01", out.date);
    EXPECT_EQ(c.x, out.x);
    ASSERT_EQ(2u, out.values.size());
    EXPECT_EQ("NO", out.values[0].name);
    EXPECT_EQ(c.no, out.values[0].text);
    EXPECT_EQ(c.no2, out.values[1].text);
    EXPECT_EQ(Blue, out.values[1].colour);
  }
  g.ClearTraces();
  EXPECT_FALSE(g.ReadOutAt({50, 50}).valid);  // nothing to read before records
}

TEST_F(GraphModel, OtherEndOfTheBandAndWhetherThereIsData) {
  struct Case {
    std::vector<float> values;
    const char* full;
    // The label at the opposite end of the band is the negated scale when both signs are shown,
    // and 0 when the zero line itself forms that end.
    const char* other;
  } cases[] = {
      {{-3, 250}, "300", "-300"},
      {{1, 37}, "40", "0"},
      {{-1, -37}, "-40", "0"},
      {{0, 0}, "0.0001", "-0.0001"},
  };
  for (const Case& c : cases) {
    RecordSet r = MakeStore({0, 5}, {"V"});
    SetColumn(r, 0, c.values);
    ShowOne(g, r, 10, 0);
    EXPECT_TRUE(g.traces[0].has_data);
    EXPECT_EQ(c.full, vekGraphModel::FullScaleLabel(g.traces[0])) << c.values[1];
    EXPECT_EQ(c.other, vekGraphModel::OtherEndLabel(g.traces[0])) << c.values[1];
  }
  RecordSet empty = MakeStore({}, {"V"});
  ShowOne(g, empty, 10, 0);
  // This is what tells an empty store from one full of zeros: the {0, 0} row above does have data.
  EXPECT_FALSE(g.traces[0].has_data);
  EXPECT_FALSE(g.HasData());
}
}  // namespace
