// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/inst_titles.h"

#include <cstdio>

#include "base/fixed_text.h"
#include "base/messages.h"
#include "instrument/models.h"

namespace {
// Both titles are cut to this cap, and the caption is cut again once its address has been added.
constexpr size_t kTitleCap = 128;

// `fmt` may hold only %s, at most two; with one, `b` goes unused. Text beyond 299 characters is
// dropped by snprintf, well above the title cap.
std::string Format(const char* fmt, const std::string& a, const std::string& b = {}) {
  char buf[300];
  snprintf(buf, sizeof buf, fmt, a.c_str(), b.c_str());
  return buf;
}
}  // namespace

// With ',' as separator and ';' as terminator, "Ozone Monitor,O3 Mon;" gives the long name "Ozone
// Monitor" and the short title "O3 Mon". Without a separator the whole value is the long name and
// the short title stays empty.
InstTitles TitlesFromInstrName(const std::string& inst_name, const std::string& value, char separator,
                               char terminator) {
  InstTitles t;
  t.from_instrument = true;
  const size_t sep = value.find(separator);
  const std::string long_name = value.substr(0, sep);
  if (sep != std::string::npos) {
    std::string rest = value.substr(sep + 1);
    // The braces build a set of two characters; parentheses would pick the constructor that takes
    // a count and a character. If neither is found, `end` is npos and the rest is taken whole.
    const size_t end = rest.find_first_of(std::string{separator, terminator});
    t.short_title = CutText(rest.substr(0, end), kTitleCap);
  }
  t.long_title = CutText(inst_name + " " + long_name, kTitleCap);
  DebugMsg("long_title:  %s", t.long_title.c_str());
  DebugMsg("short_title: %s", t.short_title.c_str());
  return t;
}

InstTitles TitlesFromType(const std::string& inst_name, int inst_model, int inst_variant) {
  // Preset, so the code stands for a standard instrument unless VariantFromCode stores something
  // else.
  InstVariant variant = InstVariant::kStandard;
  VariantFromCode(inst_variant, &variant);
  const char* word = "";
  const char* kind = "Analyzer";
  switch (variant) {
    case InstVariant::kHighLevel: word = "High Level "; kind = "High Level"; break;
    case InstVariant::kTraceLevel: word = "Trace Level "; kind = "Trace Level"; break;
    case InstVariant::kPrimaryStandard: word = "Primary Standard "; kind = "Calibrator"; break;
    default: break;
  }
  InstTitles t;
  char head[64];
  // Model 49 as a trace level instrument gives "49C Trace Level ", as a standard one "49C ".
  // `word` brings its own blank, so the type's text follows directly.
  snprintf(head, sizeof head, "%dC %s", inst_model, word);
  const InstType type = InstTypeOf(inst_model);
  struct Row {
    const char* appended;
    const char* short_fmt;
  };
  // Indexed by InstType's numeric value, so the rows must keep the order of the enum. The last row
  // has no long text because ozone instruments take the branch above the lookup. A hex escape
  // swallows following hex digits, so the character after each subscript byte must not be one.
  static const Row rows[kInstTypeCount] = {
      {"HCl Analyzer", "HCl %s"},          {"NH\x03 Analyzer", "NH\x03 %s"}, {"CO\x02 Analyzer", "CO\x02 %s"},
      {"NO-NO\x02-NO\x04 Analyzer", "NO\x04 %s"}, {"SO\x02 Analyzer", "SO\x02 %s"}, {"N\x02O Analyzer", "N\x02O %s"},
      {"CO Analyzer", "CO %s"},            {nullptr, "O\x03 %s"}};
  if (type == InstType::kNone) {
    t.long_title = std::string(head) + "Unidentified Instrument";
    t.short_title = "Unidentified Instrument";
  } else if (type == InstType::kO3) {
    // Ozone titles start with the instrument's name instead of the model number, and the variant
    // shows only through `kind`: a primary standard becomes a "Calibrator".
    t.long_title = Format("%s O\x03 %s", inst_name, kind);
    t.short_title = Format("O\x03 %s", kind);
  } else {
    const Row& r = rows[static_cast<int>(type)];
    t.long_title = std::string(head) + r.appended;
    t.short_title = Format(r.short_fmt, kind);
  }
  t.long_title = CutText(t.long_title, kTitleCap);
  t.short_title = CutText(t.short_title, kTitleCap);
  return t;
}

// Works in place and appends, so it must run once per title; a second call would add a second
// address.
void FinishShortTitle(InstTitles& titles, const std::string& ip_address, int address) {
  for (char& c : titles.short_title) {
    switch (c) {
      case 2: c = '2'; break;
      case 3: c = '3'; break;
      case 4: c = 'x'; break;
      case 5: c = 't'; break;
      default: break;
    }
  }
  // The precision in the IP format keeps the tail within this buffer. Without an IP address the ID
  // is shown modulo 128: 177 becomes " ID=49".
  char tail[64];
  if (!ip_address.empty())
    snprintf(tail, sizeof tail, " IP=%.30s", ip_address.c_str());
  else
    snprintf(tail, sizeof tail, " ID=%d", address % 128);
  titles.short_title = CutText(titles.short_title + tail, kTitleCap);
}

int InstrumentIconId(int inst_model) {
  const InstType type = InstTypeOf(inst_model);
  // The offset is InstType's numeric value, so reordering the enum changes the icons as well as
  // the title rows.
  return type == InstType::kNone ? 800 : 803 + static_cast<int>(type);
}
