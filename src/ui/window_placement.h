// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QRect>
#include <QSize>
#include <vector>

// Where windows go inside a work area, so that every window stays whole and usable. Pure
// geometry: the callers bring the sizes and apply the rectangles.

// One window to be placed: the size it would like and the least it stays usable at.
struct WindowWish {
  QSize wanted;
  QSize minimum;
};

// A new window: the first cascade position (steps of `step` from the area's corner) whose
// top-left no other window in `taken` has and where the window is whole; when none holds it
// whole, it is shrunk to the area (never below its minimum) at the first free position.
QRect PlaceNewWindow(const QRect& area, const std::vector<QRect>& taken, const WindowWish& window, int step);

// Cascade: each window at its own step, at its wanted size shrunk to what is left of the area;
// the steps start again at the corner when the next one would leave less than a minimum.
std::vector<QRect> CascadeRects(const QRect& area, const std::vector<WindowWish>& windows, int step);

// Tile: a grid over the area, as square as the minimums allow; where even one column or row
// is too small, the cells grow to the minimum and overlap, still inside the area.
std::vector<QRect> TileRects(const QRect& area, const std::vector<WindowWish>& windows);

// A rectangle moved (and if it must, shrunk to no less than `minimum`) to lie inside `area`.
QRect KeepInside(const QRect& area, QRect r, QSize minimum);
