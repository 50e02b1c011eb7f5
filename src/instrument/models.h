// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string_view>

// The instrument models this program knows: one place for the model numbers, the eight
// instrument types, their variants and names, shared by the built-in instrument table and the
// simulator. Model numbers are two digits, as the older "Program No" reply carries them.

// Index into the instrument-type table; filter samplers are models of their own outside it.
enum class InstType : int { kHCl = 0, kNH3, kCO2, kNOx, kSO2, kN2O, kCO, kO3, kNone = -1 };
inline constexpr int kInstTypeCount = 8;

enum class InstVariant : int { kStandard = 0, kHighLevel, kTraceLevel, kPrimaryStandard };

struct InstModel {
  int model;              // the number the instrument reports
  InstType type;          // kNone for the filter samplers
  const char* key;        // short name for command lines and files: "nox"
  const char* gas;        // display text; bytes 2..5 are the fonts' subscripts: "NO\x04"
  const char* plain;      // the same without subscript bytes: "NOx"
  unsigned variants;      // bit (1 << InstVariant) for each variant the model is built in
  bool filter_records;    // one of the two filter-sampler types that keep filter records
};

// Every known model, in type order, the filter samplers last.
const InstModel* InstModelsBegin();
const InstModel* InstModelsEnd();
const InstModel* FindInstModel(int model);                  // nullptr when unknown
const InstModel* FindInstModelByKey(std::string_view key);  // case-insensitive; nullptr when unknown
const InstModel* FindInstModelByType(InstType type);
inline InstType InstTypeOf(int model) {
  const InstModel* m = FindInstModel(model);
  return m ? m->type : InstType::kNone;
}
inline bool HasFilterRecords(int model) {
  const InstModel* m = FindInstModel(model);
  return m && m->filter_records;
}
inline bool HasVariant(const InstModel& m, InstVariant v) { return m.variants & (1u << static_cast<int>(v)); }

// Variants as `inst_variant` packs them: two letters, the first in the low byte. "C " is none.
int VariantCode(InstVariant v);
const char* VariantLetters(InstVariant v);  // "C ", "HL", "TL", "PS"
// The variant of a packed code; false (and standard) for codes of no known variant.
bool VariantFromCode(int code, InstVariant* v);
const char* VariantKey(InstVariant v);  // "", "hl", "tl", "ps"
bool VariantFromKey(std::string_view key, InstVariant* v);
// The one letter an older "Program No" reply carries for a variant ('F', 'H', 'P', 'T'), 0 for none.
char OlderVariantLetter(InstVariant v);
