// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_tables.h"

#include "instrument/inst_table.h"

namespace sim {


std::vector<GasInfo> GasesOf(const InstModel& m) {
  switch (m.type) {
    case InstType::kHCl: return {{"hcl", "HCl", "HCl", 2.0, 0.6, false}};
    case InstType::kNH3:
      return {{"no", "NO", "NO", 10, 4, false}, {"no2", "NO\x02", "NO2", 15, 5, false}, {"nh3", "NH\x03", "NH3", 6, 2, false}};
    case InstType::kCO2: return {{"co2", "CO\x02", "CO2", 410, 15, true}};
    case InstType::kNOx:
      return {{"no", "NO", "NO", 12, 5, false}, {"no2", "NO\x02", "NO2", 18, 6, false}, {"nox", "NO\x04", "NOx", 30, 11, false}};
    case InstType::kSO2: return {{"so2", "SO\x02", "SO2", 4, 1.5, false}};
    case InstType::kN2O: return {{"n2o", "N\x02O", "N2O", 0.33, 0.01, true}};
    case InstType::kCO: return {{"co", "CO", "CO", 1.2, 0.4, true}};
    case InstType::kO3: return {{"o3", "O\x03", "O3", 35, 15, false}};
    case InstType::kNone: break;
  }
  if (m.model == 72) return {{"pm10", "PM10", "PM10", 25, 8, false}, {"pm25", "PM2.5", "PM2.5", 12, 4, false}};
  return {{"pm", "PM", "PM", 22, 7, false}};
}

std::vector<DiagInfo> DiagsOf(const InstModel& m) {
  switch (m.type) {
    case InstType::kNOx:
    case InstType::kNH3:
      return {{"pmtv", "PMT_Volt", -750, 3, -1},   {"pmtt", "PMT_Temp", -3, 0.2, 4}, {"intt", "Int_Temp", 30.5, 1.5, 0},
              {"chmbt", "Chamb_Temp", 50, 0.3, 2}, {"cnvt", "Conv_Temp", 325, 1.5, 6}, {"pres", "Pres", 735, 6, 8},
              {"safl", "Samp_Flow", 0.65, 0.02, 10}, {"o3fl", "O3_Flow", 0.05, 0.003, 12}};
    case InstType::kSO2:
      return {{"pmtv", "PMT_Volt", -700, 3, -1},    {"lmpv", "Flash_Volt", 1050, 5, -1}, {"lmpi", "Lamp_Inten", 85, 2, -1},
              {"intt", "Int_Temp", 30.5, 1.5, 0},   {"chmbt", "Chamb_Temp", 45, 0.3, 2}, {"pgst", "Perm_Gas_Temp", 45, 0.2, 4},
              {"flow", "Flow", 0.5, 0.02, 10},      {"pres", "Pres", 735, 6, 8}};
    case InstType::kO3:
      return {{"cellai", "Inten_A", 95000, 300, -1}, {"cellbi", "Inten_B", 94000, 300, -1}, {"bncht", "Bench_Temp", 31, 0.5, 2},
              {"lmpt", "Lamp_Temp", 55, 0.3, 4},     {"ozlt", "O3_Lamp_Temp", 60, 0.5, 6},  {"flowa", "Flow_A", 0.7, 0.02, 10},
              {"flowb", "Flow_B", 0.7, 0.02, 12},    {"pres", "Pres", 735, 6, 8}};
    case InstType::kHCl:
    case InstType::kCO2:
    case InstType::kN2O:
    case InstType::kCO:
      return {{"ratio", "S/R_Ratio", 1.15, 0.02, -1}, {"agci", "AGC_Inten", 250000, 800, 4}, {"intt", "Int_Temp", 30.5, 1.5, 0},
              {"chmbt", "Chamb_Temp", 48, 0.3, 2},    {"flow", "Flow", 1.0, 0.03, 10},       {"pres", "Pres", 735, 6, 8},
              {"bias", "Bias_Volts", -110, 2, 6}};
    case InstType::kNone: break;
  }
  return {{"flow", "Flow", 16.7, 0.1, 10}, {"intt", "Int_Temp", 30.5, 1.5, 0}, {"filtt", "Filt_Temp", 25, 1, 2},
          {"pres", "Pres", 735, 6, 8}};
}

std::vector<int> BackgroundGases(const InstModel& m) {
  if (m.type == InstType::kNOx) return {0, 2};  // NO2 is the difference of the two
  std::vector<int> all;
  for (size_t i = 0; i < GasesOf(m).size(); i++) all.push_back(static_cast<int>(i));
  return all;
}

int RangeCodes(const InstModel& m) { return m.type == InstType::kCO ? 16 : 12; }

std::string OlderERecFormat(const InstModel& m, InstVariant v) {
  // The program's built-in description of the type and variant, line 1.
  ERecChoice choice;
  const char* text = ERecDescription(m.model, VariantCode(v), false, &choice);
  if (!text) return "%s %s %f %lx %f %f %f %f %f %f %f %f %f %f %f %lx";
  const std::string description = text;
  return description.substr(0, description.find('\n'));
}

}  // namespace sim
