// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <string_view>

#include "instrument/models.h"

// The built-in instrument-type table: for instruments that cannot describe their record layouts,
// the layout replies they would give. 74 text slots in six groups; a type or variant without a
// text of its own shares the text of another slot of its group. Every text is a layout reply as
// an instrument sends it, lines ending with a line feed: ASCII format, binary format, then the
// titles (record layouts) or the screen description (extended records).

enum class TableGroup : int {
  kSRecAscii = 0,  // 8, by type: FeignSRecLayoutResponse's fallback
  kLRecAscii,      // 8, by type: FeignLRecLayoutResponse's fallback
  kERecOlder,      // 21, by type and variant: FeignERecLayoutResponse
  kSRecBinary,     // 8, by type: short records of instruments with layouts (kept for completeness)
  kLRecBinary,     // 8, by type: FeignLRecLayoutResponse for instruments with layouts
  kERecNewer,      // 21, by type and variant: standard instruments with layouts
};

inline constexpr int kInstTableSlots = 74;

// The 74 slots, each pointing to a text.
const std::array<const char*, kInstTableSlots>& InstTable();

// The slot of a group for a type (and, in the extended-record groups, a variant the type is
// built in); -1 when the group has no such slot.
int InstTableSlot(TableGroup group, InstType type, InstVariant variant = InstVariant::kStandard);

// The extended-record description for an instrument: by its model, its variant code as
// `inst_variant` holds it, and whether it reports its own layouts.
enum class ERecChoice { kFound, kUnknownModel, kUnknownVariant };
const char* ERecDescription(int model, int variant_code, bool has_layouts, ERecChoice* choice);

// The record-layout rows of a type: the fallback rows of instruments without layouts, and the
// binary rows of those with layouts. Models outside the table take the CO type's rows.
const char* LRecAsciiRow(InstType type);
const char* SRecAsciiRow(InstType type);
const char* LRecBinaryRow(InstType type);

// Display title of a verbose record's mnemonic (exact, case-sensitive); a word not in the table
// is its own title.
std::string_view MnemonicTitle(std::string_view word);
// "ppb", "ppm", "ug/m3" and "mg/m3": units in a verbose record, not titles.
bool IsUnitWord(std::string_view word);
