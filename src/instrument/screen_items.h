// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/colours.h"
#include "base/user_questions.h"

// The value items of a full-size instrument window and their edit buttons, as data: what each
// item shows, where its value comes from in the extended record, how the value is formatted and
// coloured, and which command its button sends. The screen description of the instrument's
// ERec layout fills them; the window draws them and keeps its own copy.

inline constexpr int kItemSlots = 50;      // items and buttons a window can hold
inline constexpr int kFullItems = 44;      // items in use in a full-size window
inline constexpr size_t kItemTextMax = 20;  // name and value texts
inline constexpr int kFirstItemButton = 2001;  // control number of the first item button
inline constexpr int kMaxTranslations = 1023;
inline constexpr int kMaxSelections = 1023;

struct ScreenItem {
  std::string name;   // at most 20 characters
  std::string value;  // at most 20 characters
  TColor value_colour = Black;
  bool hidden = true;
  bool has_name = false;
  bool has_value = false;  // a field number or a label
  uint32_t field = 0;      // 0: none
  char format = 0;         // 's', 'x', 'd', 'f', 'b' or 0
  int32_t precision = -1;  // -1: none
  bool indirect = false;   // precision is the number of the field that holds it
  bool has_bitfield = false;
  int32_t bit_start = 0, bit_end = 0;
  std::vector<std::string> translations;  // texts for the values 0, 1, 2 ...
  std::vector<int32_t> selections;        // values offered for choosing
  std::vector<std::string> choices;       // the texts offered, one per selection
  bool has_translations = false;
  bool text_selection = false;  // the command gets the chosen text, else the chosen value
  bool has_alarm = false;
  uint32_t alarm_low = 0, alarm_high = 0;  // masks of the alarm bit pair
  uint32_t alarm_source = 0;               // field whose bits colour the value

  int n_translations() const { return static_cast<int>(translations.size()); }
  int n_selections() const { return static_cast<int>(selections.size()); }
  // Up to 20 characters; a final line feed or carriage return is dropped.
  void SetName(std::string_view text);
  void SetValue(std::string_view text);
};

struct ItemButton {
  bool visible = false;
  char kind = 'B';      // 'B', 'I', 'L', 'N' or 'T'
  std::string picture;  // input picture shown to the user (kind B)
  std::string command;  // the command, with at most one conversion (%s or %d)
  std::string extra;    // the text after '|', kept with the button
  int item = -1;        // index of the item it edits
};

// Items whose text or colour changed: the window repaints only these.
using ItemChanges = std::bitset<kItemSlots>;

struct ScreenItems {
  int n_items = kFullItems;
  std::array<ScreenItem, kItemSlots> items;
  std::array<ItemButton, kItemSlots> buttons;

  // The item an item button's control number (2001 ...) belongs to, or -1.
  int ItemOfButton(int control) const;
};

// A rectangle in window or screen pixels, right and bottom exclusive.
struct ItemRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ItemRect&) const = default;
};

// Where item `index` is drawn: the first n_items / 2 items one under another in the left column,
// the others in the right one, from the top of the left column's heading and each as high as it.
// The columns are the window's hidden headings (controls 1800 and 1899).
ItemRect ItemLayout(int index, int n_items, const ItemRect& left_column, const ItemRect& right_column);

// Where the choice among an item's values opens: just below the item, or, when that would reach
// below the window's bottom, with its bottom at the item's top. All in screen pixels.
ChoicePlace ChoicePlaceAt(const ItemRect& item_on_screen, int window_bottom);

// Texts for the data-service clients: the values (or names) of the items that have a name or a
// value, joined with tabs, the subscript bytes 2, 3, 4, 5 written as "2", "3", "x", "t".
std::string ItemValuesText(const ScreenItems& items);
std::string ItemNamesText(const ScreenItems& items);
// The kind of each of those items, one letter each: 'h' heading, 'n' number, 't' text.
std::string ItemKindsText(const ScreenItems& items);

// Bytes 2, 3, 4, 5 (the fonts' subscripts) as the plain characters "2", "3", "x", "t".
std::string PlainSubscripts(std::string text);
