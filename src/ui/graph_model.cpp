// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/messages.h"

namespace {
// What a trace without records reads: one record at minute 0, value 0, "00:00" on "01-01".
const TimeText kNoTime = {'0', '0', ':', '0', '0', '\0'};
// These constants need static storage: the spans of cleared or empty traces point straight at
// them.
const DateText kNoDate = {'0', '1', '-', '0', '1', '\0', '\0', '\0', '\0'};
const uint32_t kNoMinute = 0;
const uint32_t kNoValue = 0;

// Handed out by trace index modulo 3, so trace 3 is red again.
constexpr TColor kTraceColours[3] = {Red, Blue, DarkGreen};

// Gives a span that is never empty, so element 0 can be read without a check. It points at single,
// which must therefore outlive the trace and not be a temporary.
template <typename T>
std::span<const T> OrDefault(std::span<const T> given, const T& single) {
  return given.empty() ? std::span<const T>(&single, 1) : given;
}

// Stops at the first NUL or at the limit, so a text that fills its array without a terminator is
// not overrun.
std::string Text(const char* chars, size_t size, size_t limit) {
  return std::string(chars, strnlen(chars, std::min(size, limit)));
}

// floor() of a finite value well inside 64 bits, without a library call.
inline int64_t Floor(double v) {
  // The cast cuts towards zero, one too high for negative fractions: -2.3 becomes -2, the
  // comparison adds 1 to the subtraction, and the result is -3.
  const auto i = static_cast<int64_t>(v);
  return i - (static_cast<double>(i) > v);
}

constexpr double kFarColumn = 1e15;  // beyond any column that matters, inside 64 bits

// Ceiling of n / d for d > 0.
inline int64_t CeilDiv(int64_t n, int64_t d) { return n >= 0 ? (n + d - 1) / d : -(-n / d); }
}  // namespace

// The two mappings of one trace with everything that does not change from record to record
// worked out once: the curve loop runs them for every record it draws.
class TraceMapper {
 public:
  // Keeps a reference to the trace but copies of the view's numbers, so a mapper is stale once the
  // layout, scale or offset changes. The span is raised to at least 1 because it is a divisor.
  TraceMapper(const vekGraphModel& g, const GraphTrace& t)
      : t_(t),
        hoffset_(g.hoffset),
        width_(g.minor_width),
        hscale_(std::max<uint32_t>(g.hscale, 1)),
        hoffset_i_(g.hoffset),
        width_i_(g.minor_width),
        hscale_i_(std::max<uint32_t>(g.hscale, 1)) {
    const int32_t h = g.minor_height;
    // With both signs shown each gets half the height: 200 pixels and a vscale of 100 make the
    // factor 1, so a value of 30 lies 30 pixels above the zero line.
    if (t.pos && t.neg) {
      top_ = h / 2.0, bottom_ = -h / 2.0, top_i_ = h / 2, bottom_i_ = -(h / 2);
      factor_ = h * 0.5 / t.vscale;
    } else if (t.pos) {
      top_ = h, bottom_ = 0, top_i_ = h, bottom_i_ = 0;
      factor_ = h / static_cast<double>(t.vscale);
    } else {
      top_ = 0, bottom_ = -h, top_i_ = 0, bottom_i_ = -h;
      factor_ = h / static_cast<double>(t.vscale);
    }
  }

  // Column of record k from the panel's left edge, before clamping.
  int64_t Column(unsigned k) const {
    // At 600 pixels for 10 minutes, a record 3 minutes after the left edge gives 180.5 and so
    // column 180. Subtracting in double lets earlier records go negative where unsigned minutes
    // would wrap.
    const double v = (static_cast<double>(t_.minutes[k]) - hoffset_) * width_ / hscale_ + 0.5;
    return Floor(std::clamp(v, -kFarColumn, kFarColumn));
  }
  // Limited relative to the panel and only then moved by x0, so a far record stays outside the
  // panel wherever the panel sits.
  int32_t X(unsigned k) const { return static_cast<int32_t>(std::clamp<int64_t>(Column(k), -32760, 32760)) + t_.x0; }

  // The minutes [first, end) that fall into one column.
  struct Span {
    // The initial range is empty, since no minute is both at least 1 and below 0, so the first
    // lookup has to compute its column.
    int64_t first = 1, end = 0, column = 0;
  };
  // Column(k) for records in ascending order: many records share a column, and the minutes
  // where the column changes follow exactly from the rounding, so most records need no
  // division. Needs a panel at least one pixel wide.
  int64_t Column(unsigned k, Span& span) const {
    const int64_t m = t_.minutes[k];
    if (m >= span.first && m < span.end) return span.column;
    const int64_t c = Column(k);
    // Emptied first, so that a column outside the limits below leaves no old range behind. Inside
    // them the products stay near 2^57 at most, as the span is below 2^32 and 2c + 1 is about
    // 2^25.
    span = {};
    if (c > -(int64_t{1} << 24) && c < (int64_t{1} << 24)) {
      // floor(d × w / s + 1/2) = c  ⇔  s(2c − 1) / 2w ≤ d < s(2c + 1) / 2w
      const int64_t s = hscale_i_, w2 = 2 * int64_t{width_i_};
      // With s = 1000 and w = 100, column 2 covers the offsets from 1000 * 3 / 200 = 15 up to but
      // not including 1000 * 5 / 200 = 25, so minutes 15 to 24 share one calculation.
      span = {hoffset_i_ + CeilDiv(s * (2 * c - 1), w2), hoffset_i_ + CeilDiv(s * (2 * c + 1), w2), c};
    }
    return c;
  }

  // Height above the zero line in pixels, negative below it. A value beyond the band is held at
  // the band's edge and reported through pinned.
  int32_t Y(unsigned k, bool* pinned) const {
    double s = vekGraphModel::Value(t_, k) * factor_;
    // NaN would fail both comparisons below and reach the integer cast, which is undefined for it;
    // it is drawn on the zero line.
    if (std::isnan(s)) s = 0;
    *pinned = true;
    // The limit itself is still in range: a value equal to vscale is drawn at the edge without
    // counting as pinned.
    if (s > top_) return top_i_;
    if (s < bottom_) return bottom_i_;
    *pinned = false;
    return static_cast<int32_t>(Floor(s + 0.5));
  }

 private:
  const GraphTrace& t_;
  double hoffset_, width_, hscale_;
  int64_t hoffset_i_;
  int32_t width_i_;
  int64_t hscale_i_;
  double top_, bottom_, factor_;
  int32_t top_i_, bottom_i_;
};

vekGraphModel::vekGraphModel() { ClearTraces(); }

// Resets names, colours, scales and the view but leaves the attached records alone; ClearTraces
// drops the records but keeps the colours and trace_count.
void vekGraphModel::InitTraces() {
  trace_count = 1;
  for (unsigned i = 0; i < kMaxTraces; ++i) {
    GraphTrace& t = traces[i];
    t.name.clear();
    t.color = kTraceColours[i % 3];
    t.vscale = 100.0f;
    t.dotsize = 0;
    t.pos = t.neg = true;
  }
  hscale = 10;
  hoffset = min_hoffset = max_hoffset = 0;
  first_index = 0;
  LayoutTraces();
}

// Covers all trace slots, not just the shown ones, so that no span still points into the store's
// arrays afterwards.
void vekGraphModel::ClearTraces() {
  for (GraphTrace& t : traces) {
    t.name.clear();
    t.times = std::span<const TimeText>(&kNoTime, 1);
    t.dates = std::span<const DateText>(&kNoDate, 1);
    t.minutes = std::span<const uint32_t>(&kNoMinute, 1);
    t.data = std::span<const uint32_t>(&kNoValue, 1);
    t.unit.clear();
    t.type = 'f';
    // The count is 0 although each span holds one element: loops over records do nothing, while
    // element 0 stays readable.
    t.count = 0;
    t.has_data = false;
    t.vscale = 100.0f;
    t.dotsize = 0;
    t.x0 = t.y0 = t.zero_offset = 0;
    t.pos = t.neg = true;
  }
  hscale = 10;
  hoffset = min_hoffset = max_hoffset = 0;
  mouse_down = {};
  LayoutTraces();
}

void vekGraphModel::SetClientSize(int32_t w, int32_t h) {
  client.width = w;
  client.height = h;
  LayoutTraces();
}

// Must agree with the limits in TraceMapper, because DrawCurve subtracts the mapped heights from
// this row.
int32_t vekGraphModel::ZeroOffset(const GraphTrace& t) const {
  if (t.pos && t.neg) return minor_height / 2;
  return t.pos ? minor_height : 0;
}

// Panels fill columns of four from the top down, with 3 pixels before each panel and after the
// last. Six traces make 2 columns and 4 rows; a client width of 606 then gives 603 / 2 - 3 = 298
// pixels per panel, starting at 3 and 304. trace_count must be at least 1, as 0 - 1 would wrap. A
// very small client gives sizes of 0 or less, on which DrawCurve and ReadOutAt return early.
void vekGraphModel::LayoutTraces() {
  const int32_t columns = static_cast<int32_t>((trace_count - 1) / 4 + 1);
  const int32_t rows = static_cast<int32_t>(std::min(trace_count, 4u));
  minor_width = (client.width - 3) / columns - 3;
  minor_height = (client.height - 3) / rows - 3;
  for (unsigned i = 0; i < trace_count; ++i) {
    GraphTrace& t = traces[i];
    t.x0 = (minor_width + 3) * static_cast<int32_t>(i / 4) + 3;
    t.y0 = (minor_height + 3) * static_cast<int32_t>(i % 4) + 3;
    t.zero_offset = ZeroOffset(t);
  }
  CalcDotSizes();
}

void vekGraphModel::SetTraceCount(unsigned count) {
  trace_count = std::clamp(count, 1u, kMaxTraces);
  LayoutTraces();
  // Autoscale looks only at shown traces, so those that have just come into view get their scale
  // here.
  Autoscale();
  CalcDotSizes();
}

// Stores views of the four arrays, not copies, so they must stay in place until the trace is set
// again or cleared. The minutes must ascend, since the first and last are taken as the limits.
// These limits and the offset belong to the whole graph: the last trace set decides them. Scales
// and dot sizes are not recomputed here.
void vekGraphModel::SetValues(unsigned trace, const std::string& name, std::span<const TimeText> times,
                              std::span<const DateText> dates, std::span<const uint32_t> minutes,
                              std::span<const uint32_t> data, char type, unsigned count, uint32_t start) {
  if (trace >= kMaxTraces) return;
  GraphTrace& t = traces[trace];
  t.name = name;
  t.times = OrDefault(times, kNoTime);
  t.dates = OrDefault(dates, kNoDate);
  t.minutes = OrDefault(minutes, kNoMinute);
  t.data = OrDefault(data, kNoValue);
  t.type = type;
  // Never read past the shortest array the store handed over.
  const size_t rows = std::min({t.times.size(), t.dates.size(), t.minutes.size(), t.data.size()});
  // A count of 0 becomes 1, which exists because OrDefault leaves no span empty; a count of 500
  // with a shortest array of 300 becomes 300.
  t.count = static_cast<unsigned>(std::clamp<size_t>(count, 1, rows));
  // Decided from the arguments, since t.count is at least 1 even without records.
  t.has_data = count > 0 && !minutes.empty() && !data.empty();
  min_hoffset = t.minutes[0];
  max_hoffset = t.minutes[t.count - 1];
  hoffset = start;
  DebugMsg("vekGraph::SetValues min_hoffset: %lu", static_cast<unsigned long>(min_hoffset));
  DebugMsg("vekGraph::SetValues max_hoffset: %lu", static_cast<unsigned long>(max_hoffset));
  DebugMsg("vekGraph::SetValues hoffset:     %lu", static_cast<unsigned long>(hoffset));
}

// A column without a title gets an empty name; one past kMaxDataColumns gets no data, so the
// overload above shows the single zero value and leaves has_data false.
void vekGraphModel::SetValues(unsigned trace, const RecordSet& recs, unsigned column, char type, uint32_t start) {
  const std::string& name = column < recs.titles.size() ? recs.titles[column] : std::string();
  std::span<const uint32_t> data;
  if (column < kMaxDataColumns) data = recs.data[column];
  SetValues(trace, name, recs.times, recs.dates, recs.minutes, data, type, recs.count, start);
}

// Scans all records of the shown traces, not just those in view, so scrolling does not alter the
// scales. Values from -5 to 42 show both signs and are scaled for 42; values from 3 to 42 show the
// positive side only.
bool vekGraphModel::Autoscale() {
  bool changed = false;
  for (unsigned i = 0; i < trace_count; ++i) {
    GraphTrace& t = traces[i];
    double smallest = 0, largest = 0;
    for (unsigned k = 0; k < t.count; ++k) {
      const double v = Value(t, k);
      // The first record sets both extremes, so neither is tied to the initial 0.
      if (k == 0 || v < smallest) smallest = v;
      if (k == 0 || v > largest) largest = v;
    }
    const float old_vscale = t.vscale;
    const bool old_pos = t.pos, old_neg = t.neg;
    t.pos = largest > 0;
    t.neg = smallest < 0;
    // With only zeros or no records neither sign applies; showing both puts the zero line in the
    // middle.
    if (!t.pos && !t.neg) t.pos = t.neg = true;
    int index = 0;
    t.vscale = ScaleFor(static_cast<float>(std::max(std::fabs(largest), std::fabs(smallest))), &index);
    t.zero_offset = ZeroOffset(t);
    if (t.vscale != old_vscale || t.pos != old_pos || t.neg != old_neg) {
      DebugMsg("Trace %d changed (old_vscale: %g  vscale[%d]: %g old_pos: %d  pos: %d  old_neg: %d  neg: %d)",
               static_cast<int>(i), static_cast<double>(old_vscale), index, static_cast<double>(t.vscale), old_pos,
               t.pos, old_neg, t.neg);
      changed = true;
    }
  }
  return changed;
}

// Compares after rounding, so a request that rounds to the present scale returns false.
bool vekGraphModel::SetHorizScale(uint32_t minutes) {
  const uint32_t new_hscale = RoundHorizScale(minutes);
  DebugMsg("SetHorizScale new_hscale: %lu", static_cast<unsigned long>(new_hscale));
  const bool changed = new_hscale != hscale;
  hscale = new_hscale;
  CalcDotSizes();
  return changed;
}

// Holds the left edge between the first and last record minute: with records from 100 to 500 a
// request for 900 gives 500, and false if the edge was already there.
bool vekGraphModel::SetHorizPos(uint32_t minute) {
  DebugMsg("vekGraph::SetHorizPos(%lu)", static_cast<unsigned long>(minute));
  uint32_t pos = std::max(minute, min_hoffset);
  pos = std::min(pos, max_hoffset);
  if (pos == hoffset) return false;
  hoffset = pos;
  return true;
}

bool vekGraphModel::ZoomInStep() {
  const uint32_t old = hscale;
  hscale = ZoomInScale(hscale);
  // Mark sizes depend on the pixels between records, which change with the span.
  CalcDotSizes();
  return hscale != old;
}

bool vekGraphModel::ZoomOutStep() {
  const uint32_t old = hscale;
  hscale = ZoomOutScale(hscale);
  CalcDotSizes();
  return hscale != old;
}

// Builds a mapper for a single record; a loop over records should keep one TraceMapper, as
// DrawCurve does.
int32_t vekGraphModel::MapX(const GraphTrace& t, unsigned k) const { return TraceMapper(*this, t).X(k); }

int32_t vekGraphModel::MapY(const GraphTrace& t, unsigned k, bool* pinned) const {
  return TraceMapper(*this, t).Y(k, pinned);
}

// Finds the last record at or before the left edge by binary search, so the minutes must ascend.
// With minutes 10, 20 and 30 and hoffset 25 the result is index 1: the curve starts from the
// record at 20 and enters the panel from the left.
unsigned vekGraphModel::FirstIndex(const GraphTrace& t) const {
  if (t.count == 0) return 0;
  const auto begin = t.minutes.begin();
  const auto after = std::upper_bound(begin, begin + t.count, hoffset);
  // A view that starts before the first record starts its curve there.
  if (after == begin) return 0;
  return static_cast<unsigned>(after - begin - 1);
}

void vekGraphModel::CalcDotSizes() {
  DebugMsg("CalcDotSizes()");
  int32_t g = 30000;
  for (unsigned i = 0; i < trace_count; ++i) {
    GraphTrace& t = traces[i];
    const TraceMapper map(*this, t);
    int32_t last = t.count > 0 ? map.X(0) : 0;
    for (unsigned k = 1; k < t.count; ++k) {
      const int32_t x = map.X(k);
      // g is the smallest gap met so far, in this trace and those before it. Steps backwards are
      // passed over, and two records in one column make it 0, which turns the marks off. A gap of
      // 8 pixels gives size 1, 15 gives 2 and 25 gives 3.
      if (x - last >= 0) g = std::min(g, x - last);
      last = x;
    }
    t.dotsize = g <= 5 ? 0 : g <= 10 ? 1 : g <= 20 ? 2 : 3;
    DebugMsg("dotsize[%d]: %d", static_cast<int>(i), t.dotsize);
  }
}

DragZoomResult vekGraphModel::DragZoomTo(GraphPoint p) {
  // The result is worked out from the old scale and offset before either setter runs. The setters
  // then round and limit it, so the returned values can differ from those the model ends up with.
  const DragZoomResult r = DragZoom(mouse_down.x, std::min(p.x, client.width - 1), minor_width, hscale, hoffset);
  if (r.click) {
    DebugMsg("minor_width:  %d", minor_width);
    DebugMsg("mouse_down.x: %d", mouse_down.x);
    DebugMsg("hscale:  %lu", static_cast<unsigned long>(hscale));
    DebugMsg("hoffset: %lu", static_cast<unsigned long>(hoffset));
  }
  DebugMsg("EvLButtonUp new_hscale:  %ld", static_cast<long>(r.hscale));
  DebugMsg("EvLButtonUp new_hoffset: %ld", static_cast<long>(r.hoffset));
  SetHorizScale(r.hscale);
  SetHorizPos(r.hoffset);
  return r;
}

// Turns one trace into pen steps in widget pixels, reusing the vector's storage. Points outside
// the panel are moved onto its side edges. It also sets first_index and clipped, which describe
// the trace drawn last.
void vekGraphModel::DrawCurve(unsigned trace, std::vector<CurveStep>& steps) {
  steps.clear();
  const GraphTrace& t = traces[trace];
  clipped = false;
  first_index = FirstIndex(t);
  if (minor_width <= 0 || minor_height <= 0 || t.count == 0) return;
  const int32_t right = t.x0 + minor_width;
  const int32_t zero_row = t.y0 + t.zero_offset;
  const TraceMapper map(*this, t);
  TraceMapper::Span span;
  const uint32_t* minutes = t.minutes.data();
  const uint8_t dotsize = static_cast<uint8_t>(t.dotsize);
  // A start, then a line and a mark for each record, and a last mark.
  steps.resize(2 * size_t{t.count - first_index} + 1);
  // Written through a plain pointer with no growth check, so an extra step per record would need a
  // larger size above. Three records use at most 1 start, 2 lines and 3 marks of the 7 places.
  CurveStep* out = steps.data();

  bool started = false;
  GraphPoint last;          // previous point as drawn
  int64_t last_column = 0;  // its column before clamping, for the edge interpolation
  int32_t last_y = 0;       // its height above the zero line
  bool last_entered_left = false;
  bool last_clipped = false, clipped_before_last = false;
  bool ended_at_edge = false;
  // Carries over from record to record. For records in range, over, over, over, in range, the four
  // lines are normal, thick, thick and normal.
  CurvePen pen = CurvePen::Normal;

  // The first record is taken wherever it lies; after that the loop ends with the first point on
  // or beyond the right edge, so the curve runs right up to it.
  for (unsigned k = first_index; k < t.count && (!started || last.x < right); ++k) {
    // The column stays unlimited for the slope calculations below, while x is limited for drawing.
    int64_t column = map.Column(k, span) + t.x0;
    int32_t x = static_cast<int32_t>(std::clamp<int64_t>(column - t.x0, -32760, 32760)) + t.x0;
    bool pinned = false;
    int32_t y = map.Y(k, &pinned);
    bool entered_left = false;
    // The height at the edge is interpolated from the previous point: from column 590 at height 10
    // to column 610 at height 30, an edge at 600 gives 10 + 20 * 10 / 20 = 20. A first point has
    // no predecessor and keeps its own height.
    if (x > right) {
      if (started)
        y = static_cast<int32_t>(last_y + (y - last_y) * static_cast<double>(right - last_column) /
                                              static_cast<double>(column - last_column));
      x = right;
      column = right;
      ended_at_edge = true;
    } else if (x < t.x0) {
      // No earlier point has been drawn here, so the height at the left edge comes from the line
      // to the next record. A last record has none and keeps its height.
      if (k + 1 < t.count) {
        bool next_pinned = false;
        const int64_t next_column = map.Column(k + 1) + t.x0;
        const int32_t next_y = map.Y(k + 1, &next_pinned);
        // Equal columns would make the divisor zero.
        if (next_column != column)
          y = static_cast<int32_t>(y + (next_y - y) * static_cast<double>(t.x0 - column) /
                                         static_cast<double>(next_column - column));
      }
      x = t.x0;
      column = t.x0;
      entered_left = true;
    }

    // Stretches pinned to the band's edge are drawn thick; the pen comes back once in range.
    if (!pinned && last_clipped) pen = CurvePen::Normal;
    else if (pinned && last_clipped && !clipped_before_last) pen = CurvePen::Thick;

    // Rows count downwards and heights upwards, hence the subtraction.
    const GraphPoint p{x, zero_row - y};
    if (!started) {
      *out++ = {CurveStep::kStart, CurvePen::Normal, 0, p};
    } else {
      // A gap longer than the one before it is a hole in the data.
      const bool hole = k >= 2 && minutes[k - 1] != minutes[k - 2] &&
                        int64_t{minutes[k - 1]} - minutes[k - 2] < int64_t{minutes[k]} - minutes[k - 1];
      *out++ = {CurveStep::kLine, hole ? CurvePen::Dotted : pen, 0, p};
      // Marks trail by one record, so each comes after both lines that meet at its point and is
      // not crossed by them. A point moved to the left edge is no record's place and gets none.
      if (dotsize > 0 && !last_entered_left) *out++ = {CurveStep::kMark, CurvePen::Normal, dotsize, last};
    }
    started = true;
    last = p;
    last_column = column;
    last_y = y;
    last_entered_left = entered_left;
    // Must take the old last_clipped before the next line replaces it.
    clipped_before_last = last_clipped;
    last_clipped = pinned;
  }
  // The loop marks only the point before the current one, so the final record needs its own mark,
  // unless it was moved to an edge.
  if (started && dotsize > 0 && !ended_at_edge && !last_entered_left)
    *out++ = {CurveStep::kMark, CurvePen::Normal, dotsize, last};
  steps.resize(static_cast<size_t>(out - steps.data()));
  // Tells whether the last point drawn was pinned, not whether one earlier in the curve was.
  clipped = last_clipped;
}

// A trace with only negative values has its full scale below zero: a vscale of 100 gives "-100".
std::string vekGraphModel::FullScaleLabel(const GraphTrace& t) {
  char text[32];
  const double v = t.neg && !t.pos ? -static_cast<double>(t.vscale) : t.vscale;
  std::snprintf(text, sizeof text, "%.5g", v);
  return text;
}

std::string vekGraphModel::OtherEndLabel(const GraphTrace& t) {
  // A one-sided trace ends at its zero line; a two-sided one ends at minus the full scale.
  if (t.pos != t.neg) return "0";
  char text[32];
  std::snprintf(text, sizeof text, "%.5g", -static_cast<double>(t.vscale));
  return text;
}

bool vekGraphModel::HasData() const {
  for (unsigned i = 0; i < trace_count; ++i)
    if (traces[i].has_data) return true;
  return false;
}

GraphReadOut vekGraphModel::ReadOutAt(GraphPoint p) const {
  GraphReadOut out;
  if (minor_width <= 0 || minor_height <= 0) return out;
  // The panel column pointed at; all columns share the time axis.
  const int32_t column = (p.x - 3) / (minor_width + 3);
  const int32_t x0 = (minor_width + 3) * column + 3;
  const int32_t columns = static_cast<int32_t>((trace_count - 1) / 4 + 1);
  // Rejects the margins, the gaps between panels and columns without traces. For x from 0 to 2 the
  // division above still gives column 0, and the comparison with x0 turns it away.
  if (p.x < x0 || p.x > x0 + minor_width || column >= columns || p.y < 3 || p.y >= client.height - 3) return out;
  // The reverse of the column mapping: 180 pixels into a 600 pixel panel of 10 minutes is hoffset
  // + 3.
  const double minute = hoffset + static_cast<double>(p.x - x0) * hscale / minor_width;
  for (unsigned i = 0; i < trace_count; ++i) {
    const GraphTrace& t = traces[i];
    if (!t.has_data) continue;
    const auto begin = t.minutes.begin(), end = begin + t.count;
    auto at = std::lower_bound(begin, end, minute, [](uint32_t m, double v) { return m < v; });
    // Picks the nearer neighbour, the earlier one on a tie: between records at 10 and 20, minute
    // 15 reads the one at 10. Stepping back from the end is possible because has_data implies at
    // least one record.
    if (at == end || (at != begin && minute - *(at - 1) <= *at - minute)) --at;
    const auto k = static_cast<unsigned>(at - begin);
    // The first trace with data supplies the time, date and line for the whole read-out; each
    // later trace adds the value of its own nearest record.
    if (!out.valid) {
      out.valid = true;
      out.time = TimeLabel(t, k);
      out.date = DateLabel(t, k);
      // X belongs to the trace's own panel, so its x0 is exchanged for that of the column pointed
      // at. The nearest record may lie outside the view, and the line is then held at the panel's
      // edge.
      out.x = std::clamp(TraceMapper(*this, t).X(k) - t.x0 + x0, x0, x0 + minor_width);
      out.top = 3;
      // Reaches down to the last panel in this column: with six traces the second column has 6 - 4
      // = 2.
      out.bottom = static_cast<int32_t>(std::min(trace_count - column * 4u, 4u)) * (minor_height + 3);
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.5g", Value(t, k));
    std::string value = text;
    if (!t.unit.empty()) value += " " + t.unit;
    out.values.push_back({t.name.substr(0, 15), value, t.color});
  }
  return out;
}

std::string vekGraphModel::SpanLabel() const {
  char text[32];
  std::snprintf(text, sizeof text, "%lu min", static_cast<unsigned long>(hscale));
  return text;
}

std::string vekGraphModel::TimeLabel(const GraphTrace& t, unsigned k) {
  return k < t.times.size() ? Text(t.times[k].data(), kTimeTextSize, kTimeTextSize) : std::string();
}

// Keeps at most the first 5 characters of the stored date; an index past the end gives an empty
// text.
std::string vekGraphModel::DateLabel(const GraphTrace& t, unsigned k) {
  return k < t.dates.size() ? Text(t.dates[k].data(), kDateTextSize, 5) : std::string();
}
