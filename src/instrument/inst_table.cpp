// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/inst_table.h"

#include "instrument/inst_table_texts.h"

namespace {
using T = InstType;
using V = InstVariant;

// Answers layout questions from one flat array of text pointers, laid out as six consecutive
// groups. The array is filled the first time it is asked for and only read afterwards, so callers
// get plain pointers to constant texts, with nothing to free. A group, type and variant become an
// index through GroupStart and the two per-type arrays, and filling and lookup both rely on that
// arithmetic, so starts, sizes and counts must change together. The row functions fall back to the
// CO type for an unknown type, while ERecDescription reports it and returns null.
constexpr int kERecGroupSize = 21;

// Start of each group in the table.
constexpr int GroupStart(TableGroup g) {
  // Each group starts where the one before it ends: 8 slots for a by-type group, 21 for an
  // extended-record group, so 16 + 21 = 37 and 45 + 8 = 53. A change of one size moves every later
  // start.
  switch (g) {
    case TableGroup::kSRecAscii: return 0;
    case TableGroup::kLRecAscii: return 8;
    case TableGroup::kERecOlder: return 16;
    case TableGroup::kSRecBinary: return 37;
    case TableGroup::kLRecBinary: return 45;
    case TableGroup::kERecNewer: return 53;
  }
  return 0;
}
// 53 + 21 = 74. This ties only the end of the last group to the array size; a wrong start in the
// middle would still compile.
static_assert(GroupStart(TableGroup::kERecNewer) + kERecGroupSize == kInstTableSlots);

// Within an extended-record group: one slot each for HCl and NH3, three (standard, high level,
// trace level) for CO2, NOx, SO2, N2O and CO, four (and primary standard) for O3.
constexpr int kERecTypeStart[kInstTypeCount] = {0, 1, 2, 5, 8, 11, 14, 17};
// The counts add up to kERecGroupSize (1 + 1 + 5 * 3 + 4 = 21), and each start above is the
// previous start plus the previous count.
constexpr int kERecTypeVariants[kInstTypeCount] = {1, 1, 3, 3, 3, 3, 3, 4};

bool IsERecGroup(TableGroup g) { return g == TableGroup::kERecOlder || g == TableGroup::kERecNewer; }

// The slots, filled once: texts of their own first, then every other slot from a slot of its
// group.
struct Table {
  // Starts as all null pointers; ShareCO and the constructor's last loop recognise a slot still to
  // be filled by that null.
  std::array<const char*, kInstTableSlots> slots{};

  // The type and variant must name a slot the group has, since InstTableSlot's -1 is not checked
  // before indexing.
  void Set(TableGroup g, T type, V v, const char* text) { slots[InstTableSlot(g, type, v)] = text; }
  void Set(TableGroup g, T type, const char* text) { Set(g, type, V::kStandard, text); }
  // Copies the pointer the source slot holds at this moment, so the source must be set first;
  // otherwise null is copied.
  void Share(TableGroup g, T type, V v, T from, V from_v = V::kStandard) {
    slots[InstTableSlot(g, type, v)] = slots[InstTableSlot(g, from, from_v)];
  }
  // Every empty slot of a by-type group takes the CO type's text.
  void ShareCO(TableGroup g) {
    // Needs the CO slot set beforehand. In the long ASCII group HCl, CO2 and N2O take CO's text,
    // while NH3 keeps its own.
    for (int t = 0; t < kInstTypeCount; t++)
      if (!slots[GroupStart(g) + t]) slots[GroupStart(g) + t] = slots[GroupStart(g) + static_cast<int>(T::kCO)];
  }

  // Goes through InstTableSlot and not InstTable, which would re-enter TheTable while its static
  // object is still being constructed.
  Table() {
    using namespace inst_text;
    Set(TableGroup::kSRecAscii, T::kNOx, kSRecNOx);
    Set(TableGroup::kSRecAscii, T::kSO2, kSRecSO2);
    Set(TableGroup::kSRecAscii, T::kO3, kSRecO3);
    Set(TableGroup::kSRecAscii, T::kCO, kSRecCO);
    ShareCO(TableGroup::kSRecAscii);

    Set(TableGroup::kLRecAscii, T::kNH3, kLRecNH3);
    Set(TableGroup::kLRecAscii, T::kNOx, kLRecNOx);
    Set(TableGroup::kLRecAscii, T::kSO2, kLRecSO2);
    Set(TableGroup::kLRecAscii, T::kO3, kLRecO3);
    Set(TableGroup::kLRecAscii, T::kCO, kLRecCO);
    ShareCO(TableGroup::kLRecAscii);

    Set(TableGroup::kSRecBinary, T::kNOx, kSRecBinNOx);
    Set(TableGroup::kSRecBinary, T::kSO2, kSRecBinSO2);
    Set(TableGroup::kSRecBinary, T::kO3, kSRecBinO3);
    Set(TableGroup::kSRecBinary, T::kCO, kSRecBinCO);
    ShareCO(TableGroup::kSRecBinary);

    Set(TableGroup::kLRecBinary, T::kNOx, kLRecBinNOx);
    Set(TableGroup::kLRecBinary, T::kSO2, kLRecBinSO2);
    Set(TableGroup::kLRecBinary, T::kO3, kLRecBinO3);
    Set(TableGroup::kLRecBinary, T::kCO, kLRecBinCO);
    ShareCO(TableGroup::kLRecBinary);

    const TableGroup older = TableGroup::kERecOlder;
    Set(older, T::kHCl, kERecHCl);
    Set(older, T::kNH3, kERecNH3);
    Set(older, T::kCO2, kERecCO2);
    Share(older, T::kCO2, V::kHighLevel, T::kCO2);
    Share(older, T::kCO2, V::kTraceLevel, T::kCO2);
    Set(older, T::kNOx, kERecNOx);
    // NOx is the only older type whose variants have separate texts: their formats differ in field
    // types and, for trace level, in the number of fields.
    Set(older, T::kNOx, V::kHighLevel, kERecNOxHighLevel);
    Set(older, T::kNOx, V::kTraceLevel, kERecNOxTraceLevel);
    Set(older, T::kSO2, kERecSO2);
    Share(older, T::kSO2, V::kHighLevel, T::kSO2);
    Share(older, T::kSO2, V::kTraceLevel, T::kSO2);
    Set(older, T::kN2O, kERecN2O);
    Share(older, T::kN2O, V::kHighLevel, T::kN2O);
    Share(older, T::kN2O, V::kTraceLevel, T::kN2O);
    Set(older, T::kCO, kERecCO);
    Share(older, T::kCO, V::kHighLevel, T::kCO);
    Share(older, T::kCO, V::kTraceLevel, T::kCO);
    Set(older, T::kO3, kERecO3);
    Share(older, T::kO3, V::kHighLevel, T::kO3);
    Share(older, T::kO3, V::kTraceLevel, T::kO3);
    Share(older, T::kO3, V::kPrimaryStandard, T::kO3);

    // Newer descriptions exist for the standard NOx, SO2, CO and O3 instruments; the other slots
    // of the group hold the standard text of their type, or the CO type's.
    const TableGroup newer = TableGroup::kERecNewer;
    Set(newer, T::kNOx, kERecNOxNewer);
    Set(newer, T::kSO2, kERecSO2Newer);
    Set(newer, T::kCO, kERecCONewer);
    Set(newer, T::kO3, kERecO3Newer);
    // Runs after the four Set calls because it copies from the standard slots. NOx has slot 53 + 5
    // = 58 set, so 59 and 60 take the same text; HCl's slot 53 takes the CO one.
    for (int t = 0; t < kInstTypeCount; t++) {
      const T type = static_cast<T>(t);
      const bool own = type == T::kNOx || type == T::kSO2 || type == T::kCO || type == T::kO3;
      for (int v = 0; v < kERecTypeVariants[t]; v++)
        if (!slots[GroupStart(newer) + kERecTypeStart[t] + v]) Share(newer, type, static_cast<V>(v), own ? type : T::kCO);
    }
  }
};

const Table& TheTable() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const Table table;
  return table;
}

const char* TypeRow(TableGroup g, InstType type) {
  // kNone is replaced before the lookup, so the index comes from a real type, and a by-type group
  // has a slot for each of those.
  const int slot = InstTableSlot(g, type == T::kNone ? T::kCO : type);
  return InstTable()[slot];
}

struct Mnemonic {
  const char* word;
  const char* title;
};
// Some words share a title (chmbt and rctt, ozfl and o3fl), so a title cannot be mapped back to
// its word.
const Mnemonic kMnemonics[] = {
    {"agci", "AGC Inten"},   {"bncht", "Bench Temp"},  {"byfl", "Bypass Flow"},   {"cellai", "Inten A"},
    {"cellbi", "Inten B"},   {"chmbt", "Chamb Temp"},  {"cnvt", "Conv Temp"},     {"co", "CO"},
    {"co2", "CO2"},          {"flags", "Flags"},       {"flow", "Flow"},          {"flowa", "Flow A"},
    {"flowb", "Flow B"},     {"intt", "Int Temp"},     {"lmpi", "Lamp Inten"},    {"lmpt", "Lamp Temp"},
    {"lmpv", "Flash Volt"},  {"n2o", "N2O"},           {"nh3", "NH3"},            {"no", "NO"},
    {"nox", "NOx"},          {"no2", "NO2"},           {"oz", "O3"},              {"ozfl", "O3 Flow"},
    {"hcl", "HCl"},          {"ozlt", "O3 Lamp Temp"}, {"o3", "O3"},              {"o3fl", "O3 Flow"},
    {"o3lt", "O3 Lamp Temp"}, {"pgst", "Perm Gas Temp"}, {"pmtt", "PMT Temp"},    {"pmtv", "PMT Volt"},
    {"pres", "Pres"},        {"ratio", "S/R Ratio"},   {"rctt", "Chamb Temp"},    {"safl", "Samp Flow"},
    {"so2", "SO2"},
};
}  // namespace

const std::array<const char*, kInstTableSlots>& InstTable() { return TheTable().slots; }

// By-type groups ignore the variant. In the older extended group the third SO2 variant is 16 + 8 +
// 2 = slot 26.
int InstTableSlot(TableGroup group, InstType type, InstVariant variant) {
  const int t = static_cast<int>(type);
  if (t < 0 || t >= kInstTypeCount) return -1;
  if (!IsERecGroup(group)) return GroupStart(group) + t;
  const int v = static_cast<int>(variant);
  if (v < 0 || v >= kERecTypeVariants[t]) {
    // One slot serves every variant of the types built in one only.
    if (kERecTypeVariants[t] != 1) return -1;
    return GroupStart(group) + kERecTypeStart[t];
  }
  return GroupStart(group) + kERecTypeStart[t] + v;
}

// The choice pointer must not be null, as every path writes through it. The result is null exactly
// when the choice is not kFound.
const char* ERecDescription(int model, int variant_code, bool has_layouts, ERecChoice* choice) {
  const InstType type = InstTypeOf(model);
  if (type == T::kNone) {
    *choice = ERecChoice::kUnknownModel;
    return nullptr;
  }
  InstVariant v = V::kStandard;
  const bool known = VariantFromCode(variant_code, &v);
  const int t = static_cast<int>(type);
  // Types built in one variant accept any variant code, even an unknown one, so this test has to
  // come before the check of the code.
  if (kERecTypeVariants[t] == 1) {
    *choice = ERecChoice::kFound;
    return InstTable()[InstTableSlot(TableGroup::kERecOlder, type)];
  }
  // A known variant may still be one this type lacks, such as primary standard for anything but
  // O3; InstTableSlot would answer -1 for it.
  if (!known || static_cast<int>(v) >= kERecTypeVariants[t]) {
    *choice = ERecChoice::kUnknownVariant;
    return nullptr;
  }
  *choice = ERecChoice::kFound;
  // High-level NOx or any CO2 instrument gets the older text even when it has layouts, although
  // the newer group's slots are filled for them too.
  const bool newer = has_layouts && v == V::kStandard &&
                     (type == T::kNOx || type == T::kSO2 || type == T::kCO || type == T::kO3);
  return InstTable()[InstTableSlot(newer ? TableGroup::kERecNewer : TableGroup::kERecOlder, type, v)];
}

const char* LRecAsciiRow(InstType type) { return TypeRow(TableGroup::kLRecAscii, type); }
const char* SRecAsciiRow(InstType type) { return TypeRow(TableGroup::kSRecAscii, type); }
const char* LRecBinaryRow(InstType type) { return TypeRow(TableGroup::kLRecBinary, type); }

// An unknown word comes back as a view of the caller's own characters, so it is valid only as long
// as they are; a title found in the table is a literal and lives for the whole program.
std::string_view MnemonicTitle(std::string_view word) {
  for (const Mnemonic& m : kMnemonics)
    if (word == m.word) return m.title;
  return word;
}

// The match is exact: "PPB" or an empty word is not a unit.
bool IsUnitWord(std::string_view word) {
  return word == "ppb" || word == "ppm" || word == "ug/m3" || word == "mg/m3";
}
