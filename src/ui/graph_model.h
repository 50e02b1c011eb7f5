// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/colours.h"
#include "instrument/record_set.h"
#include "ui/graph_scale.h"

// Everything the graph knows and computes, free of widgets and painting: the traces and their
// panels, the two mappings, the scales, the zoom and the curve each trace draws. vekGraph puts
// it on the screen; tests and the instrument window's graph linkage use it directly.

inline constexpr unsigned kMaxTraces = 16;

struct GraphPoint {
  int32_t x = 0, y = 0;
  constexpr bool operator==(const GraphPoint&) const = default;
};

// How a segment of a curve is drawn: the trace colour 1 pixel wide, 2 pixels wide where the
// curve is pinned to the edge of its band, or dotted across a hole in the data.
enum class CurvePen { Normal, Thick, Dotted };

// One step of a trace's curve in drawing order: its first point, a line from the previous
// point with its pen, or the mark of a point (only when the trace has a dot size).
struct CurveStep {
  enum Kind : uint8_t { kStart, kLine, kMark };
  Kind kind = kStart;
  CurvePen pen = CurvePen::Normal;  // of a line
  uint8_t dotsize = 0;              // of a mark
  GraphPoint p;                     // the point started at, reached or marked
};

// One trace: a record column shown in a panel of its own. The arrays belong to the record
// store; the graph only reads them.
struct GraphTrace {
  std::string name;  // display bytes; up to 15 are shown
  std::string unit;  // of the values ("ppb"), empty when not known
  TColor color = White;
  std::span<const TimeText> times;
  std::span<const DateText> dates;
  std::span<const uint32_t> minutes;  // ascending minute counts
  std::span<const uint32_t> data;     // read as 'f' float, 's' signed, 'u' unsigned
  char type = 'f';
  unsigned count = 0;
  bool has_data = false;  // records were given: the one-entry initial arrays are no data
  float vscale = 1.0f;  // value at full panel height
  int dotsize = 0;      // 0-3
  int32_t x0 = 0, y0 = 0;
  int32_t zero_offset = 0;  // from y0 down to the value-zero line
  bool pos = true, neg = true;
};

// What the pointer reads at one place of the graph: the record nearest to the pointed minute
// of each trace with records, and the column of the pointed panel where it lies.
struct GraphReadOut {
  struct Value {
    std::string name;  // the trace's title (display bytes)
    std::string text;  // its value with the unit
    TColor colour = Black;
  };
  bool valid = false;
  std::string time, date;  // of the first trace's record
  int32_t x = 0;           // column of that record in the pointed panel
  int32_t top = 0, bottom = 0;  // rows of the pointed panel column
  std::vector<Value> values;
};

class vekGraphModel {
 public:
  vekGraphModel();

  struct {
    int32_t width = 0, height = 0;
  } client;  // the control's size
  int32_t minor_width = 0, minor_height = 0;
  unsigned trace_count = 1;
  bool clipped = false;
  uint32_t hscale = 10;   // minutes per panel width
  uint32_t hoffset = 0;   // minute at the left edge of every panel
  uint32_t min_hoffset = 0, max_hoffset = 0;
  unsigned first_index = 0;
  GraphPoint mouse_down;
  std::array<GraphTrace, kMaxTraces> traces;

  // Initial state of the traces and the scales (InitGraph without its font and background).
  void InitTraces();
  // Every trace back to its initial entries, the time axis back to 10 minutes from 0.
  void ClearTraces();
  void SetClientSize(int32_t w, int32_t h);
  void LayoutTraces();
  // Traces shown (0 is 1, at most 16); lays out, autoscales and computes the dot sizes.
  void SetTraceCount(unsigned count);
  // Points a trace at a record column. Empty arrays read as the one-entry initial arrays and
  // the count never exceeds the shortest array; 0 is stored as 1.
  void SetValues(unsigned trace, const std::string& name, std::span<const TimeText> times,
                 std::span<const DateText> dates, std::span<const uint32_t> minutes, std::span<const uint32_t> data,
                 char type, unsigned count, uint32_t start);
  // Same, for column `column` of a store with its first `count` rows.
  void SetValues(unsigned trace, const RecordSet& recs, unsigned column, char type, uint32_t start);
  // Vertical scales from the data → whether any trace's scale or signs changed.
  bool Autoscale();
  bool SetHorizScale(uint32_t minutes);
  bool SetHorizPos(uint32_t minute);
  // One step along the scale sequence → whether the scale changed.
  bool ZoomInStep();
  bool ZoomOutStep();
  void CalcDotSizes();
  // Left button released at p after going down at mouse_down: sets the scale and position.
  DragZoomResult DragZoomTo(GraphPoint p);

  // Mappings. MapX gives the panel column of record k (clamped to ±32760 from x0); MapY the
  // value's height above the zero line, pinned to the band, telling whether it was pinned.
  int32_t MapX(const GraphTrace& t, unsigned k) const;
  int32_t MapY(const GraphTrace& t, unsigned k, bool* pinned) const;
  int32_t Row(const GraphTrace& t, int32_t y) const { return t.y0 + t.zero_offset - y; }
  // Record k's value by the trace's type letter; unknown letters and NaN read as 0.
  static double Value(const GraphTrace& t, unsigned k) {
    const uint32_t raw = t.data[k];
    switch (t.type) {
      case 'f': {
        const float f = std::bit_cast<float>(raw);
        return f == f ? f : 0.0;  // NaN is no value
      }
      case 's': return static_cast<int32_t>(raw);
      case 'u': return raw;
      default: return 0.0;
    }
  }
  // The record at or just before the left edge: where the curve starts.
  unsigned FirstIndex(const GraphTrace& t) const;
  // Whether the trace's panel has the time labels (the bottom panel of each column).
  bool HasTimeLabels(unsigned trace) const { return trace % 4 == 3 || trace + 1 == trace_count; }
  // The curve of one trace from first_index to the panel's right edge (steps is refilled).
  void DrawCurve(unsigned trace, std::vector<CurveStep>& steps);

  // Whether any shown trace has records: before that nothing but the panels is drawn.
  bool HasData() const;
  // The read-out under the pointer at p; not valid outside the panels or without records.
  GraphReadOut ReadOutAt(GraphPoint p) const;

  // Texts of a trace's labels.
  static std::string FullScaleLabel(const GraphTrace& t);
  // The value at the other end of the band: 0 where the zero line is at an edge, else the
  // negated full scale.
  static std::string OtherEndLabel(const GraphTrace& t);
  std::string SpanLabel() const;
  static std::string TimeLabel(const GraphTrace& t, unsigned k);
  static std::string DateLabel(const GraphTrace& t, unsigned k);

 private:
  int32_t ZeroOffset(const GraphTrace& t) const;
};
