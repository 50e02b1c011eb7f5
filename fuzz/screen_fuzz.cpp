// SPDX-License-Identifier: GPL-3.0-or-later
// ERec layout replies from the input: the format lines and the screen description parsed into the
// 44 items, then values of every type shown in them, the data-service texts and every item's
// command filled. The items never hold more than their limits and name no field past the record.
#include "instrument/erec_layout.h"
#include "instrument/erec_values.h"
#include "instrument/item_edit.h"
#include "rec_fuzz_support.h"

#include <algorithm>

namespace {
void CheckItems(const ScreenItems& items, unsigned max_data) {
  for (int i = 0; i < kItemSlots; i++) {
    const ScreenItem& item = items.items[i];
    if (item.name.size() > kItemTextMax || item.value.size() > kItemTextMax) std::abort();
    if (item.field > max_data + 2) std::abort();
    // A record without data fields still names field 3, which reads as 0.
    if (item.has_alarm && (item.alarm_source < 3 || item.alarm_source > std::max(max_data + 2, 3u))) std::abort();
    if (item.choices.size() != item.selections.size()) std::abort();
    if (item.n_translations() > kMaxTranslations || item.n_selections() > kMaxSelections) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint8_t mode = in.Byte();
  uint32_t seed = in.Byte() | in.Byte() << 8 | 0x10000u;
  RecordSet erec("ERec", 1);
  ScreenItems items;
  ParseERecLayoutResponse(erec, in.Rest(), mode & 1 ? '\r' : '\n', items);
  if (erec.max_data > kMaxDataColumns) std::abort();
  CheckItems(items, erec.max_data);

  ERecValues values;
  values.valid = true;
  values.max_data = erec.max_data;
  values.types = erec.types;
  values.time = "12:30";
  values.date = "01-02-03";
  static const char kLetters[] = "ACLMNclmnEeftDz";
  for (unsigned c = 0; c < kMaxDataColumns; c++) {
    seed = seed * 1103515245u + 12345u;
    values.data[c] = seed;
    if (mode & 2) values.types[c] = kLetters[(seed >> 24) % (sizeof kLetters - 1)];
  }
  ParseBinERecResponse(values, items);
  CheckItems(items, erec.max_data);
  ItemValuesText(items);
  ItemNamesText(items);
  for (const ItemButton& b : items.buttons) {
    std::string out;
    if (FillItemCommand(b.command, "value", out) == 0 && out.size() > 127) std::abort();
  }
  return 0;
}
