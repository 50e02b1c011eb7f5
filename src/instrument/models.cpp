// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/models.h"

#include <strings.h>

namespace {
// Keeps two constant tables, one of models and one of variants, and the lookups over them. The
// model finders walk their table from the top and return a pointer into it, so a result stays
// valid for the whole run and is not the caller's to free. The variant getters index the second
// table by the enum's value, and the reverse lookups compare a packed code or a key with its rows.
constexpr unsigned kStd = 1u << static_cast<int>(InstVariant::kStandard);
constexpr unsigned kHl = 1u << static_cast<int>(InstVariant::kHighLevel);
constexpr unsigned kTl = 1u << static_cast<int>(InstVariant::kTraceLevel);
constexpr unsigned kPs = 1u << static_cast<int>(InstVariant::kPrimaryStandard);

const InstModel kModels[] = {
    {61, InstType::kHCl, "hcl", "HCl", "HCl", kStd, false},
    {62, InstType::kNH3, "nh3", "NH\x03", "NH3", kStd, false},
    {63, InstType::kCO2, "co2", "CO\x02", "CO2", kStd | kHl | kTl, false},
    {64, InstType::kNOx, "nox", "NO\x04", "NOx", kStd | kHl | kTl, false},
    {65, InstType::kSO2, "so2", "SO\x02", "SO2", kStd | kHl | kTl, false},
    {66, InstType::kN2O, "n2o", "N\x02O", "N2O", kStd | kHl | kTl, false},
    {67, InstType::kCO, "co", "CO", "CO", kStd | kHl | kTl, false},
    {68, InstType::kO3, "o3", "O\x03", "O3", kStd | kHl | kTl | kPs, false},
    {71, InstType::kNone, "pm", "PM", "PM", kStd, true},
    {72, InstType::kNone, "pmd", "PM dual", "PM dual", kStd, true},
};

struct VariantInfo {
  const char* letters;
  const char* key;
  char older;
};
// Indexed by the value of InstVariant, so the rows must stay in the enum's order.
const VariantInfo kVariants[] = {{"C ", "", 0}, {"HL", "hl", 'H'}, {"TL", "tl", 'T'}, {"PS", "ps", 'P'}};
}  // namespace

const InstModel* InstModelsBegin() { return kModels; }
const InstModel* InstModelsEnd() { return kModels + sizeof kModels / sizeof kModels[0]; }

const InstModel* FindInstModel(int model) {
  for (const InstModel* m = InstModelsBegin(); m != InstModelsEnd(); ++m)
    if (m->model == model) return m;
  return nullptr;
}

const InstModel* FindInstModelByKey(std::string_view key) {
  for (const InstModel* m = InstModelsBegin(); m != InstModelsEnd(); ++m) {
    std::string_view k = m->key;
    // The sizes are compared first, as strncasecmp over the shorter length alone would let "co"
    // match "co2".
    if (k.size() == key.size() && strncasecmp(k.data(), key.data(), k.size()) == 0) return m;
  }
  return nullptr;
}

// Two rows share kNone, so asking for it gives the first of them, model 71.
const InstModel* FindInstModelByType(InstType type) {
  for (const InstModel* m = InstModelsBegin(); m != InstModelsEnd(); ++m)
    if (m->type == type) return m;
  return nullptr;
}

// "HL" is 0x48 and 0x4C, which packs to 0x4C48; the standard "C " gives 0x2043.
int VariantCode(InstVariant v) {
  const char* l = VariantLetters(v);
  return static_cast<unsigned char>(l[0]) | static_cast<unsigned char>(l[1]) << 8;
}

const char* VariantLetters(InstVariant v) { return kVariants[static_cast<int>(v)].letters; }
const char* VariantKey(InstVariant v) { return kVariants[static_cast<int>(v)].key; }
char OlderVariantLetter(InstVariant v) { return kVariants[static_cast<int>(v)].older; }

bool VariantFromCode(int code, InstVariant* v) {
  for (int i = 0; i < 4; i++) {
    if (VariantCode(static_cast<InstVariant>(i)) == code) {
      *v = static_cast<InstVariant>(i);
      return true;
    }
  }
  *v = InstVariant::kStandard;
  return false;
}

// The search starts at 1 because the standard variant's key is empty: an empty key returns false.
// On failure `*v` is left as it was, whereas VariantFromCode sets it to standard.
bool VariantFromKey(std::string_view key, InstVariant* v) {
  for (int i = 1; i < 4; i++) {
    std::string_view k = kVariants[i].key;
    if (k.size() == key.size() && strncasecmp(k.data(), key.data(), k.size()) == 0) {
      *v = static_cast<InstVariant>(i);
      return true;
    }
  }
  return false;
}
