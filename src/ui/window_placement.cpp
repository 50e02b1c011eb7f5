// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_placement.h"

#include <algorithm>
#include <cmath>

namespace {
// Computes where windows go inside an area: one new window, a cascade or a grid of tiles. The
// functions only calculate and return rectangles; applying them is up to the caller. Sizes are
// first cut to the room there is and then raised to the minimum, so the minimum wins when the two
// conflict. Each result passes through KeepInside, except a new window whose wanted size already
// fits whole.
QSize Bounded(QSize wanted, QSize minimum, QSize room) {
  return {std::max(std::min(wanted.width(), room.width()), minimum.width()),
          std::max(std::min(wanted.height(), room.height()), minimum.height())};
}

bool TopLeftTaken(const std::vector<QRect>& taken, QPoint p) {
  return std::any_of(taken.begin(), taken.end(), [p](const QRect& r) { return r.topLeft() == p; });
}

// How many cascade steps fit before a window of `least` size would leave the area.
int Steps(const QRect& area, QSize least, int step) {
  if (step <= 0) return 1;
  // An area of 800 x 600 with a least size of 300 x 200 and a step of 30 gives 16 across and 13
  // down, hence 14 places.
  const int across = (area.width() - least.width()) / step;
  const int down = (area.height() - least.height()) / step;
  // The added one is the place at the corner itself. The result is at least 1 even when the least
  // size exceeds the area, which CascadeRects needs for its remainder.
  return std::max(1, std::min(across, down) + 1);
}
}  // namespace

QRect KeepInside(const QRect& area, QRect r, QSize minimum) {
  r.setSize(Bounded(r.size(), minimum, area.size()));
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  // Left and top are corrected last, so a window whose minimum is larger than the area keeps its
  // top left corner visible and sticks out to the right or below.
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  return r;
}

QRect PlaceNewWindow(const QRect& area, const std::vector<QRect>& taken, const WindowWish& window, int step) {
  const int steps = Steps(area, window.minimum, step);
  for (int k = 0; k < steps; k++) {
    const QPoint at = area.topLeft() + QPoint(k * step, k * step);
    // Only an identical top left corner counts as taken; overlapping another window is fine.
    if (TopLeftTaken(taken, at)) continue;
    const QRect whole(at, window.wanted);
    if (area.contains(whole)) return whole;
  }
  // Too big for any free step: shrunk at the first free one.
  for (int k = 0; k < steps; k++) {
    const QPoint at = area.topLeft() + QPoint(k * step, k * step);
    if (TopLeftTaken(taken, at)) continue;
    // The right and bottom of a QRect belong to it, hence the + 1: from 30 to a right edge of 799
    // there are 770 pixels.
    const QSize room(area.right() - at.x() + 1, area.bottom() - at.y() + 1);
    return KeepInside(area, QRect(at, Bounded(window.wanted, window.minimum, room)), window.minimum);
  }
  // With all steps taken, the corner is used a second time.
  return KeepInside(area, QRect(area.topLeft(), window.wanted), window.minimum);
}

std::vector<QRect> CascadeRects(const QRect& area, const std::vector<WindowWish>& windows, int step) {
  QSize least(0, 0);
  for (const WindowWish& w : windows) least = least.expandedTo(w.minimum);
  const int steps = Steps(area, least, step);
  std::vector<QRect> out;
  for (size_t i = 0; i < windows.size(); i++) {
    // After the last step the cascade starts again at the corner: with 14 steps, the window at
    // index 14 goes where index 0 is.
    const int k = static_cast<int>(i) % steps;
    const QPoint at = area.topLeft() + QPoint(k * step, k * step);
    const QSize room(area.right() - at.x() + 1, area.bottom() - at.y() + 1);
    out.push_back(KeepInside(area, QRect(at, Bounded(windows[i].wanted, windows[i].minimum, room)), windows[i].minimum));
  }
  return out;
}

std::vector<QRect> TileRects(const QRect& area, const std::vector<WindowWish>& windows) {
  const int n = static_cast<int>(windows.size());
  if (n == 0) return {};
  QSize least(0, 0);
  for (const WindowWish& w : windows) least = least.expandedTo(w.minimum);
  // The squarest grid whose cells hold every minimum; failing that, the squarest grid.
  int best_columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))));
  // Lies below any real score, so the first grid that fits is accepted.
  double best_score = -1;
  for (int columns = 1; columns <= n; columns++) {
    // Rounded up so that no window is left out: 7 windows in 3 columns need 3 rows.
    const int rows = (n + columns - 1) / columns;
    const QSize cell(area.width() / columns, area.height() / rows);
    if (cell.width() < least.width() || cell.height() < least.height()) continue;
    const double score = std::min(cell.width(), cell.height()) / static_cast<double>(std::max(cell.width(), cell.height()));
    // On equal scores the grid with fewer columns stays.
    if (score > best_score) {
      best_score = score;
      best_columns = columns;
    }
  }
  const int columns = best_columns, rows = (n + columns - 1) / columns;
  std::vector<QRect> out;
  for (int i = 0; i < n; i++) {
    const int row = i / columns, column = i % columns;
    // The last row shares its width among the windows it holds.
    const int in_row = row == rows - 1 ? n - row * columns : columns;
    // Both edges are computed from the full width, so neighbours meet without gaps and the
    // remainder is spread: 1000 shared by 3 gives edges at 0, 333, 666 and 1000.
    const int x0 = area.left() + area.width() * column / in_row, x1 = area.left() + area.width() * (column + 1) / in_row;
    const int y0 = area.top() + area.height() * row / rows, y1 = area.top() + area.height() * (row + 1) / rows;
    // The corners of a QRect are inclusive, hence the - 1. When no grid holds the minimum,
    // KeepInside enlarges the tiles and they may overlap.
    out.push_back(KeepInside(area, QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)), windows[static_cast<size_t>(i)].minimum));
  }
  return out;
}
