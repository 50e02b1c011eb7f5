// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/screen_items.h"

// The screen description language: one item line per slot, after the two format lines of an
// ERec layout. An item line is
//   name [ ":" ( '"' label '"' | field [ "." start [ "-" end ] ] [ format [ precision | "*" field ] ]
//          [ "@" source [ "." bit ] ] [ "{" translations "}" ] [ "(" selections ")" ]
//          [ kind [ picture ";" ] command [ "|" extra ] ] ) ]
// with format one of s x d f b and kind one of B I L N T (picture after B only).

// One item line as written, after the checks against the record's field count.
struct ItemLine {
  std::string name;
  bool has_label = false;
  std::string label;
  bool has_field = false;  // field digits are present
  uint32_t field = 0;
  bool has_bitfield = false;
  int32_t bit_start = 0, bit_end = 0;
  char format = 0;
  int32_t precision = -1;
  bool indirect = false;
  bool has_alarm = false;
  uint32_t alarm_source = 0;
  int32_t alarm_bit = 0;
  bool has_translations = false;
  std::vector<std::string> translations;
  bool has_selections = false;
  std::vector<int32_t> selections;
  char kind = 0;
  std::string picture, command, extra;
};

// Parses the item line that starts at `at` and moves `at` past it and past one separator that
// follows. A character that fits no part ends the item there. Values out of range are reported
// (ErrorMsg) and corrected; `max_data` is the extended record's number of data fields.
ItemLine ParseItemLine(std::string_view text, size_t& at, char separator, unsigned max_data);

// Gives item `index` and its button the configuration of a slot; no line: an empty slot.
void ApplyItemLine(const ItemLine* line, int index, ScreenItems& items);

// Fills slots 0 .. n_items - 1 from a description. At the start of a slot a carriage return
// (the reply's end) gives an empty slot and stays, so every later slot is empty too; a form feed
// pads the left column (slots below n_items / 2) with empty slots and is consumed at the first
// slot of the right column, where a carriage return right after it ends the parse and leaves the
// remaining slots as they were. → 0.
int ParseScreenDescription(std::string_view text, char separator, unsigned max_data, ScreenItems& items);
