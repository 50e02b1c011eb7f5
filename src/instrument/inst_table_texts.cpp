// SPDX-License-Identifier: GPL-3.0-or-later
// The layout replies older instruments would give, as data. Field numbers count the words of the
// ASCII format from 1 (time, date, then the data fields); alarm colours come from the status-flag
// field. Bytes 2-5 are the fonts' subscripts, 0xB0 the degree sign.
#include "instrument/inst_table_texts.h"

#define RANGES_12 "{Code_0 Code_1 Code_2 Code_3 Code_4 Code_5 Code_6 Code_7 Code_8 Code_9 Code_10 Code_11}"
// Used by the two CO texts. Entry k is Code_k, counted from 0. Blanks separate the entries, so a
// name containing a blank would count as two and shift all names after it.
#define RANGES_16 \
  "{Code_0 Code_1 Code_2 Code_3 Code_4 Code_5 Code_6 Code_7 Code_8 Code_9 Code_10 Code_11 Code_12 Code_13 Code_14 Code_15}"
// Twelve entries, like RANGES_12. Items with these lists are marked L and their command takes a
// number through %d; the items marked T put a word into the command through %s. The letter and the
// conversion have to stay in step.
#define AVG_TIMES "{1 2 5 10 20 30 60 90 120 180 240 300}"
// Read from a two-bit field (bits 12-13), so there are four names for the values 0 to 3, and both
// 2 and 3 show as service. The indices in parentheses, 0 and 1, stand for local and remote.
#define MODES "{local remote service service}(0 1)"
// Also a two-bit field, bits 2-3, with a name for each value: a status word of 0x8 has the value 2
// there and reads ug/m3. The spellings are the ones IsUnitWord accepts.
#define UNITS "{ppb ppm ug/m3 mg/m3}"
// Three names for bits 0-1. The name lands in the middle of the command: "set %s gas" with zero
// becomes "set zero gas", so a changed name also changes what is sent.
#define GAS_MODES "{sample zero span}"
// The literal is split because a hex escape takes in every hex digit that follows: "\xB0C" would
// be read as one character code too large for a char. The same split is needed wherever a digit or
// a letter from a to f comes directly after such an escape.
#define DEGREES_C "(\xB0" "C)"
// 24 conversions with a leading blank, so it can follow another conversion directly. In kERecNH3
// it comes after field 6 and covers fields 7 to 30, which puts the flag word in field 31.
#define F24 " %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f"

// The right column's first lines, the same on every instrument.
#define VERSIONS_AND_CLOCK        \
  "\fProg:\"prog_ver\"\n"         \
  "Link:\"clink_ver\"\n"          \
  "Time:1sBhh:mm;set time %s\n"   \
  "Date:2sBmm-dd-yy;set date %s\n"

// Single-gas infrared analysers: gas, status word, S/R ratio, AGC intensity, internal and chamber
// temperature, flow, pressure, bias voltage, averaging time, background, coefficient, range,
// flags.
#define IR_FORMAT "%s %s %f %lx %f %f %f %f %f %f %f %f %f %f %f %lx\n\n"
#define IR_ITEMS(GAS, KEY)                                            \
  GAS " conc:3f@16.14\n"                                              \
  GAS " coef:14f3Bd.ddd;set " KEY " coef %s\n"                        \
  "Backgnd:13f1Bdd.d;set bkg %s\n"                                    \
  "Range:15f" RANGES_12 "Lset range %d\n"                             \
  "\n"                                                                \
  "Mode:4.12-13x" MODES "Tset mode %s\n"                              \
  "Gas units:4.2-3x" UNITS "Tset gas unit %s\n"                       \
  "Gas mode:4.0-1x" GAS_MODES "Tset %s gas\n"                         \
  "Avg time:12d" AVG_TIMES "Lset avg time %d\n"                       \
  "\n"                                                                \
  "Flow (lpm):9f@16.10\n"                                             \
  "AGC int:6f@16.4\n"                                                 \
  "Bias volts:11f@16.6\n"                                             \
  "S/R:5f6\n"                                                         \
  "\n"                                                                \
  ":16.12-13x@16.12{_ Motor_Speed_Low Motor_Speed_High}\n"            \
  VERSIONS_AND_CLOCK                                                  \
  "\n"                                                                \
  "Pressure (torr)\n"                                                 \
  "  Chamber:10f1@16.8\n"                                             \
  "  Comp:4.10x{off on}Tset pres comp %s\n"                           \
  "\n"                                                                \
  "Temperature " DEGREES_C "\n"                                       \
  "  Internal:7f1@16.0\n"                                             \
  "  Chamber:8f1@16.2\n"                                              \
  "  Comp:4.11x{off on}Tset temp comp %s\n"

// NO-NO2-NOx analysers: gases, status word, PMT voltage, PMT, internal, chamber and converter
// temperature, pressure, sample and ozone flow, averaging time, backgrounds, coefficients, ranges,
// and the flags in the field FLAGS.
#define NOX_ITEMS(FLAGS)                                                              \
  "Concentrations\n"                                                                  \
  "  NO:3f@" FLAGS ".14\n"                                                            \
  "  NO\x02:4f\n"                                                                     \
  "  NO\x04:5f\n"                                                                     \
  "Coefficients\n"                                                                    \
  "  NO:18f3Bd.ddd;set no coef %s\n"                                                  \
  "  NO\x02:19f3Bd.ddd;set no2 coef %s\n"                                             \
  "  NO\x04:20f3Bd.ddd;set nox coef %s\n"                                             \
  "Backgrounds\n"                                                                     \
  "  NO:16f1Bdd.d;set bkg no %s\n"                                                    \
  "  NO\x04:17f1Bdd.d;set bkg nox %s\n"                                               \
  "Ranges\n"                                                                          \
  "  NO:21f" RANGES_12 "Lset range no %d\n"                                           \
  "  NO\x02:22f" RANGES_12 "Lset range no2 %d\n"                                      \
  "  NO\x04:23f" RANGES_12 "Lset range nox %d\n"                                      \
  "\n"                                                                                \
  "Mode:6.12-13x" MODES "Tset mode %s\n"                                              \
  "Meas:6.8-9x{NO/NO\x04 NO NO\x04}Tset meas mode %s\n"                               \
  "Gas units:6.2-3x" UNITS "Tset gas unit %s\n"                                       \
  "Gas mode:6.0-1x" GAS_MODES "Tset %s gas\n"                                         \
  "Avg time:15d" AVG_TIMES "Lset avg time %d\n"                                       \
  VERSIONS_AND_CLOCK                                                                  \
  "\n"                                                                                \
  "Pressure (torr)\n"                                                                 \
  "  Chamber:12f1@" FLAGS ".8\n"                                                      \
  "  Comp:6.10x{off on}Tset pres comp %s\n"                                           \
  "\n"                                                                                \
  "Temperature " DEGREES_C "\n"                                                       \
  "  Internal:9f1@" FLAGS ".0\n"                                                      \
  "  Comp:6.11x{off on}Tset temp comp %s\n"                                           \
  "  Chamber:10f1@" FLAGS ".2\n"                                                      \
  "  PMT:8f1@" FLAGS ".4\n"                                                           \
  "  Conv:11f@" FLAGS ".6\n"                                                          \
  "\n"                                                                                \
  "Flow (lpm):13f@" FLAGS ".10\n"                                                     \
  "O\x03 Flow:14f@" FLAGS ".12\n"                                                     \
  "O\x03 Status:6.15x{off on}Tset ozonator %s\n"                                      \
  "PMT Volt:7f\n"                                                                     \
  "PMT Status:6.14x{off on}Tset pmt %s\n"

// Mode settings of newer firmware: the status bits share the flag field 3 with the alarm bits.
#define NEWER_MODES                                 \
  "Mode:3.12-13x" MODES "Tset mode %s\n"            \
  "Gas units:3.2-3x" UNITS "Tset gas unit %s\n"     \
  "Gas mode:3.0-1x" GAS_MODES "Tset %s gas\n"

namespace inst_text {

// Titles start at field 3, as time and date have none: NO is field 3 and NOx field 4. The flag
// word in field 5 comes last and goes without a title, so no title is shifted by it.
const char* const kSRecNOx = "%s %s %f %f %lx\n\nNO NOx";
// With one gas instead of two, the flag word moves up from field 5 to field 4.
const char* const kSRecSO2 = "%s %s %f %lx\n\nSO2";
const char* const kSRecO3 = "%s %s %f %lx\n\nO3";
const char* const kSRecCO = "%s %s %f %f %lx\n\nCO";

// Each status-flag column carries its title "Flags", so the column titles line up with the data
// and the flag symbols find their column.
const char* const kLRecNH3 =
    "%s %s %f %f %f %lx %f %f %f %f %f %f %f %f\n\n"
    "NO NO2 NH3 Flags PMT_Volt PMT_Temp Int_Temp Chamb_Temp Conv_Temp Pres Samp_Flow O3_Flow";
// Eleven titles for fields 3 to 13, with the flags in field 5. The NH3 row has one more gas, so
// its flags and all its diagnostics sit one field later. Titles use underscores because a blank
// would start a new column.
const char* const kLRecNOx =
    "%s %s %f %f %lx %f %f %f %f %f %f %f %f\n\n"
    "NO NOx Flags PMT_Volt PMT_Temp Int_Temp Chamb_Temp Conv_Temp Pres Samp_Flow O3_Flow";
// One gas puts the flags in field 4 and the eight diagnostics in fields 5 to 12, ending with flow
// and then pressure; the NOx row has the pressure before its flows.
const char* const kLRecSO2 =
    "%s %s %f %lx %f %f %f %f %f %f %f %f\n\n"
    "SO2 Flags PMT_Volt Flash_Volt Lamp_Inten Intern_Temp Chamb_Temp Perm_Gas_Temp Flow Pres";
// The same format line as the SO2 row, so only the titles tell the two apart: field 5 is a cell
// intensity here and the PMT voltage there.
const char* const kLRecO3 =
    "%s %s %f %lx %f %f %f %f %f %f %f %f\n\n"
    "O3 Flags Inten_A Inten_B Bench_Temp Lamp_Temp O3_Lamp_Temp Flow_A Flow_B Pres";
// Here the flag word comes before the gas, in field 3, with CO in field 4. The title Flags
// therefore stands first; code that expects the gas in field 3, as in the other long ASCII rows,
// would read the flags instead.
const char* const kLRecCO =
    "%s %s %lx %f %f %f %f %f %f %f\n\n"
    "Flags CO S/R_Ratio AGC_Inten Int_Temp Chamb_Temp Flow Pres";

// Binary records of newer firmware: time and date, the flags, the gases, then the diagnostics as
// scaled integers. An ignored byte is written with the field before it, so the two lines count
// the same fields.
const char* const kSRecBinNOx = "%s %s %lx %f %f\nt D l f f\nFlags NO NOx";
// The flags are field 3 in every binary text and the gases start at field 4, unlike the short
// ASCII rows, where the gases come first.
const char* const kSRecBinSO2 = "%s %s %lx %f\nt D l f\nFlags SO2";
const char* const kSRecBinO3 = "%s %s %lx %f\nt D l f\nFlags O3";
const char* const kSRecBinCO = "%s %s %lx %f\nt D l f\nFlags CO";
// The first two lines pair up word by word, 13 each. A code with a digit, such as n1, marks a
// scaled integer and is printed through %f; a plain n stays whole and is printed through %d. Here
// the PMT voltage and three temperatures are n1, while converter temperature, pressure and both
// flows are plain n.
const char* const kLRecBinNOx =
    "%s %s %lx %f %f %f %f %f %f %d %d %d %d\n"
    "t D l f f n1 n1 n1 n1 n n n n\n"
    "Flags NO NOx PMT_Volt PMT_Temp Int_Temp Chamb_Temp Conv_Temp Pres Samp_Flow O3_Flow";
// Twelve words in each format line. The last code, mi, is a single word made of the pressure and
// one ignored byte; written as "m i" it would count as a thirteenth field with no conversion to
// match. The permeation gas temperature is n2, the other two temperatures n1.
const char* const kLRecBinSO2 =
    "%s %s %lx %f %d %d %f %f %f %f %f %ld\n"
    "t D l f n n n1 n1 n1 n2 n1 mi\n"
    "Flags SO2 PMT_Volt Flash_Volt Lamp_Inten Intern_Temp Chamb_Temp Perm_Gas_Temp Flow Pres";
// The last word, mii, takes two ignored bytes along with the pressure, so both lines still count
// twelve fields. Flow B and the pressure carry no scale digit and use %ld; flow A is n1 and uses
// %f.
const char* const kLRecBinO3 =
    "%s %s %lx %f %f %f %f %f %f %f %ld %ld\n"
    "t D l f n1 n1 n1 n3 n3 n1 m mii\n"
    "Flags O3 Inten_A Inten_B Bench_Temp Lamp_Temp O3_Lamp_Temp Flow_A Flow_B Pres";
// Ten words in each format line. In m2i the digit belongs to the m before it and the i is the
// ignored byte, so the pressure is scaled and goes through %f, unlike the unscaled mi of the SO2
// row.
const char* const kLRecBinCO =
    "%s %s %lx %f %f %f %f %f %f %f\n"
    "t D l f f n1 n1 n1 n3 m2i\n"
    "Flags CO S/R_Ratio AGC_Inten Int_Temp Chamb_Temp Flow Pres";

// IR_FORMAT ends in two line feeds, which leave the binary line empty before the first item. The
// label is upper and lower case, the command key lower case: "set hcl coef %s".
const char* const kERecHCl = IR_FORMAT IR_ITEMS("HCl", "hcl");
// The subscript byte is only in the label; the command gets the plain "co2". Escapes are resolved
// before literals are joined, so the text that follows the label cannot run into the \x02.
const char* const kERecCO2 = IR_FORMAT IR_ITEMS("CO\x02", "co2");
// No split literal is needed here, since the letter O is not a hex digit and ends the escape by
// itself.
const char* const kERecN2O = IR_FORMAT IR_ITEMS("N\x02O", "n2o");

// NO, NO2 and NH3: gases, status word, the NOx analyser's diagnostics, averaging time, three
// backgrounds, coefficients and ranges, six further diagnostics, flags in field 31.
const char* const kERecNH3 =
    "%s %s %f %f %f %lx" F24 " %lx\n"
    "\n"
    "Concentrations\n"
    "  NO:3f@31.14\n"
    "  NO\x02:4f\n"
    "  NH\x03:5f\n"
    "Coefficients\n"
    "  NO:19f3Bd.ddd;set no coef %s\n"
    "  NO\x02:20f3Bd.ddd;set no2 coef %s\n"
    "  NH\x03:21f3Bd.ddd;set nh3 coef %s\n"
    "Backgrounds\n"
    "  NO:16f1Bdd.d;set bkg no %s\n"
    "  NO\x02:17f1Bdd.d;set bkg no2 %s\n"
    "  NH\x03:18f1Bdd.d;set bkg nh3 %s\n"
    "Ranges\n"
    "  NO:22f" RANGES_12 "Lset range no %d\n"
    "  NO\x02:23f" RANGES_12 "Lset range no2 %d\n"
    "  NH\x03:24f" RANGES_12 "Lset range nh3 %d\n"
    "\n"
    "Mode:6.12-13x" MODES "Tset mode %s\n"
    "Gas units:6.2-3x" UNITS "Tset gas unit %s\n"
    "Gas mode:6.0-1x" GAS_MODES "Tset %s gas\n"
    "Avg time:15d" AVG_TIMES "Lset avg time %d\n"
    VERSIONS_AND_CLOCK
    "\n"
    "Pressure (torr)\n"
    "  Chamber:12f1@31.8\n"
    "  Comp:6.10x{off on}Tset pres comp %s\n"
    "\n"
    "Temperature " DEGREES_C "\n"
    "  Internal:9f1@31.0\n"
    "  Comp:6.11x{off on}Tset temp comp %s\n"
    "  Chamber:10f1@31.2\n"
    "  PMT:8f1@31.4\n"
    "  Conv:11f@31.6\n"
    "\n"
    "Flow (lpm):13f@31.10\n"
    "O\x03 Flow:14f@31.12\n"
    "PMT Volt:7f\n";

// Seven floats follow the PMT voltage in field 7, then the averaging time in field 15 as %d and
// eight more floats up to field 23. That puts the flags in field 24, the number handed to
// NOX_ITEMS. The extra line feed before the items is the empty binary line.
const char* const kERecNOx =
    "%s %s %f %f %f %x %ld %f %f %f %f %f %f %f %d %f %f %f %f %f %f %f %f %lx\n"
    "\n" NOX_ITEMS("24");
// The same 24 fields as the standard text, with one difference: the averaging time in field 15 is
// a float. The items can therefore be shared, with the flags still in field 24. The trace level
// text has 25 fields, and passing 24 there would take the alarms from a diagnostic.
const char* const kERecNOxHighLevel =
    "%s %s %f %f %f %x %ld %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %lx\n"
    "\n" NOX_ITEMS("24");
// Trace level: the PMT voltage as a float and one more diagnostic before the flags (field 25).
const char* const kERecNOxTraceLevel =
    "%s %s %f %f %f %x %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %lx\n"
    "\n" NOX_ITEMS("25");

// SO2: gas, status word, PMT and flash voltage, lamp intensity, internal, chamber and permeation
// gas temperature, flow, pressure, averaging time, background, coefficient, range, flags.
const char* const kERecSO2 =
    "%s %s %f %lx %f %f %f %f %f %f %f %f %f %f %f %f %lx\n"
    "\n"
    "SO\x02 conc:3f@17.14\n"
    "SO\x02 coef:15f3Bd.ddd;set so2 coef %s\n"
    "Backgnd:14f1Bdd.d;set bkg %s\n"
    "Range:16f" RANGES_12 "Lset range %d\n"
    "\n"
    "Mode:4.12-13x" MODES "Tset mode %s\n"
    "Gas units:4.2-3x" UNITS "Tset gas unit %s\n"
    "Gas mode:4.0-1x" GAS_MODES "Tset %s gas\n"
    "Avg time:13d" AVG_TIMES "Lset avg time %d\n"
    "\n"
    "Flow (lpm):11f@17.10\n"
    "PMT volts:5f\n"
    "Flash volts:6f\n"
    "Lamp int:7f\n"
    VERSIONS_AND_CLOCK
    "\n"
    "Pressure (torr)\n"
    "  Chamber:12f1@17.8\n"
    "  Comp:4.10x{off on}Tset pres comp %s\n"
    "\n"
    "Temperature " DEGREES_C "\n"
    "  Internal:8f1@17.0\n"
    "  Chamber:9f1@17.2\n"
    "  Perm gas:10f1@17.4\n"
    "  Comp:4.11x{off on}Tset temp comp %s\n";

// The field numbers are those of IR_ITEMS, but several items differ, so the text is written out:
// the background is entered as four digits without decimals, the range list has sixteen entries,
// and the gas units carry the indices 1 and 3, which are ppm and mg/m3. The status word is %x and
// the averaging time %d. A change to IR_ITEMS does not reach this text.
const char* const kERecCO =
    "%s %s %f %x %f %f %f %f %f %f %f %d %f %f %f %lx\n"
    "\n"
    "CO conc:3f@16.14\n"
    "CO coef:14f3Bd.ddd;set co coef %s\n"
    "Backgnd:13fBdddd;set bkg %s\n"
    "Range:15f" RANGES_16 "Lset range %d\n"
    "\n"
    "Mode:4.12-13x{local remote service service}(0 1)Tset mode %s\n"
    "Gas units:4.2-3x{ppb ppm ug/m3 mg/m3}(1 3)Tset gas unit %s\n"
    "Gas mode:4.0-1x{sample zero span}Tset %s gas\n"
    "Avg time:12d" AVG_TIMES "Lset avg time %d\n"
    "\n"
    "Flow (lpm):9f@16.10\n"
    "AGC int:6f@16.4\n"
    "Bias volts:11f@16.6\n"
    "S/R:5f6\n"
    "\n"
    ":16.12-13x@16.12{_ Motor_Speed_Low Motor_Speed_High}\n"
    VERSIONS_AND_CLOCK
    "\n"
    "Pressure (torr)\n"
    "  Chamber:10f1@16.8\n"
    "  Comp:4.10x{off on}Tset pres comp %s\n"
    "\n"
    "Temperature " DEGREES_C "\n"
    "  Internal:7f1@16.0\n"
    "  Chamber:8f1@16.2\n"
    "  Comp:4.11x{off on}Tset temp comp %s\n";

// O3: gas, status word, cell A and B intensities, bench, lamp and ozonator lamp temperature,
// flows A and B, pressure, averaging time, background, coefficient, range, one more intensity,
// flags.
const char* const kERecO3 =
    "%s %s %f %lx %f %f %f %f %f %f %f %f %f %f %f %f %f %lx\n"
    "\n"
    "O\x03 conc:3f@18.14\n"
    "O\x03 coef:15f3Bd.ddd;set o3 coef %s\n"
    "Backgnd:14f1Bdd.d;set bkg %s\n"
    "Range:16f" RANGES_12 "Lset range %d\n"
    "\n"
    "Mode:4.12-13x" MODES "Tset mode %s\n"
    "Gas units:4.2-3x" UNITS "Tset gas unit %s\n"
    "Gas mode:4.0-1x" GAS_MODES "Tset %s gas\n"
    "Avg time:13d" AVG_TIMES "Lset avg time %d\n"
    "\n"
    "Cell A (Hz):5f0\n"
    "Cell B (Hz):6f0\n"
    "Flow A (lpm):10f@18.10\n"
    "Flow B (lpm):11f@18.12\n"
    VERSIONS_AND_CLOCK
    "\n"
    "Pressure (torr)\n"
    "  Bench:12f1@18.8\n"
    "  Comp:4.10x{off on}Tset pres comp %s\n"
    "\n"
    "Temperature " DEGREES_C "\n"
    "  Bench:7f1@18.2\n"
    "  Lamp:8f1@18.4\n"
    "  O\x03 lamp:9f1@18.6\n"
    "  Comp:4.11x{off on}Tset temp comp %s\n";

// Newer firmware sends its values as binary records: time and date, the status and flag word
// (field 3: mode bits 0-15, alarm pairs from bit 16 up), the gases, the diagnostics.
const char* const kERecNOxNewer =
    "%s %s %lx %f %f %f %f %f %f %d %d %d %d\n"
    "t D l f f n1 n1 n1 n1 n n n n\n"
    "Concentrations\n"
    "  NO:4f@3.30\n"
    "  NO\x04:5f\n"
    "\n"
    NEWER_MODES
    "Meas:3.8-9x{NO/NO\x04 NO NO\x04}Tset meas mode %s\n"
    "\n"
    "Flow (lpm):12d@3.26\n"
    "O\x03 Flow:13d@3.28\n"
    "O\x03 Status:3.15x{off on}Tset ozonator %s\n"
    "PMT Volt:6f\n"
    "PMT Status:3.14x{off on}Tset pmt %s\n"
    VERSIONS_AND_CLOCK
    "\n"
    "Pressure (torr)\n"
    "  Chamber:11d@3.24\n"
    "  Comp:3.10x{off on}Tset pres comp %s\n"
    "\n"
    "Temperature " DEGREES_C "\n"
    "  Internal:8f1@3.16\n"
    "  Comp:3.11x{off on}Tset temp comp %s\n"
    "  Chamber:9f1@3.18\n"
    "  PMT:7f1@3.20\n"
    "  Conv:10d@3.22\n";

// Both format lines equal those of kLRecBinSO2, so the two texts need to change together. Items
// follow the conversions: fields 5, 6 and 12 are integers and shown with d, the scaled ones with
// f. The permeation gas temperature, n2 in the binary line, is shown with two decimals. The record
// holds no averaging time, background, coefficient or range, so there are no items for them.
const char* const kERecSO2Newer =
    "%s %s %lx %f %d %d %f %f %f %f %f %ld\n"
    "t D l f n n n1 n1 n1 n2 n1 mi\n"
    "SO\x02 conc:4f@3.14\n"
    "\n"
    NEWER_MODES
    "\n"
    "Flow (lpm):11f@3.26\n"
    "PMT volts:5d\n"
    "Flash volts:6d\n"
    "Lamp int:7f\n"
    VERSIONS_AND_CLOCK
    "\n"
    "Pressure (torr)\n"
    "  Chamber:12d@3.24\n"
    "  Comp:3.10x{off on}Tset pres comp %s\n"
    "\n"
    "Temperature " DEGREES_C "\n"
    "  Internal:8f1@3.16\n"
    "  Chamber:9f1@3.18\n"
    "  Perm gas:10f2@3.20\n"
    "  Comp:3.11x{off on}Tset temp comp %s\n";

// Sixteen fields, more than the long binary CO record has, and in another order after field 5: the
// internal temperature is field 6 here, where the long record has the AGC intensity, which is
// field 10 here. Numbers must not be carried over from one text to the other. Coefficient,
// background and range are fields 13 to 15, so this text can offer their set commands. Alarm bits
// are those of the older CO text plus 16: flow goes from bit 10 to bit 26.
const char* const kERecCONewer =
    "%s %s %lx %f %f %f %f %f %f %ld %f %d %f %f %d %f\n"
    "t D L f f n1 n1 n1 n3 mi n1 n n3 n3 n f\n"
    "CO conc:4f@3.30\n"
    "CO coef:13f3Bd.ddd;set co coef %s\n"
    "Backgnd:14f3Bd.ddd;set bkg %s\n"
    "Range:15d" RANGES_16 "Lset range %d\n"
    "\n"
    NEWER_MODES
    "Avg time:12d" AVG_TIMES "Lset avg time %d\n"
    "\n"
    "Flow (lpm):9f@3.26\n"
    "AGC int:10d@3.20\n"
    "Bias volts:11f@3.22\n"
    "S/R:5f6\n"
    "Span conc:16f\n"
    VERSIONS_AND_CLOCK
    "\n"
    "Pressure (torr)\n"
    "  Chamber:8f1@3.24\n"
    "  Comp:3.10x{off on}Tset pres comp %s\n"
    "\n"
    "Temperature " DEGREES_C "\n"
    "  Internal:6f1@3.16\n"
    "  Chamber:7f1@3.18\n"
    "  Comp:3.11x{off on}Tset temp comp %s\n";

// Both format lines equal those of kLRecBinO3, ignored bytes included. Lamp and ozonator lamp
// temperature are n3 in the binary line and shown with three decimals, the bench temperature is n1
// and shown with one. Flow B and the pressure are unscaled integers, hence 11d and 12d beside 10f
// for flow A. The mode items come from NEWER_MODES and read the same field 3 that holds the alarm
// bits.
const char* const kERecO3Newer =
    "%s %s %lx %f %f %f %f %f %f %f %ld %ld\n"
    "t D l f n1 n1 n1 n3 n3 n1 m mii\n"
    "O\x03 conc:4f@3.30\n"
    "\n"
    NEWER_MODES
    "\n"
    "Cell A (Hz):5f0\n"
    "Cell B (Hz):6f0\n"
    "Flow A (lpm):10f@3.26\n"
    "Flow B (lpm):11d@3.28\n"
    VERSIONS_AND_CLOCK
    "\n"
    "Pressure (torr)\n"
    "  Bench:12d@3.24\n"
    "  Comp:3.10x{off on}Tset pres comp %s\n"
    "\n"
    "Temperature " DEGREES_C "\n"
    "  Bench:7f1@3.16\n"
    "  Lamp:8f3@3.18\n"
    "  O\x03 lamp:9f3@3.20\n"
    "  Comp:3.11x{off on}Tset temp comp %s\n";

}  // namespace inst_text
