// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "instrument/record_set.h"
#include "instrument/screen_items.h"

class vekInst;

// The last extended record as the value items read it: a copy small enough to hand from the
// link's thread to the window.
struct ERecValues {
  bool valid = false;  // a record was parsed
  unsigned max_data = 0;
  std::array<char, kMaxDataColumns> types{};
  std::array<uint32_t, kMaxDataColumns> data{};
  std::string time, date;
};

// The last row of the extended-record store; not valid when it holds none.
ERecValues LastERecValues(const RecordSet& erec);

// Reads the instrument's current values into its extended-record store: "ER12" for instruments
// that report their layouts, else "Data" and then "Flags" (appended to the values). The reply
// goes to the main buffer, or to the second one with `use_second_buffer`; `values_reply` keeps
// it (28000 bytes at most). → 0; -1 when a command or the parse failed; 1 when `cancel` was set
// before the flags were read (nothing parsed). With `values`, a copy of the new record.
int UpdateValues(vekInst& inst, bool use_second_buffer, std::string& values_reply, const std::atomic<bool>& cancel,
                 ERecValues* values = nullptr);

// Shows the record's values in the items that name a field: the text by the field's type, bit
// field, translations or format, and the value colour from the alarm bits. → the items whose text
// or colour changed.
ItemChanges ParseBinERecResponse(const ERecValues& values, ScreenItems& items);
inline ItemChanges ParseBinERecResponse(const RecordSet& erec, ScreenItems& items) {
  return ParseBinERecResponse(LastERecValues(erec), items);
}

// The text one item shows for a record (as ParseBinERecResponse sets it), and its value colour
// (`current` when the item has no alarm).
std::string ItemValueText(const ScreenItem& item, const ERecValues& values);
TColor ItemAlarmColour(const ScreenItem& item, const ERecValues& values, TColor current);
