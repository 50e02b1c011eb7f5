// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>

// The graph's scales: full-height values for the vertical axis, the 1-2-5 sequence of minutes
// per panel width for the horizontal one, and the zoom arithmetic. Free of painting.

inline constexpr unsigned kScaleEntries = 108;

// 1, 2 … 9 times each power of ten from 10^-4 to 10^7, ascending.
const std::array<float, kScaleEntries>& ScaleTable();

// The first table entry not smaller than m (the last one beyond the table) and its index.
float ScaleFor(float m, int* index = nullptr);

// The first of 5, 10, 20, 50 … 500000 not smaller than minutes; 1000000 above that.
uint32_t RoundHorizScale(uint32_t minutes);

// One step down or up the sequence; values off the sequence go to 10, the ends stay.
uint32_t ZoomInScale(uint32_t hscale);
uint32_t ZoomOutScale(uint32_t hscale);

// What a drag with the left button from down_x to up_x (coordinates of the control) asks
// for: a drag right zooms in on the dragged stretch, a drag left zooms out by the inverse
// ratio, a click (4 pixels or less) moves the clicked minute to the left edge. The results
// still go through SetHorizScale and SetHorizPos.
struct DragZoomResult {
  uint32_t hscale;
  uint32_t hoffset;
  bool click;
};
DragZoomResult DragZoom(int32_t down_x, int32_t up_x, int32_t minor_width, uint32_t hscale, uint32_t hoffset);
