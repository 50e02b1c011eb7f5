// SPDX-License-Identifier: GPL-3.0-or-later
// The full-size window on the simulator, headless: value items and their edits, the graph, its
// keys and layouts, and records handed to it.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QProgressBar>

#include "instrument/record_set.h"
#include "instwindow/record_commands.h"
#include "instwindow/value_items.h"
#include "session/record_loading.h"
#include "ui/graph.h"
#include "base/work_dir.h"
#include "ui/graph_export.h"
#include "ui/scroll_bar.h"
#include "ui/vek_button.h"
#include "ui/vek_static.h"
#include "windows_fixture.h"

namespace {

class FullWindow : public Windows {
 protected:
  vekInstDialog* Open(const std::string& line, int address) {
    prefs.inst_dialog_size = vekFull;
    Line(line);
    Poll({address, -1});
    if (WindowsOpen().size() != 1) return nullptr;
    vekInstDialog* w = WindowsOpen()[0];
    // The layout and the first values come from a job after the window opened.
    WaitUntil([w] { return w->ValueItems() && !w->ValueItems()->Item(1).value.empty(); }, 10000);
    return w;
  }
  static const vekStatic& Item(vekInstDialog* w, int i) { return w->ValueItems()->Item(i); }
  static bool Shown(vekInstDialog* w, const char* name) {
    auto* widget = w->findChild<QWidget*>(name);
    return widget && widget->isVisibleTo(w);
  }
};

TEST_F(FullWindow, ItemsShowTheLayoutAndValuesAndAnEditSendsItsCommand) {
  vekInstDialog* w = Open("nox:5", 5);
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(Item(w, 1).value.empty()) << console.Text();
  EXPECT_EQ(Item(w, 0).name, "Concentrations");
  EXPECT_EQ(Item(w, 1).name, "  NO");
  EXPECT_EQ(Item(w, 22).name, "Prog");
  EXPECT_FALSE(Item(w, 22).value.empty());
  // A heading has no button; the coefficient's does.
  EXPECT_FALSE(w->ValueItems()->Button(0)->visible_flag);
  ASSERT_TRUE(w->ValueItems()->Button(5)->visible_flag);
  EXPECT_EQ(Item(w, 5).name, "  NO");

  // The data service reads the same items.
  RecordSet none;
  const std::string names = w->ItemNamesText(none);
  EXPECT_NE(names.find("Concentrations\t  NO\t  NO2\t  NOx"), std::string::npos) << names;

  // Editing the coefficient: the typed value goes out in the layout's command and shows.
  ask.input_answers.push_back("1.234");
  w->ButtonPress(kFirstItemButton + 5);
  ASSERT_EQ(ask.prompts.size(), 1u);
  EXPECT_TRUE(WaitUntil([w] { return Item(w, 5).value == "1.234"; }, 10000)) << Item(w, 5).value;

  // The graph is shown at the start, the terminal behind it.
  EXPECT_TRUE(w->graph_displayed);
  EXPECT_EQ(w->findChild<QPushButton*>("137")->text(), "TERM");
}

// An older instrument describes nothing: its items come from the built-in table and its values
// from "Data" and "Flags"; the program and link codes fill the Prog and Link items.
TEST_F(FullWindow, AnOlderInstrumentsItemsComeFromTheBuiltInTable) {
  vekInstDialog* w = Open("co-older:2", 2);
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(Item(w, 1).value.empty()) << console.Text();
  EXPECT_FALSE(Item(w, 1).name.empty());
  EXPECT_FALSE(Item(w, 22).value.empty());
  EXPECT_FALSE(console.Has("Ran out off end")) << console.Text();
}

TEST_F(FullWindow, SwapEnlargeAndThePrintStateComeBackAsTheyWere) {
  vekInstDialog* w = Open("nox:5", 5);
  ASSERT_NE(w, nullptr);
  auto* swap = w->findChild<QPushButton*>("137");
  ASSERT_EQ(w->SwapDisplays(), 0);
  EXPECT_FALSE(w->graph_displayed);
  EXPECT_EQ(swap->text(), " GRAPH");
  EXPECT_FALSE(Shown(w, "145"));
  w->SwapDisplays();
  EXPECT_EQ(swap->text(), "TERM");
  EXPECT_TRUE(Shown(w, "145") && Shown(w, "148"));

  // Enlarged: only the long title, the graph and its keys.
  w->ButtonPress(147);
  EXPECT_TRUE(w->Enlarged());
  EXPECT_TRUE(Shown(w, "139"));
  EXPECT_FALSE(Shown(w, "items") || Shown(w, "122") || Shown(w, "137"));
  EXPECT_EQ(w->findChild<QLabel*>("139")->text(), w->findChild<QLabel*>("122")->text());
  w->ButtonPress(147);
  EXPECT_FALSE(w->Enlarged());
  EXPECT_TRUE(Shown(w, "items") && Shown(w, "122") && !Shown(w, "139"));

  // Printing from the terminal view: enlarged graph while printing, the terminal again after.
  w->SwapDisplays();
  const int changes = w->PreparePrintState();
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(w->graph_displayed && w->Enlarged());
  w->UndoPrintState(changes);
  EXPECT_FALSE(w->graph_displayed);
  EXPECT_FALSE(w->Enlarged());
}

// A long-record store of `n` rows a minute apart from minute 1000, columns NO, flags and NOx.
std::shared_ptr<RecordSet> Store(unsigned n) {
  auto recs = std::make_shared<RecordSet>("LRec", 1790);
  recs->max_data = 3;
  recs->titles = {"NO", "flags", "NOx"};
  recs->types = {'f', 'x', 'f'};
  EXPECT_EQ(InitRecordSet(*recs), 0);
  for (unsigned i = 0; i < n; i++) {
    recs->minutes[i] = 1000 + i;
    std::snprintf(recs->times[i].data(), kTimeTextSize, "%02u:%02u", (i / 60) % 24, i % 60);
    std::snprintf(recs->dates[i].data(), kDateTextSize, "12-16-26");
    recs->SetFloat(0, i, static_cast<float>(i));
    recs->SetFloat(2, i, static_cast<float>(2 * i));
  }
  recs->count = n;
  return recs;
}

TEST_F(FullWindow, RecordsFillTheGraphAndItsScrollBar) {
  vekInstDialog* w = Open("nox:5", 5);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->RecordsCopy(true), nullptr);
  std::shared_ptr<const RecordSet> store = Store(100);
  w->ShowRecords(store, kAfterLoad);
  EXPECT_EQ(w->RecordsCopy(true), store.get());
  EXPECT_EQ(w->RecordsCopy(false), nullptr);
  // Two displayable columns; a new store shows its first one.
  EXPECT_EQ(w->Traces().Count(), 2u);
  vekGraph* graph = w->Graph();
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->trace_count, 1u);
  EXPECT_EQ(graph->traces[0].count, 100u);
  EXPECT_GE(graph->hscale, 99u);  // the whole store, on the scale's steps
  int32_t low = 0, high = 0;
  w->GraphScrollBar()->GetRange(low, high);
  EXPECT_EQ(low, static_cast<int32_t>(graph->min_hoffset));
  EXPECT_EQ(high, static_cast<int32_t>(graph->max_hoffset));

  // The keys work once enabled; zooming in narrows the view and moves the bar's page.
  w->EnableGraphKeys(true, false);
  EXPECT_TRUE(w->findChild<QPushButton*>("145")->isEnabled());
  const uint32_t before = graph->hscale;
  w->ButtonPress(145);
  EXPECT_LT(graph->hscale, before);
  EXPECT_EQ(w->GraphScrollBar()->PageMagnitude, static_cast<int32_t>(graph->hscale));

  // The gauge shows a download's progress and goes again.
  w->SetGauge(40);
  auto* gauge = w->findChild<QProgressBar*>();
  ASSERT_NE(gauge, nullptr);
  EXPECT_TRUE(gauge->isVisibleTo(w));
  EXPECT_EQ(gauge->value(), 40);
  w->SetGauge(-1);
  EXPECT_FALSE(gauge->isVisibleTo(w));
}

// Load Records through the window: the rows reach the window's copy and the graph (its first
// column), the keys come on, and the data file holds them.
TEST_F(FullWindow, LoadedRecordsFromTheInstrumentReachTheGraph) {
  vekInstDialog* w = Open("nox:5", 5);
  ASSERT_NE(w, nullptr);
  LoadRequest request;
  request.start_rec = 30;
  request.length = 30;
  request.long_recs = true;
  request.save = true;
  request.filename = dir.File("nox.dat");
  vekRecordCommands::Of(w)->LoadRecords(request);
  EXPECT_TRUE(w->loading);
  ASSERT_TRUE(WaitUntil([w] { return !w->loading; }, 20000));
  const RecordSet* lrec = w->RecordsCopy(true);
  ASSERT_NE(lrec, nullptr) << console.Text();
  EXPECT_EQ(lrec->count, 30u);
  vekGraph* graph = w->Graph();
  EXPECT_EQ(graph->trace_count, 1u);
  // Its first column that is not the flags.
  std::string first;
  for (const std::string& t : lrec->titles)
    if (QString::fromStdString(t).compare("flags", Qt::CaseInsensitive) != 0) {
      first = t;
      break;
    }
  EXPECT_EQ(graph->traces[0].name, first);
  EXPECT_EQ(graph->traces[0].count, 30u);
  EXPECT_TRUE(w->findChild<QPushButton*>("145")->isEnabled());
  EXPECT_TRUE(w->graph_displayed);
  const std::string file = dir.Read("nox.dat");
  EXPECT_NE(file.find(lrec->titles[0]), std::string::npos);
}

TEST_F(FullWindow, SaveGraphWritesThePictureAndAddsItsEnding) {
  vekInstDialog* w = Open("nox:5", 5);
  ASSERT_NE(w, nullptr);
  w->ShowRecords(Store(50), kAfterLoad);
  ask.file_answers.push_back(dir.File("graph"));
  CmSaveGraph(frame.get());
  ASSERT_TRUE(dir.Exists("graph.png")) << console.Text();
  // The dialog starts in the working directory, as Print to PDF does.
  ASSERT_FALSE(ask.files.empty());
  EXPECT_EQ(ask.files.back().directory, tavox_path);
  EXPECT_EQ(ask.files.back().path.rfind(tavox_path, 0), 0u) << ask.files.back().path;
  QImage saved(QString::fromStdString(dir.File("graph.png")));
  // The window's title and the times shown stand above the graph.
  EXPECT_EQ(saved.width(), w->Graph()->width());
  EXPECT_GT(saved.height(), w->Graph()->height());
  const QString title = saved.text("Title");
  EXPECT_TRUE(title.startsWith(frame->Client()->ActiveChild()->windowTitle())) << title.toStdString();
  EXPECT_TRUE(title.contains(" to ")) << title.toStdString();

  // The type chosen in the dialog gives the ending of a bare name.
  ask.file_answers.push_back(dir.File("fsel"));
  ask.filter_answers.push_back("SVG drawing (*.svg)");
  CmSaveGraph(frame.get());
  EXPECT_TRUE(dir.Exists("fsel.svg")) << console.Text();
  EXPECT_FALSE(dir.Exists("fsel.png"));
  EXPECT_NE(dir.Read("fsel.svg").find(title.toStdString()), std::string::npos);
}

TEST_F(FullWindow, FrontPanelKeysAndEditButtonsTakeTheFocusWithTab) {
  vekInstDialog* w = Open("nox:5", 5);
  ASSERT_NE(w, nullptr);
  std::vector<QWidget*> keys;
  for (int id : {124, 125, 126, 127, 128, 129, 130, 131, 136, 137}) {
    auto* key = w->findChild<QWidget*>(QString::number(id));
    ASSERT_NE(key, nullptr) << id;
    EXPECT_TRUE(key->focusPolicy() & Qt::TabFocus) << id;
    keys.push_back(key);
  }
  int buttons = 0;
  for (int i = 0; i < kFullItems; i++)
    if (vekButton* b = w->ValueItems()->Button(i); b->isVisibleTo(w)) {
      EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus) << i;
      buttons++;
    }
  EXPECT_GT(buttons, 0);
  // Tab walks from key to key.
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  keys[0]->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(keys[0]->hasFocus());
  QTest::keyClick(keys[0], Qt::Key_Tab);
  QWidget* next = QApplication::focusWidget();
  EXPECT_NE(next, keys[0]);
  EXPECT_NE(std::find(keys.begin(), keys.end(), next), keys.end()) << (next ? next->objectName().toStdString() : "none");
}

TEST(GraphSaving, TheEndingFollowsTheTypeChosenUnlessTheNameHasOne) {
  const struct {
    const char* name;
    const char* filter;
    const char* saved;
  } cases[] = {
      {"fsel", "SVG drawing (*.svg)", "fsel.svg"},
      {"fsel", "PNG picture (*.png)", "fsel.png"},
      {"fsel", "", "fsel.png"},
      {"fsel.PNG", "SVG drawing (*.svg)", "fsel.PNG"},
      {"a.b", "SVG drawing (*.svg)", "a.b.svg"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithChosenEnding(c.name, c.filter), c.saved) << c.name << " " << c.filter;
}

}  // namespace
