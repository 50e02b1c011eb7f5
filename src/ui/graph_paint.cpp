// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph_paint.h"

#include <QFontMetrics>
#include <QLine>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "base/display_text.h"
#include "ui/scheme_colours.h"

namespace {
QColor Colour(TColor c) { return QColor(c.r, c.g, c.b); }

// The graph's colours: its fixed ones on paper and under a light palette, the palette's dark
// surfaces with readable traces under a dark one.
struct Ink {
  QColor background, text, shade, light;
  const SchemeColours* scheme = nullptr;
  QColor Trace(TColor c) const { return scheme ? scheme->OnGraph(c) : Colour(c); }

  static Ink Of(const SchemeColours* scheme) {
    if (!scheme || !scheme->dark) return {Colour(White), Colour(Black), Colour(Grey), Colour(White), scheme};
    return {scheme->graph, scheme->OnGraph(Black), scheme->graph_frame, scheme->graph_frame.lighter(150), scheme};
  }
};

// Text with its top-left corner at (x, y), as the labels are placed.
void TextOut(QPainter& p, const QFontMetrics& fm, int x, int y, const QString& text) {
  p.drawText(x, y + fm.ascent(), text);
}

// Direct access to the pixels when the painter draws 1:1 into a 32-bit image: thin solid lines
// are then set pixel by pixel, far cheaper than a painter call for each short line.
struct Raster {
  uchar* bits = nullptr;
  qsizetype bytes_per_line = 0;
  int width = 0, height = 0;

  static Raster Of(QPainter& p) {
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image) return {};
    auto* image = static_cast<QImage*>(device);
    const QImage::Format f = image->format();
    const bool argb32 = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                        f == QImage::Format_ARGB32_Premultiplied;
    if (!argb32 || !image->isDetached() || !p.deviceTransform().isIdentity() || p.hasClipping() ||
        p.opacity() != 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver)
      return {};
    return {image->bits(), image->bytesPerLine(), image->width(), image->height()};
  }
  explicit operator bool() const { return bits != nullptr; }

  void Plot(int x, int y, QRgb c) const {
    if (x >= 0 && y >= 0 && x < width && y < height)
      reinterpret_cast<QRgb*>(bits + y * bytes_per_line)[x] = c;
  }
  // Both ends included, as the painter's 1-pixel lines are.
  void Line(int x0, int y0, int x1, int y1, QRgb c) const {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    if (dx == 0) {
      for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) Plot(x0, y, c);
      return;
    }
    int err = dx + dy;
    for (;;) {
      Plot(x0, y0, c);
      if (x0 == x1 && y0 == y1) return;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
};

// Collects a curve's segments and draws them in few calls. Where many records share a pixel
// column their vertical segments cover exactly the span from the lowest to the highest of
// them, so one line per column and pen gives the same pixels as drawing each segment.
class CurvePainter {
 public:
  CurvePainter(QPainter& p, const Raster& raster, const QColor& colour, const QColor& marks, bool merge)
      : p_(p),
        raster_(raster),
        rgb_(colour.rgb()),
        marks_(marks),
        normal_(colour, 1, Qt::SolidLine),
        thick_(colour, 2, Qt::SolidLine),
        dotted_(colour, 1, Qt::DotLine),
        merge_(merge) {}

  void Draw(const std::vector<CurveStep>& steps) {
    // A lone point has no segment to show it: a square of the trace colour, seen even on
    // the axis where a first record lies.
    if (!steps.empty() && std::none_of(steps.begin(), steps.end(), [](const CurveStep& s) { return s.kind == CurveStep::kLine; })) {
      p_.fillRect(steps.front().p.x - 2, steps.front().p.y - 2, 5, 5, normal_.color());
      return;
    }
    GraphPoint last;
    for (const CurveStep& s : steps) {
      switch (s.kind) {
        case CurveStep::kStart: Begin(s.p.x, s.p.y, s.p.y, CurvePen::Normal); break;
        case CurveStep::kLine: Segment(last, s.p, s.pen); break;
        case CurveStep::kMark: Mark(s.p, s.dotsize); continue;
      }
      last = s.p;
    }
    Finish();
  }

 private:
  void Segment(GraphPoint a, GraphPoint b, CurvePen pen) {
    if (!merge_) {
      Draw(QLine(a.x, a.y, b.x, b.y), pen);
      return;
    }
    const bool vertical = a.x == b.x && pen != CurvePen::Dotted;
    if (vertical && run_ && run_x_ == a.x && run_pen_ == pen) {
      run_min_ = std::min(run_min_, b.y);
      run_max_ = std::max(run_max_, b.y);
      run_joined_ = true;
      return;
    }
    EndRun();
    if (vertical) {
      Begin(a.x, std::min(a.y, b.y), std::max(a.y, b.y), pen);
      run_joined_ = true;
      return;
    }
    Add(QLine(a.x, a.y, b.x, b.y), pen);
    if (pen != CurvePen::Dotted) Begin(b.x, b.y, b.y, pen);
  }

  void Mark(GraphPoint pt, int dotsize) {
    // Marks go over the segments drawn so far and under the later ones.
    Finish();
    switch (dotsize) {
      case 1: p_.fillRect(pt.x, pt.y, 1, 1, marks_); break;
      case 2: p_.fillRect(pt.x - 1, pt.y - 1, 2, 2, marks_); break;
      case 3: p_.fillRect(pt.x - 1, pt.y - 1, 3, 3, marks_); break;
      default: break;
    }
  }

  void Finish() {
    EndRun();
    Flush(normal_lines_, normal_);
    Flush(thick_lines_, thick_);
  }
  void Begin(int x, int y_min, int y_max, CurvePen pen) {
    run_ = true;
    run_x_ = x;
    run_min_ = y_min;
    run_max_ = y_max;
    run_pen_ = pen;
    run_joined_ = false;
  }
  void EndRun() {
    // Even a run of one point is drawn once it holds a segment: a pen draws something for a
    // segment of no length (the thick one a square), and so must the joined line.
    if (run_ && run_joined_) Add(QLine(run_x_, run_min_, run_x_, run_max_), run_pen_);
    run_ = false;
  }
  void Add(const QLine& line, CurvePen pen) {
    if (pen == CurvePen::Normal && raster_) return raster_.Line(line.x1(), line.y1(), line.x2(), line.y2(), rgb_);
    switch (pen) {
      case CurvePen::Normal: normal_lines_.push_back(line); break;
      case CurvePen::Thick: thick_lines_.push_back(line); break;
      case CurvePen::Dotted: Draw(line, pen); break;  // each hole starts its own dot pattern
    }
  }
  void Draw(const QLine& line, CurvePen pen) {
    if (pen == CurvePen::Normal && raster_) return raster_.Line(line.x1(), line.y1(), line.x2(), line.y2(), rgb_);
    p_.setPen(pen == CurvePen::Normal ? normal_ : pen == CurvePen::Thick ? thick_ : dotted_);
    p_.drawLine(line);
  }
  void Flush(std::vector<QLine>& lines, const QPen& pen) {
    if (lines.empty()) return;
    p_.setPen(pen);
    p_.drawLines(lines.data(), static_cast<int>(lines.size()));
    lines.clear();
  }

  QPainter& p_;
  const Raster& raster_;
  QRgb rgb_;
  QColor marks_;
  QPen normal_, thick_, dotted_;
  bool merge_;
  std::vector<QLine> normal_lines_, thick_lines_;
  bool run_ = false;
  bool run_joined_ = false;  // the run holds at least one segment
  int run_x_ = 0, run_min_ = 0, run_max_ = 0;
  CurvePen run_pen_ = CurvePen::Normal;
};

// Text with its top-left corner at (x, y), moved inside the control where it would cross its
// edge: a label is never cut.
void Label(QPainter& p, const QFontMetrics& fm, const vekGraphModel& g, int x, int y, const QString& text) {
  x = std::max(1, std::min(x, g.client.width - 1 - fm.horizontalAdvance(text)));
  y = std::max(1, std::min(y, g.client.height - 1 - fm.height()));
  TextOut(p, fm, x, y, text);
}

void PaintLabels(QPainter& p, const QFontMetrics& fm, vekGraphModel& g, unsigned i, const Ink& ink) {
  const GraphTrace& t = g.traces[i];
  const int th = fm.height();
  const unsigned first = g.FirstIndex(t);

  const QString title = DisplayText(t.name.substr(0, 15));
  p.setPen(ink.Trace(t.color));
  Label(p, fm, g, t.x0 + g.minor_width - fm.horizontalAdvance(title), t.y0 + 2 * g.minor_height / 3 - th / 2, title);
  p.setPen(ink.text);
  // Without records there is no time and no value to label.
  if (!t.has_data) return;

  // Both ends of the band, the full scale with the unit.
  const bool negative_only = t.neg && !t.pos;
  QString full = QString::fromStdString(vekGraphModel::FullScaleLabel(t));
  if (!t.unit.empty()) full += ' ' + DisplayText(t.unit);
  const QString other = QString::fromStdString(vekGraphModel::OtherEndLabel(t));
  const int top = t.y0, bottom = t.y0 + g.minor_height - th;
  Label(p, fm, g, t.x0 + 2, negative_only ? bottom : top, full);
  Label(p, fm, g, t.x0 + 2, negative_only ? top : bottom, other);

  if (g.HasTimeLabels(i)) {
    // The date sits a line below the time (at least the 10 pixels of the small font).
    const int line = std::max(10, th);
    const bool zero_at_bottom = t.pos && !t.neg;
    const int a = zero_at_bottom ? -th : 0;
    const int b = zero_at_bottom ? -th - line : line;
    const int base = t.y0 + t.zero_offset + 1;
    // A zero line at the panel's edge has the band's "0" there: time and date move a line
    // inwards, clear of it.
    const int in = t.pos == t.neg ? 0 : zero_at_bottom ? -th : th;
    Label(p, fm, g, t.x0 + 2, base + a + in, DisplayText(vekGraphModel::TimeLabel(t, first)));
    Label(p, fm, g, t.x0 + 2, base + b + in, DisplayText(vekGraphModel::DateLabel(t, first)));
    const QString span = QString::fromStdString(g.SpanLabel());
    Label(p, fm, g, t.x0 + g.minor_width - fm.horizontalAdvance(span) - 1, base + a, span);
  }
}

void PaintAxes(QPainter& p, const vekGraphModel& g, const GraphTrace& t, const Ink& ink) {
  p.setPen(QPen(ink.text, 1));
  const int zero = t.y0 + t.zero_offset;
  const int right = t.x0 + g.minor_width;
  p.drawLine(t.x0, zero, right, zero);
  p.drawLine(t.x0, t.y0, t.x0, t.y0 + g.minor_height);
  p.drawLine(t.x0, t.y0, t.x0 + 4, t.y0);
  p.drawLine(t.x0, t.y0 + g.minor_height, t.x0 + 4, t.y0 + g.minor_height);
  const int tick_end = t.pos && !t.neg ? zero - 4 : zero + 4;
  for (int s = 1; s <= 5; ++s) {
    const int x = (s * g.minor_width + 2) / 5 + t.x0;
    p.drawLine(x, zero, x, tick_end);
  }
}
}  // namespace

void PaintGraph(QPainter& p, vekGraphModel& g, const QFont& font, const GraphPaintOptions& options) {
  const int w = g.client.width, h = g.client.height;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  const Ink ink = Ink::Of(options.colours);
  p.fillRect(0, 0, w, h, ink.background);
  p.setPen(ink.shade);
  p.drawLine(0, h - 1, 0, 0);
  p.drawLine(0, 0, w - 1, 0);
  p.setPen(ink.light);
  p.drawLine(w - 1, 0, w - 1, h - 1);
  p.drawLine(w - 1, h - 1, 0, h - 1);
  p.setFont(font);
  p.setBackgroundMode(Qt::TransparentMode);
  p.setBackground(Colour(LightGrey));
  const QFontMetrics fm(font, p.device());
  const Raster raster = Raster::Of(p);

  std::vector<CurveStep> steps;
  for (unsigned i = 0; i < g.trace_count; ++i) {
    const GraphTrace& t = g.traces[i];
    PaintLabels(p, fm, g, i, ink);
    PaintAxes(p, g, t, ink);
    if (!t.has_data) continue;
    g.DrawCurve(i, steps);
    CurvePainter(p, raster, ink.Trace(t.color), ink.text, !options.every_segment).Draw(steps);
  }
  p.restore();
}
