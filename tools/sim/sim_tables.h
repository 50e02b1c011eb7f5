// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What each instrument type measures and reports: gases, diagnostics, and the record formats of
// the older firmware, which the program's built-in instrument table knows as well.
#include <string>
#include <vector>

#include "instrument/models.h"

namespace sim {

struct GasInfo {
  const char* key;        // "no2": command words and verbose mnemonic
  const char* display;    // "NO\x02": screen text
  const char* title;      // "NO2": record title
  double base, amp;       // typical value and daily swing, in `native_ppm` units
  bool native_ppm;        // measured in ppm (else ppb; the particle samplers in ug/m3)
};

struct DiagInfo {
  const char* key;        // verbose mnemonic: "intt"
  const char* title;      // record title, '_' for blanks: "Int_Temp"
  double base, amp;
  int alarm_bit;          // low alarm bit in the flags word, -1 none
};

std::vector<GasInfo> GasesOf(const InstModel& m);
std::vector<DiagInfo> DiagsOf(const InstModel& m);
// Indices of the gases that have a background setting.
std::vector<int> BackgroundGases(const InstModel& m);
int RangeCodes(const InstModel& m);  // number of range codes

// The extended-record ASCII format older firmware reports its "Data" and "Flags" in, by type and
// variant (the same text the program's built-in table holds).
std::string OlderERecFormat(const InstModel& m, InstVariant v);

}  // namespace sim
