// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/vek_static.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "base/display_text.h"
#include "instrument/screen_items.h"
#include "ui/scheme_colours.h"

namespace {
// Holds the texts, colours and flags of a name and value pair and draws them into a rectangle of
// the window. The setters and Show only store; the window repaints when Redraw asks for it, and
// Paint then does the drawing. A request to erase waits in erase_pending until the next Paint,
// because the window's update call carries no such flag.
QColor Colour(TColor c) { return QColor(c.r, c.g, c.b); }

std::string ItemText(std::string_view text) {
  // The cut comes first, so a line end in the 20th place is still removed afterwards.
  text = text.substr(0, vekStatic::kTextMax);
  if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

int CopyOut(const std::string& text, char* buffer, int n) {
  if (!buffer || n <= 0) return 0;
  // One byte is kept for the terminator: n = 5 copies at most 4 bytes, and n = 1 yields an empty
  // string.
  const int length = std::min<int>(static_cast<int>(text.size()), std::min(21, n) - 1);
  std::memcpy(buffer, text.data(), static_cast<size_t>(length));
  buffer[length] = '\0';
  return length;
}
}  // namespace

void vekStatic::SetName(std::string_view text) { name = ItemText(text); }
void vekStatic::SetValue(std::string_view text) { value = ItemText(text); }
int vekStatic::GetName(char* buffer, int n) const { return CopyOut(name, buffer, n); }
int vekStatic::GetValue(char* buffer, int n) const { return CopyOut(value, buffer, n); }

void vekStatic::SetRect(int left, int top, int right, int bottom) {
  const int width = right == -1 ? rect.width() : right - left;
  const int height = bottom == -1 ? rect.height() : bottom - top;
  rect = QRect(left, top, width, height);
}

void vekStatic::Redraw(bool erase) {
  // Requests add up, so a later Redraw(false) does not cancel an erase that is still waiting.
  erase_pending = erase_pending || erase;
  if (window) window->update(rect);
}

void vekStatic::Show(const ScreenItem& item) {
  SetName(item.name);
  SetValue(item.value);
  value_colour = item.value_colour;
  hidden = item.hidden;
  has_name = item.has_name;
  has_value = item.has_value;
}

void vekStatic::Paint(QPainter& dc, bool erase, const QRect& r) {
  erase = erase || erase_pending;
  // Cleared before the hidden check, so a hidden item uses up the request as well.
  erase_pending = false;
  // The panel follows the palette; names and values keep their colours' meaning on it.
  const SchemeColours scheme = ColoursFor(QApplication::palette());
  const QColor background = scheme.panel;
  if (hidden) {
    if (erase) dc.fillRect(r, background);
    return;
  }
  dc.save();
  if (font) dc.setFont(*font);
  // Opaque text fills the background behind its characters, which lets a new text cover the old
  // one without an erase.
  dc.setBackgroundMode(Qt::OpaqueMode);
  dc.setBackground(background);
  if (erase) dc.fillRect(r, background);
  const QFontMetrics metrics = dc.fontMetrics();
  const QString shown_name = DisplayText(name);
  const QString shown_value = DisplayText(value);
  const int name_width = has_name ? metrics.horizontalAdvance(shown_name) : 0;
  if (has_name) {
    dc.setPen(scheme.OnPanel(name_colour));
    dc.drawText(QRect(r.left(), r.top(), name_width, r.height()), Qt::AlignLeft | Qt::AlignTop, shown_name);
  }
  if (has_value) {
    const int value_width = metrics.horizontalAdvance(shown_value);
    const int value_left = r.left() + r.width() - value_width;
    // Without a gap nothing is cleared, and the value, drawn last, covers the end of the name: in
    // a width of 100, a name of 70 and a value of 50 put value_left at 50.
    if (value_left > r.left() + name_width)
      dc.fillRect(QRect(r.left() + name_width, r.top(), value_left - (r.left() + name_width), r.height()), background);
    dc.setPen(scheme.OnPanel(value_colour));
    dc.drawText(QRect(value_left, r.top(), value_width, r.height()), Qt::AlignLeft | Qt::AlignTop, shown_value);
  }
  dc.restore();
}
