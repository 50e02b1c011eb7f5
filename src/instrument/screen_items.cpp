// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/screen_items.h"

#include <algorithm>

namespace {
std::string ItemText(std::string_view text) {
  text = text.substr(0, kItemTextMax);
  if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

// The items the data service sees: the first n_items (at most 49) with a name or a value.
template <typename Take>
std::string JoinItems(const ScreenItems& items, Take take) {
  std::string out;
  bool first = true;
  const int n = std::min(items.n_items, kItemSlots - 1);
  for (int i = 0; i < n; i++) {
    const ScreenItem& item = items.items[i];
    if (!item.has_name && !item.has_value) continue;
    if (!first) out += '\t';
    first = false;
    out += take(item);
  }
  return PlainSubscripts(std::move(out));
}
}  // namespace

void ScreenItem::SetName(std::string_view text) { name = ItemText(text); }
void ScreenItem::SetValue(std::string_view text) { value = ItemText(text); }

int ScreenItems::ItemOfButton(int control) const {
  const int index = control - kFirstItemButton;
  return index >= 0 && index < n_items && index < kItemSlots ? index : -1;
}

std::string PlainSubscripts(std::string text) {
  for (char& c : text) {
    switch (c) {
      case 2: c = '2'; break;
      case 3: c = '3'; break;
      case 4: c = 'x'; break;
      case 5: c = 't'; break;
      default: break;
    }
  }
  return text;
}

std::string ItemValuesText(const ScreenItems& items) {
  return JoinItems(items, [](const ScreenItem& item) {
    if (!item.has_value) return std::string(" ");
    const std::string& v = item.value;
    // Texts a spreadsheet would read as a date or a time keep their text form.
    const bool looks_like_date = !v.empty() && (v.find('-', 1) != std::string::npos || v.find(':') != std::string::npos);
    return looks_like_date ? " " + v : v;
  });
}

std::string ItemNamesText(const ScreenItems& items) {
  return JoinItems(items, [](const ScreenItem& item) { return item.name; });
}

std::string ItemKindsText(const ScreenItems& items) {
  std::string kinds;
  const int n = std::min(items.n_items, kItemSlots - 1);
  for (int i = 0; i < n; i++) {
    const ScreenItem& item = items.items[i];
    if (!item.has_name && !item.has_value) continue;
    // Labels (field 0), translated states, texts, times and hexadecimal or bit patterns are
    // texts even when they look like numbers: "30112" as a version is no quantity.
    const bool number = item.field != 0 && !item.has_translations && (item.format == 'd' || item.format == 'f');
    kinds += !item.has_value ? 'h' : number ? 'n' : 't';
  }
  return kinds;
}

ItemRect ItemLayout(int index, int n_items, const ItemRect& left_column, const ItemRect& right_column) {
  const int per_column = std::max(n_items / 2, 1);
  const ItemRect& column = index < per_column ? left_column : right_column;
  const int h = left_column.bottom - left_column.top;
  const int top = left_column.top + (index % per_column) * h;
  return ItemRect{column.left, top, column.right, top + h};
}

ChoicePlace ChoicePlaceAt(const ItemRect& item_on_screen, int window_bottom) {
  return ChoicePlace{item_on_screen.left, item_on_screen.bottom, item_on_screen.top, window_bottom, {}};
}
