// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "graph_fixtures.h"
#include "test_support.h"
#include "ui/graph_linkage.h"
#include "ui/graph_select_dialog.h"
#include "ui/graph_traces.h"
#include "ui/scroll_bar.h"

namespace {
// Drives a vekGraph widget with mouse events, zoom calls and scroll codes, and checks that its
// scale and position, the scroll bar and the selection dialog agree. The graph does not know the
// scroll bar: it emits Command, and helpers such as SyncScrollbar and ScrollGraph carry the state
// across in one direction or the other. GraphSelect runs the dialog and applies the ticks to the
// trace table and the graph. The fixture loads four records from minute 1000 to 1400, so a test
// starts at scale 500 and position 1000.
class GraphWidget : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    QFont font("DejaVu Sans");
    font.setPixelSize(10);
    graph.resize(206, 106);  // one panel of 200 × 100
    graph.InitGraph(font);
    store = MakeStore({1000, 1100, 1200, 1400}, {"NO", "NO2"});
    SetColumn(store, 0, {1, 3, 2, 4});
    table.UpdateGraph(graph, store, kAfterLoad);
  }
  vekGraph graph;
  vekScrollBar scroll;
  GraphTraceTable table;
  RecordSet store;
};

TEST_F(GraphWidget, DragRightZoomsInAndTellsTheParent) {
  QSignalSpy spy(&graph, &vekGraph::Command);
  EXPECT_EQ(graph.hscale, 500u);  // 2.5 minutes a pixel
  QTest::mousePress(&graph, Qt::LeftButton, Qt::NoModifier, QPoint(43, 50));
  QTest::mouseMove(&graph, QPoint(80, 50));
  QTest::mouseRelease(&graph, Qt::LeftButton, Qt::NoModifier, QPoint(123, 52));
  EXPECT_EQ(graph.hscale, 200u);  // 80 pixels of 200: 200 minutes
  // The press at x 43 counts from the control's edge: 43 * 500 / 200 = 107 in whole minutes, added
  // to 1000.
  EXPECT_EQ(graph.hoffset, 1107u);
  // The move in between sends nothing; one command is sent for the whole drag.
  ASSERT_EQ(spy.size(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 2600);
  // Command 2600 resynchronises the scroll bar.
  SyncScrollbar(scroll, graph);
  EXPECT_EQ(scroll.GetPosition(), 1107);
  // A line step is a fifth of the visible 200 minutes and a page step all of them.
  EXPECT_EQ(scroll.LineMagnitude, 40);
  EXPECT_EQ(scroll.PageMagnitude, 200);
  int32_t min = 0, max = 0;
  scroll.GetRange(min, max);
  EXPECT_EQ(min, 1000);
  EXPECT_EQ(max, 1400);
}

TEST_F(GraphWidget, ZoomStopsAtTheEndsOfTheSequence) {
  graph.SetHorizScale(5);
  graph.ZoomIn();
  EXPECT_EQ(graph.hscale, 5u);
  graph.SetHorizScale(1000000);
  graph.ZoomOut();
  EXPECT_EQ(graph.hscale, 1000000u);
  // Unlike ZoomIn, the key helper also brings the scroll bar up to date, hence the page size
  // below.
  ZoomInKey(graph, scroll);
  EXPECT_EQ(graph.hscale, 500000u);
  EXPECT_EQ(scroll.PageMagnitude, 500000);
}

TEST_F(GraphWidget, ScrollingMovesTheGraphOnceTheThumbIsLetGo) {
  graph.SetHorizScale(100);
  // Gives the bar its page of 100 minutes; the page step below depends on it.
  SyncScrollbar(scroll, graph);
  // The bar moves itself from 1000 to 1100 first, and ScrollGraph then brings the graph to the
  // same minute.
  scroll.triggerAction(QAbstractSlider::SliderPageStepAdd);
  ScrollGraph(graph, scroll, SB_PAGEDOWN);
  EXPECT_EQ(graph.hoffset, 1100u);
  scroll.SetPosition(1300);
  ScrollGraph(graph, scroll, SB_THUMBTRACK);
  EXPECT_EQ(graph.hoffset, 1100u);
  ScrollGraph(graph, scroll, SB_THUMBPOSITION);
  EXPECT_EQ(graph.hoffset, 1300u);
}

TEST_F(GraphWidget, RealtimeRecordMovesViewAndScrollBarTogether) {
  store = MakeStore({900, 1000, 1085}, {"NO"});
  UpdateGraph(table, graph, scroll, store, kAfterLoad, true);
  graph.SetHorizScale(100);
  graph.SetHorizPos(1000);
  // Puts the bar at 1000, so that its later move to 1005 can only come from the update. The newest
  // record, 1085, is then four fifths into the view: 1085 - 80 = 1005.
  SyncScrollbar(scroll, graph);
  UpdateGraph(table, graph, scroll, store, kAfterRealtimeRecord, false);
  EXPECT_EQ(graph.hoffset, 1005u);
  EXPECT_EQ(scroll.GetPosition(), 1005);
}

TEST_F(GraphWidget, ScreenShowsTheOffScreenPicture) {
  graph.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
  // QImage comparison also looks at the format, so the grabbed picture is converted before it is
  // compared.
  const QImage shown = graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, graph.Image());
}

TEST_F(GraphWidget, GraphSelectionShowsTheTickedColumns) {
  std::vector<std::string> titles;
  for (int c = 0; c < 20; ++c) titles.push_back("Col " + std::to_string(c));
  store = MakeStore({1000, 1100}, titles);
  table.UpdateGraph(graph, store, kAfterLoad);
  // Untick the first box, tick boxes 2501 … 2516 but 2503 … 2504, OK.
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<vekGraphSelectDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    // The resource number follows the boxes offered: 2400 + 16 here although the store has 20
    // columns, and 2402 for two columns.
    EXPECT_EQ(d->objectName(), "2416");
    EXPECT_EQ(d->windowTitle(), "Graph Selection");
    EXPECT_EQ(d->Control<QCheckBox>(2517), nullptr);
    EXPECT_TRUE(d->Control<QCheckBox>(2501)->isChecked());
    EXPECT_EQ(d->Control<QCheckBox>(2516)->text(), "Col 15");
    for (int id = 2501; id <= 2516; ++id) d->Control<QCheckBox>(id)->setChecked(id != 2503 && id != 2504);
    d->Control<QPushButton>(1)->click();
  });
  EXPECT_EQ(GraphSelect(nullptr, table, graph), 1);
  EXPECT_EQ(graph.trace_count, 14u);
  // Boxes 2503 and 2504 stand for columns 2 and 3. With those off, column 4 moves up to be the
  // third trace, and 14 of 16 remain.
  EXPECT_EQ(graph.traces[2].name, "Col 4");
  EXPECT_EQ(table.trace_slots[2].graph_trace, -1);
  EXPECT_EQ(table.trace_slots[19].graph_trace, -1);
}

TEST_F(GraphWidget, GraphSelectionCancelChangesNothing) {
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<vekGraphSelectDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->objectName(), "2402");
    // Makes a pending change, so the test can tell that button 2 drops it.
    d->Control<QCheckBox>(2502)->setChecked(true);
    d->Control<QPushButton>(2)->click();
  });
  EXPECT_EQ(GraphSelect(nullptr, table, graph), 2);
  EXPECT_EQ(graph.trace_count, 1u);
  EXPECT_EQ(table.trace_slots[1].graph_trace, -1);
}

// The dialog writes its ticks back into the caller's vector, which must therefore outlive it. It
// reports all zeros as they are; falling back to the first column is left to ApplySelection.
TEST(GraphSelectDialog, UncheckingEveryBoxGivesAllFlagsZero) {
  std::vector<std::string> names(16, "x");
  std::vector<uint8_t> flags(16, 1);
  vekGraphSelectDialog d(nullptr, 16, names, flags);
  d.show();
  for (int id = 2501; id <= 2516; ++id) {
    EXPECT_TRUE(d.Control<QCheckBox>(id)->isChecked());
    d.Control<QCheckBox>(id)->setChecked(false);
  }
  d.Control<QPushButton>(1)->click();
  EXPECT_EQ(d.result(), 1);
  EXPECT_EQ(flags, std::vector<uint8_t>(16, 0));
  EXPECT_NE(d.Control<QPushButton>(9), nullptr);
}
}  // namespace
