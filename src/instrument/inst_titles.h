// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// The two titles of an instrument window: the long title in the window, the short one (with the
// address) as the frame's caption.
struct InstTitles {
  std::string long_title;   // 127; keeps the subscript bytes 2..5
  std::string short_title;  // 127; the caption: "2", "3", "x", "t" instead
  bool from_instrument = false;  // the instrument named itself ("Instr Name")
};

// From the reply value of "Instr Name": long name, separator, short name, then the separator or
// the terminator.
InstTitles TitlesFromInstrName(const std::string& inst_name, const std::string& value, char separator,
                               char terminator);
// From the instrument's model and variant, for instruments that cannot name themselves.
InstTitles TitlesFromType(const std::string& inst_name, int inst_model, int inst_variant);
// The caption: the short title with plain characters for the subscript bytes, then " IP=%s" or
// " ID=%d" (the address without bit 7).
void FinishShortTitle(InstTitles& titles, const std::string& ip_address, int address);

// Icon of an identified instrument's frame: 803..810 by instrument type, 800 for other models.
int InstrumentIconId(int inst_model);
