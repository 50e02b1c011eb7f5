#include "ui/graph_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/messages.h"

namespace {
// What a trace without records reads: one record at minute 0, value 0, "00:00" on "01-01".
const TimeText kNoTime = {'0', '0', ':', '0', '0', '\0'};
const DateText kNoDate = {'0', '1', '-', '0', '1', '\0', '\0', '\0', '\0'};
const uint32_t kNoMinute = 0;
const uint32_t kNoValue = 0;

constexpr TColor kTraceColours[3] = {Red, Blue, DarkGreen};

template <typename T>
std::span<const T> OrDefault(std::span<const T> given, const T& single) {
  return given.empty() ? std::span<const T>(&single, 1) : given;
}

std::string Text(const char* chars, size_t size, size_t limit) {
  return std::string(chars, strnlen(chars, std::min(size, limit)));
}
}  // namespace

vekGraphModel::vekGraphModel() { ClearTraces(); }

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

void vekGraphModel::ClearTraces() {
  for (GraphTrace& t : traces) {
    t.name.clear();
    t.times = std::span<const TimeText>(&kNoTime, 1);
    t.dates = std::span<const DateText>(&kNoDate, 1);
    t.minutes = std::span<const uint32_t>(&kNoMinute, 1);
    t.data = std::span<const uint32_t>(&kNoValue, 1);
    t.type = 'f';
    t.count = 0;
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

int32_t vekGraphModel::ZeroOffset(const GraphTrace& t) const {
  if (t.pos && t.neg) return minor_height / 2;
  return t.pos ? minor_height : 0;
}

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
  Autoscale();
  CalcDotSizes();
}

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
  t.count = static_cast<unsigned>(std::clamp<size_t>(count, 1, rows));
  min_hoffset = t.minutes[0];
  max_hoffset = t.minutes[t.count - 1];
  hoffset = start;
  DebugMsg("vekGraph::SetValues min_hoffset: %lu", static_cast<unsigned long>(min_hoffset));
  DebugMsg("vekGraph::SetValues max_hoffset: %lu", static_cast<unsigned long>(max_hoffset));
  DebugMsg("vekGraph::SetValues hoffset:     %lu", static_cast<unsigned long>(hoffset));
}

void vekGraphModel::SetValues(unsigned trace, const RecordSet& recs, unsigned column, char type, uint32_t start) {
  const std::string& name = column < recs.titles.size() ? recs.titles[column] : std::string();
  std::span<const uint32_t> data;
  if (column < kMaxDataColumns) data = recs.data[column];
  SetValues(trace, name, recs.times, recs.dates, recs.minutes, data, type, recs.count, start);
}

double vekGraphModel::Value(const GraphTrace& t, unsigned k) {
  const uint32_t raw = t.data[k];
  switch (t.type) {
    case 'f': {
      const float f = std::bit_cast<float>(raw);
      return std::isnan(f) ? 0.0 : f;
    }
    case 's': return static_cast<int32_t>(raw);
    case 'u': return raw;
    default: return 0.0;
  }
}

bool vekGraphModel::Autoscale() {
  bool changed = false;
  for (unsigned i = 0; i < trace_count; ++i) {
    GraphTrace& t = traces[i];
    double smallest = 0, largest = 0;
    for (unsigned k = 0; k < t.count; ++k) {
      const double v = Value(t, k);
      if (k == 0 || v < smallest) smallest = v;
      if (k == 0 || v > largest) largest = v;
    }
    const float old_vscale = t.vscale;
    const bool old_pos = t.pos, old_neg = t.neg;
    t.pos = largest > 0;
    t.neg = smallest < 0;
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

bool vekGraphModel::SetHorizScale(uint32_t minutes) {
  const uint32_t new_hscale = RoundHorizScale(minutes);
  DebugMsg("SetHorizScale new_hscale: %lu", static_cast<unsigned long>(new_hscale));
  const bool changed = new_hscale != hscale;
  hscale = new_hscale;
  CalcDotSizes();
  return changed;
}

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
  CalcDotSizes();
  return hscale != old;
}

bool vekGraphModel::ZoomOutStep() {
  const uint32_t old = hscale;
  hscale = ZoomOutScale(hscale);
  CalcDotSizes();
  return hscale != old;
}

double vekGraphModel::XReal(const GraphTrace& t, unsigned k) const {
  const double span = (static_cast<double>(t.minutes[k]) - static_cast<double>(hoffset)) * minor_width;
  return std::floor(span / std::max<uint32_t>(hscale, 1) + 0.5);
}

int32_t vekGraphModel::MapX(const GraphTrace& t, unsigned k) const {
  return static_cast<int32_t>(std::clamp(XReal(t, k), -32760.0, 32760.0)) + t.x0;
}

int32_t vekGraphModel::MapY(const GraphTrace& t, unsigned k, bool* pinned) const {
  const int32_t h = minor_height;
  double top, bottom, factor;
  int32_t top_i, bottom_i;
  if (t.pos && t.neg) {
    top = h / 2.0, bottom = -h / 2.0, top_i = h / 2, bottom_i = -(h / 2);
    factor = h * 0.5 / t.vscale;
  } else if (t.pos) {
    top = h, bottom = 0, top_i = h, bottom_i = 0;
    factor = h / static_cast<double>(t.vscale);
  } else {
    top = 0, bottom = -h, top_i = 0, bottom_i = -h;
    factor = h / static_cast<double>(t.vscale);
  }
  double s = Value(t, k) * factor;
  if (std::isnan(s)) s = 0;
  *pinned = true;
  if (s > top) return top_i;
  if (s < bottom) return bottom_i;
  *pinned = false;
  return static_cast<int32_t>(std::floor(s + 0.5));
}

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
    int32_t last = t.count > 0 ? MapX(t, 0) : 0;
    for (unsigned k = 1; k < t.count; ++k) {
      const int32_t x = MapX(t, k);
      if (x - last >= 0) g = std::min(g, x - last);
      last = x;
    }
    t.dotsize = g <= 5 ? 0 : g <= 10 ? 1 : g <= 20 ? 2 : 3;
    DebugMsg("dotsize[%d]: %d", static_cast<int>(i), t.dotsize);
  }
}

DragZoomResult vekGraphModel::DragZoomTo(GraphPoint p) {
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

void vekGraphModel::DrawCurve(unsigned trace, CurveSink& sink) {
  GraphTrace& t = traces[trace];
  clipped = false;
  first_index = FirstIndex(t);
  if (minor_width <= 0 || minor_height <= 0) return;
  const int32_t right = t.x0 + minor_width;

  bool started = false;
  GraphPoint last;        // previous point as drawn
  double last_xr = 0;     // its column before clamping, for the edge interpolation
  int32_t last_y = 0;     // its height above the zero line
  bool last_entered_left = false;
  bool clipped_before_last = false;
  bool ended_at_edge = false;
  CurvePen pen = CurvePen::Normal;

  for (unsigned k = first_index; k < t.count && (!started || last.x < right); ++k) {
    double xr = XReal(t, k) + t.x0;
    int32_t x = MapX(t, k);
    bool pinned = false;
    int32_t y = MapY(t, k, &pinned);
    bool entered_left = false;
    if (x > right) {
      if (started) y = static_cast<int32_t>(last_y + (y - last_y) * (right - last_xr) / (xr - last_xr));
      x = right;
      xr = right;
      ended_at_edge = true;
    } else if (x < t.x0) {
      if (k + 1 < t.count) {
        bool next_pinned = false;
        const double next_xr = XReal(t, k + 1) + t.x0;
        const int32_t next_y = MapY(t, k + 1, &next_pinned);
        if (next_xr != xr) y = static_cast<int32_t>(y + (next_y - y) * (t.x0 - xr) / (next_xr - xr));
      }
      x = t.x0;
      xr = t.x0;
      entered_left = true;
    }

    // Stretches pinned to the band's edge are drawn thick; the pen comes back once in range.
    if (!pinned && clipped) pen = CurvePen::Normal;
    else if (pinned && clipped && !clipped_before_last) pen = CurvePen::Thick;

    const GraphPoint p{x, Row(t, y)};
    if (!started) {
      sink.Start(p);
    } else {
      // A gap longer than the one before it is a hole in the data.
      const int64_t gap = int64_t{t.minutes[k]} - t.minutes[k - 1];
      const int64_t prev_gap = k >= 2 ? int64_t{t.minutes[k - 1]} - t.minutes[k - 2] : 0;
      const bool hole = k >= 2 && prev_gap != 0 && prev_gap < gap;
      sink.Segment(last, p, hole ? CurvePen::Dotted : pen);
      if (t.dotsize > 0 && !last_entered_left) sink.Mark(last, t.dotsize);
    }
    started = true;
    last = p;
    last_xr = xr;
    last_y = y;
    last_entered_left = entered_left;
    clipped_before_last = clipped;
    clipped = pinned;
  }
  if (started && t.dotsize > 0 && !ended_at_edge && !last_entered_left) sink.Mark(last, t.dotsize);
}

std::string vekGraphModel::FullScaleLabel(const GraphTrace& t) {
  char text[32];
  const double v = t.neg && !t.pos ? -static_cast<double>(t.vscale) : t.vscale;
  std::snprintf(text, sizeof text, "%.5g", v);
  return text;
}

std::string vekGraphModel::SpanLabel() const {
  char text[32];
  std::snprintf(text, sizeof text, "%lu min", static_cast<unsigned long>(hscale));
  return text;
}

std::string vekGraphModel::TimeLabel(const GraphTrace& t, unsigned k) {
  return k < t.times.size() ? Text(t.times[k].data(), kTimeTextSize, kTimeTextSize) : std::string();
}

std::string vekGraphModel::DateLabel(const GraphTrace& t, unsigned k) {
  return k < t.dates.size() ? Text(t.dates[k].data(), kDateTextSize, 5) : std::string();
}
