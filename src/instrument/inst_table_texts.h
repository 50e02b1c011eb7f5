// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the built-in instrument table (inst_table_texts.cpp); inst_table.cpp puts them
// into their slots.

namespace inst_text {

// Short-record ASCII layouts: ASCII format, an empty binary line, the titles.
extern const char* const kSRecNOx;
extern const char* const kSRecSO2;
extern const char* const kSRecO3;
extern const char* const kSRecCO;  // and every other type

// Long-record ASCII layouts.
extern const char* const kLRecNH3;
extern const char* const kLRecNOx;
extern const char* const kLRecSO2;
extern const char* const kLRecO3;
extern const char* const kLRecCO;  // and every other type

// Short- and long-record binary layouts: ASCII format, binary format, titles.
extern const char* const kSRecBinNOx;
extern const char* const kSRecBinSO2;
extern const char* const kSRecBinO3;
extern const char* const kSRecBinCO;
extern const char* const kLRecBinNOx;
extern const char* const kLRecBinSO2;
extern const char* const kLRecBinO3;
extern const char* const kLRecBinCO;

// Extended-record descriptions of older firmware (empty binary line).
extern const char* const kERecHCl;
extern const char* const kERecNH3;
extern const char* const kERecCO2;
extern const char* const kERecNOx;
extern const char* const kERecNOxHighLevel;
extern const char* const kERecNOxTraceLevel;
extern const char* const kERecSO2;
extern const char* const kERecN2O;
extern const char* const kERecCO;
extern const char* const kERecO3;

// Extended-record descriptions of newer firmware (binary records).
extern const char* const kERecNOxNewer;
extern const char* const kERecSO2Newer;
extern const char* const kERecCONewer;
extern const char* const kERecO3Newer;

}  // namespace inst_text
