// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph_traces.h"

#include <gtest/gtest.h>

#include "graph_fixtures.h"
#include "test_support.h"

namespace {
// Checks how the columns of a RecordSet become slots of a GraphTraceTable, and how those slots
// feed the traces, scale and position of a vekGraphModel. UpdateTraces fills the slots,
// ApplySelection hands the ticked ones to the model, and UpdateGraph takes a mode that decides
// whether the view is reset, follows the newest record or stays. A slot's graph_trace is the index
// of the model trace that shows it, or -1 while it is hidden. The fixture sizes the model and
// initialises its traces before a test touches them.
class GraphTraces : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    g.SetClientSize(406, 406);
    g.InitTraces();
  }
  std::vector<int32_t> Shown() const {
    std::vector<int32_t> out;
    for (unsigned j = 0; j < table.Count(); ++j) out.push_back(table.trace_slots[j].graph_trace);
    return out;
  }
  // The stores differ only in name when n is the same, which lets a test tell a change of store
  // from a change of columns.
  static RecordSet Columns(unsigned n, const char* name = "LRec") {
    std::vector<std::string> titles;
    for (unsigned c = 0; c < n; ++c) titles.push_back("C" + std::to_string(c));
    return MakeStore({1000, 1001, 1002}, titles, name);
  }
  GraphTraceTable table;
  vekGraphModel g;
  ConsoleCapture console;
};

TEST_F(GraphTraces, TypeLettersOfTheColumns) {
  const std::pair<char, char> cases[] = {{'E', 'f'}, {'e', 'f'}, {'f', 'f'}, {'c', 's'}, {'l', 's'},
                                         {'m', 's'}, {'n', 's'}, {'d', 'u'}, {'x', 'u'}, {'\0', 'u'}};
  for (auto [column, graph] : cases) EXPECT_EQ(GraphType(column), graph) << column;
}

TEST_F(GraphTraces, FlagsColumnsAreNotTraces) {
  RecordSet r = MakeStore({1, 2}, {"NO", "Flags", "NOx"});
  r.types[2] = 'l';
  table.UpdateTraces(r);
  ASSERT_EQ(table.Count(), 2u);
  EXPECT_EQ(*table.trace_slots[0].title, "NO");
  EXPECT_EQ(*table.trace_slots[1].title, "NOx");
  EXPECT_EQ(table.trace_slots[1].type, 's');
  // The slot points into the record set's own column, so the record set must outlive the use of
  // the slot. Slot 1 holds column 2 because the flags column takes no slot.
  EXPECT_EQ(table.trace_slots[1].values.data(), r.data[2].data());
  EXPECT_EQ(table.trace_slots[1].count, 2u);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, -1}));
  EXPECT_EQ(table.trace_slots[2].title, nullptr);
}

TEST_F(GraphTraces, SelectionSurvivesNewRecordsButNotAnotherStore) {
  RecordSet lrec = Columns(3);
  table.UpdateTraces(lrec);
  std::vector<uint8_t> flags = {0, 1, 1};
  EXPECT_EQ(table.ApplySelection(flags, g), 2u);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{-1, 0, 1}));
  // Its data sits at other addresses, so the selection has to be matched by store name and titles,
  // not by pointer.
  RecordSet more = lrec;  // a fresh copy with the same titles
  table.UpdateTraces(more);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{-1, 0, 1}));
  RecordSet srec = Columns(3, "SRec");
  table.UpdateTraces(srec);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, -1, -1}));
  // Moves the selection off the default first, or the reset after the renamed title could not be
  // seen.
  table.ApplySelection(flags, g);
  RecordSet renamed = Columns(3, "SRec");
  renamed.titles[2] = "Other";
  table.UpdateTraces(renamed);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, -1, -1}));
}

TEST_F(GraphTraces, SelectionOffersTheFirstSixteenColumns) {
  RecordSet r = Columns(20);
  table.UpdateTraces(r);
  GraphSelection offer = table.SelectionOffer();
  ASSERT_EQ(offer.names.size(), 16u);
  EXPECT_EQ(offer.names[15], "C15");
  EXPECT_EQ(offer.flags[0], 1);
  // Ticking every offered column shows sixteen traces; the last four columns are off.
  std::fill(offer.flags.begin(), offer.flags.end(), 1);
  EXPECT_EQ(table.ApplySelection(offer.flags, g), 16u);
  EXPECT_EQ(g.trace_count, 16u);
  EXPECT_EQ(g.traces[15].name, "C15");
  EXPECT_EQ(table.trace_slots[16].graph_trace, -1);
  // Nothing ticked: the first column.
  std::fill(offer.flags.begin(), offer.flags.end(), 0);
  // With no flag set the call falls back to the first column and also sets flag 0 in the caller's
  // vector, so the flags agree with what is drawn.
  EXPECT_EQ(table.ApplySelection(offer.flags, g), 1u);
  EXPECT_EQ(offer.flags[0], 1);
  EXPECT_EQ(g.traces[0].name, "C0");
}

TEST_F(GraphTraces, EmptyTableIsReportedAndOffersOneBox) {
  GraphSelection offer = table.SelectionOffer();
  EXPECT_EQ(offer.flags.size(), 1u);
  EXPECT_TRUE(console.Has("Internal Tavox error -- n_selections is 0"));
}

TEST_F(GraphTraces, UpdateAfterALoadShowsTheWholeSpan) {
  RecordSet r = MakeStore({1000, 1010, 1140}, {"NO", "flags", "NOx"});
  SetColumn(r, 0, {1, 2, 3});
  GraphUpdate u = table.UpdateGraph(g, r, kAfterLoad);
  EXPECT_EQ(u.traces, 1u);
  EXPECT_EQ(g.trace_count, 1u);
  // The span of 1140 - 1000 = 140 minutes is rounded up to the next step of the 1-2-5 sequence,
  // 200.
  EXPECT_EQ(g.hscale, 200u);
  EXPECT_EQ(g.hoffset, 1000u);
  EXPECT_EQ(g.min_hoffset, 1000u);
  EXPECT_EQ(g.max_hoffset, 1140u);
  EXPECT_FLOAT_EQ(g.traces[0].vscale, 3.0f);
  EXPECT_FALSE(u.move_scroll);
}

// With 100 minutes in view from 1000, the four-fifths mark is 1080. A newest record at 1085 passes
// it, so the view starts at 1085 - 80 = 1005; 1070 does not, so nothing moves. The right edge,
// 1100, still counts as in view, but 1101 lies outside and leaves the view alone.
TEST_F(GraphTraces, RealtimeRecordsKeepTheNewestAtFourFifths) {
  const struct {
    uint32_t newest, hoffset;
    bool moved;
  } cases[] = {{1085, 1005, true}, {1070, 1000, false}, {1100, 1020, true}, {1101, 1000, false}};
  for (const auto& c : cases) {
    RecordSet r = MakeStore({900, 1000, c.newest}, {"NO"});
    table.UpdateGraph(g, r, kAfterLoad);
    // Scale and position are set after the load update, which would otherwise replace them with
    // the whole span.
    g.SetHorizScale(100);
    g.SetHorizPos(1000);
    const GraphUpdate u = table.UpdateGraph(g, r, kAfterRealtimeRecord);
    EXPECT_EQ(g.hoffset, c.hoffset) << c.newest;
    EXPECT_EQ(u.move_scroll, c.moved) << c.newest;
    EXPECT_EQ(g.hscale, 100u);
  }
}

TEST_F(GraphTraces, FirstRealtimeRecordStartsATenMinuteView) {
  RecordSet r = MakeStore({5000}, {"NO"});
  g.hscale = 2000;
  const GraphUpdate u = table.UpdateGraph(g, r, kAfterRealtimeRecord);
  EXPECT_EQ(g.hscale, 10u);
  EXPECT_EQ(g.hoffset, 5000u);
  EXPECT_TRUE(u.move_scroll);
}

TEST_F(GraphTraces, DownloadInProgressKeepsScaleAndPosition) {
  RecordSet r = MakeStore({1000, 1010, 1500}, {"NO"});
  g.hscale = 50;
  table.UpdateGraph(g, r, kDuringDownload);
  // A load would have rounded the span of 500 minutes to a scale of 500.
  EXPECT_EQ(g.hscale, 50u);
  EXPECT_EQ(g.hoffset, 1000u);
  EXPECT_EQ(g.max_hoffset, 1500u);
}

// There is neither a record nor a column that may become a trace, yet one trace is reported and
// its count is 1, not 0.
TEST_F(GraphTraces, EmptyStoreShowsItsFirstColumnAndReadsNothingOutside) {
  RecordSet r = MakeStore({}, {"flags"});
  r.count = 0;
  const GraphUpdate u = table.UpdateGraph(g, r, kAfterLoad);
  EXPECT_EQ(u.traces, 1u);
  EXPECT_EQ(g.traces[0].count, 1u);
}

TEST_F(GraphTraces, ZoomingOutKeepsRecordsInView) {
  RecordSet r = MakeStore({0, 1000}, {"NO"});
  table.UpdateGraph(g, r, kAfterLoad);
  g.SetHorizScale(100);
  g.SetHorizPos(990);
  g.ZoomOutStep();
  KeepNewestInView(g);
  EXPECT_EQ(g.hscale, 200u);
  // The newest record, 1000, ends up a fifth of the 200 minutes in from the left edge: 1000 - 40 =
  // 960. Left at 990 it would have been only 10 minutes in.
  EXPECT_EQ(g.hoffset, 960u);
  g.SetHorizPos(500);
  KeepNewestInView(g);
  // From 500 the view ends at 700, before the newest record, and such a position is not changed.
  EXPECT_EQ(g.hoffset, 500u);
}
}  // namespace
