// SPDX-License-Identifier: GPL-3.0-or-later
// A full repaint of the graph: 16 traces of 4094 records each, the whole time range shown, in
// a 1200 × 800 control. The same data drawn by QtCharts (16 charts, 1-pixel pens, no
// antialiasing) is measured in the same run when QtCharts is installed
// (scripts/deps.sh qt6-charts-dev); the goal is at most a quarter of its time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>

#include "instrument/record_set.h"
#include "ui/graph_model.h"
#include "ui/graph_paint.h"

#ifdef TAVOX_BENCH_QTCHARTS
#include <QGraphicsScene>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#endif

namespace {
// With the 4 × 4 grid used for the charts, 1200 × 800 gives panels of 300 × 200 pixels. One
// repaint covers 16 × 4094 = 65504 points, far more records per trace than a panel has pixel
// columns.
constexpr unsigned kTraces = 16;
constexpr unsigned kRows = 4094;
constexpr int kWidth = 1200;
constexpr int kHeight = 800;

// A day and more of minute records with a few holes; sixteen wandering float columns.
const RecordSet& Store() {
  // Built once, on the first call, and shared by all the benchmarks here. The seed is fixed, so
  // each run of the same build draws the same curves.
  static RecordSet r = [] {
    RecordSet s("LRec", kRows);
    s.max_data = kTraces;
    InitRecordSet(s);
    std::mt19937 rng(3);
    // The texts below are derived from this count: 38000000 gives "21:20" and "05-13-24". The day
    // is taken modulo 28, so it stays within 01 to 28.
    uint32_t minute = 38000000;
    for (unsigned i = 0; i < kRows; ++i) {
      s.minutes[i] = minute;
      std::snprintf(s.times[i].data(), kTimeTextSize, "%02u:%02u", minute / 60 % 24, minute % 60);
      std::snprintf(s.dates[i].data(), kDateTextSize, "05-%02u-24", 1 + minute / 1440 % 28);
      // About one step in 200 jumps 15 minutes, which makes some twenty holes. The times still
      // strictly increase, so the first and last rows bound the range.
      minute += rng() % 200 == 0 ? 15 : 1;
    }
    for (unsigned c = 0; c < kTraces; ++c) {
      s.titles.push_back("NO" + std::to_string(c));
      s.types[c] = 'f';
      double v = 0;
      for (unsigned i = 0; i < kRows; ++i) {
        // A random walk whose step spread grows with the column, from 1 for the first trace to 16
        // for the last, so the traces need different vertical scales.
        v += std::normal_distribution<double>(0, 1 + c)(rng);
        s.SetFloat(c, i, static_cast<float>(v));
      }
    }
    s.count = kRows;
    return s;
  }();
  return r;
}

QFont LabelFont() {
  QFont f("DejaVu Sans");
  // Pixels rather than points, so the label size does not depend on the screen's resolution.
  f.setPixelSize(10);
  return f;
}

void Feed(vekGraphModel& g) {
  const RecordSet& r = Store();
  for (unsigned c = 0; c < kTraces; ++c) g.SetValues(c, r, c, 'f', r.minutes[0]);
  g.SetTraceCount(kTraces);
  // The scale is the span from first to last record, holes included. The store must not be empty,
  // since count - 1 would wrap around.
  g.SetHorizScale(r.minutes[r.count - 1] - r.minutes[0]);
}

void Repaint(benchmark::State& state, const GraphPaintOptions& options) {
  vekGraphModel g;
  g.SetClientSize(kWidth, kHeight);
  g.InitTraces();
  // Fed once, outside the loop, so only the painting is timed.
  Feed(g);
  const QFont font = LabelFont();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    PaintGraph(p, g, font, options);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kTraces * kRows);
}

void BM_GraphRepaint(benchmark::State& state) { Repaint(state, {}); }
BENCHMARK(BM_GraphRepaint)->Unit(benchmark::kMillisecond);

// Every segment drawn on its own: what joining the pixel columns saves.
void BM_GraphRepaintEverySegment(benchmark::State& state) { Repaint(state, {.every_segment = true}); }
BENCHMARK(BM_GraphRepaintEverySegment)->Unit(benchmark::kMillisecond);

// New records: the traces fed again, autoscaled, and the graph repainted.
void BM_GraphUpdateAndRepaint(benchmark::State& state) {
  vekGraphModel g;
  g.SetClientSize(kWidth, kHeight);
  g.InitTraces();
  const QFont font = LabelFont();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    // Inside the loop, unlike in Repaint, so the time includes handing over all the values again.
    Feed(g);
    QPainter p(&image);
    PaintGraph(p, g, font);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kTraces * kRows);
}
BENCHMARK(BM_GraphUpdateAndRepaint)->Unit(benchmark::kMillisecond);

#ifdef TAVOX_BENCH_QTCHARTS
// The same panels as QtCharts charts in one scene, rendered into an image of the same size.
struct Charts {
  QGraphicsScene scene;
  // Not owned: the scene owns the charts, and each chart owns its series and axes.
  std::vector<QLineSeries*> series;

  Charts() {
    const RecordSet& r = Store();
    const int columns = 4, rows = 4;
    const double w = kWidth / columns, h = kHeight / rows;
    for (unsigned c = 0; c < kTraces; ++c) {
      auto* chart = new QChart;
      chart->legend()->hide();
      chart->setAnimationOptions(QChart::NoAnimation);
      chart->setBackgroundRoundness(0);
      chart->setMargins(QMargins(0, 0, 0, 0));
      chart->setTitle(QString::fromStdString(r.titles[c]));
      auto* s = new QLineSeries;
      s->setPen(QPen(Qt::red, 1));
      chart->addSeries(s);
      auto* x = new QValueAxis;
      auto* y = new QValueAxis;
      x->setTickCount(6);
      chart->addAxis(x, Qt::AlignBottom);
      chart->addAxis(y, Qt::AlignLeft);
      // A series can be attached only to axes already added to its chart. Feed relies on this
      // order: x is attached axis 0, y is axis 1.
      s->attachAxis(x);
      s->attachAxis(y);
      // Panels fill column by column: c = 6 lands in column 1, row 2, at x 300, y 400.
      chart->setGeometry(c / 4 * w, c % 4 * h, w, h);
      scene.addItem(chart);
      series.push_back(s);
    }
    Feed();
  }

  void Feed() {
    const RecordSet& r = Store();
    for (unsigned c = 0; c < kTraces; ++c) {
      QList<QPointF> points;
      points.reserve(r.count);
      // Starting from 0 keeps zero inside the vertical range: values from 2 to 9 give 0 to 9.
      float lo = 0, hi = 0;
      for (unsigned i = 0; i < r.count; ++i) {
        const float v = r.FloatAt(c, i);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        points.append(QPointF(r.minutes[i], v));
      }
      // Replacing the whole list notifies the chart once instead of once per point.
      series[c]->replace(points);
      series[c]->attachedAxes()[0]->setRange(r.minutes[0], r.minutes[r.count - 1]);
      series[c]->attachedAxes()[1]->setRange(lo, hi);
    }
    // Lets work the charts have queued run here, so the update benchmark counts it.
    QApplication::processEvents();
  }

  void Render(QImage& image) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Source and target rectangles are equal, so the scene is drawn without scaling.
    scene.render(&p, QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, kWidth, kHeight));
  }
};

void BM_QtChartsRepaint(benchmark::State& state) {
  Charts charts;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  charts.Render(image);  // first layout
  for (auto _ : state) {
    charts.Render(image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kTraces * kRows);
}
BENCHMARK(BM_QtChartsRepaint)->Unit(benchmark::kMillisecond);

void BM_QtChartsUpdateAndRepaint(benchmark::State& state) {
  Charts charts;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    charts.Feed();
    charts.Render(image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kTraces * kRows);
}
BENCHMARK(BM_QtChartsUpdateAndRepaint)->Unit(benchmark::kMillisecond);
#endif
}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform plugin when constructed. A
  // platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Has to outlive the benchmarks, which use fonts and, with QtCharts, graphics widgets. Qt
  // removes the arguments it recognises before the benchmark library parses the rest.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
