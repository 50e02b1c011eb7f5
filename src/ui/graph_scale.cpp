// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph_scale.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {
// Pure arithmetic that turns a value range, a zoom step or a mouse drag into a scale. Vertical
// scales come from a table built once on first use, horizontal ones from the fixed list below.
// Both must stay ascending, because each lookup takes the first entry that is large enough.
// DragZoom works with plain ratios, so its scale can fall between the entries of the list.
constexpr std::array<uint32_t, 17> kHorizScales = {5,     10,    20,     50,     100,    200,    500,    1000,   2000,
                                                   5000,  10000, 20000,  50000,  100000, 200000, 500000, 1000000};

// Twelve exponents times nine digits fill exactly kScaleEntries (108) slots; i is not checked, so
// the loops and that constant must change together.
std::array<float, kScaleEntries> MakeScaleTable() {
  std::array<float, kScaleEntries> table{};
  unsigned i = 0;
  for (int e = -4; e <= 7; ++e) {
    for (int d = 1; d <= 9; ++d) {
      // Divide by an exact power of ten so each entry is the float nearest its decimal value.
      double v = d;
      if (e < 0) {
        double p = 1;
        for (int j = 0; j < -e; ++j) p *= 10;
        v /= p;
      } else {
        for (int j = 0; j < e; ++j) v *= 10;
      }
      table[i++] = static_cast<float>(v);
    }
  }
  return table;
}

uint32_t Saturate(uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, std::numeric_limits<uint32_t>::max())); }
}  // namespace

const std::array<float, kScaleEntries>& ScaleTable() {
  static const std::array<float, kScaleEntries> table = MakeScaleTable();
  return table;
}

float ScaleFor(float m, int* index) {
  const auto& table = ScaleTable();
  // 35 gives 40 at index 48. Zero and negative values give entry 0, values beyond the table its
  // last entry.
  const auto it = std::lower_bound(table.begin(), table.end(), m);
  const int i = it == table.end() ? static_cast<int>(kScaleEntries) - 1 : static_cast<int>(it - table.begin());
  if (index) *index = i;
  return table[i];
}

uint32_t RoundHorizScale(uint32_t minutes) {
  for (uint32_t s : kHorizScales)
    if (s >= minutes) return s;
  return kHorizScales.back();
}

uint32_t ZoomInScale(uint32_t hscale) {
  if (hscale == kHorizScales.front()) return hscale;
  // Starting at 1 keeps i - 1 valid; the first entry has already returned above.
  for (size_t i = 1; i < kHorizScales.size(); ++i)
    if (kHorizScales[i] == hscale) return kHorizScales[i - 1];
  return 10;
}

uint32_t ZoomOutScale(uint32_t hscale) {
  if (hscale == kHorizScales.back()) return hscale;
  for (size_t i = 1; i + 1 < kHorizScales.size(); ++i)
    if (kHorizScales[i] == hscale) return kHorizScales[i + 1];
  return 10;
}

DragZoomResult DragZoom(int32_t down_x, int32_t up_x, int32_t minor_width, uint32_t hscale, uint32_t hoffset) {
  // A release outside the control counts at its edge; products are formed in 64 bits so wide
  // windows at the largest scales cannot wrap.
  const uint64_t down = static_cast<uint64_t>(std::max(down_x, 0));
  const uint64_t up = static_cast<uint64_t>(std::max(up_x, 0));
  if (minor_width <= 0) return {hscale, hoffset, true};
  const uint64_t w = static_cast<uint64_t>(minor_width);
  const uint64_t d = down > up ? down - up : up - down;
  // With w 500, hscale 1000 and hoffset 200, dragging from 100 to 200 gives scale 200 at minute
  // 400.
  if (d > 4 && down < up) return {Saturate(d * hscale / w), Saturate(hscale * down / w + hoffset), false};
  if (d > 4) {
    const uint32_t new_hscale = Saturate(uint64_t{hscale} * w / d);
    // Places the old left-edge minute under the release point, stopping at minute 0 when there is
    // not enough room before it.
    const uint64_t back = uint64_t{new_hscale} * up / w;
    return {new_hscale, back > hoffset ? 0u : static_cast<uint32_t>(hoffset - back), false};
  }
  return {hscale, Saturate(hscale * down / w + hoffset), true};
}
