// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QRect>
#include <string>
#include <string_view>

#include "base/colours.h"

class QFont;
class QPainter;
class QWidget;
struct ScreenItem;

// A value item of the instrument window: its name drawn at the left, its value at the right. It
// is not a widget; the window owns it and paints it in its own paint handler. The configuration
// behind what it shows (field, format, translations, alarm) lives in the window's ScreenItems.
class vekStatic {
 public:
  static constexpr size_t kTextMax = 20;

  vekStatic(int id, QWidget* window) : id(id), window(window) {}
  virtual ~vekStatic() = default;

  // Up to 20 characters; a final line feed or carriage return is removed.
  void SetName(std::string_view text);
  void SetValue(std::string_view text);
  // Up to min(21, n) bytes with the terminator → the length copied.
  int GetName(char* buffer, int n) const;
  int GetValue(char* buffer, int n) const;
  void SetFont(const QFont* f) { font = f; }
  void SetVisible(bool visible) { hidden = !visible; }
  // right -1 keeps the width, bottom -1 the height.
  void SetRect(int left, int top, int right, int bottom);
  // Asks the window to paint the item's rectangle again (`erase`: with its background).
  void Redraw(bool erase);
  // The texts, colour and flags of the item model.
  void Show(const ScreenItem& item);

  // Draws the item into `rect` (its own rectangle when the window paints it). With `erase` the
  // background is filled first; without, the value is drawn right-aligned over a cleared gap, so
  // a shorter new value leaves nothing of the old one behind.
  virtual void Paint(QPainter& dc, bool erase, const QRect& rect);

  int id;
  QWidget* window;
  const QFont* font = nullptr;  // not owned
  std::string name;
  std::string value;
  TColor name_colour = Black;
  TColor value_colour = Black;
  bool hidden = true;
  bool has_name = false;
  bool has_value = false;
  QRect rect;
  bool erase_pending = false;  // Redraw asked for the background
};
