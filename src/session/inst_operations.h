// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <string>

#include "instrument/inst_titles.h"
#include "instrument/screen_image.h"

class vekInst;

// What an instrument window asks of its instrument. Each runs on the instrument's link thread,
// as a job, and returns what the window shows as a plain copy.

// The time-out code: nothing answered, or the link did not open.
inline constexpr int kNoAnswer = -802;

// Connects the instrument's network link when it has one, sends "Program No" and parses the
// reply: ParseProgramNo's result, or kNoAnswer.
int IdentifyProgram(vekInst& inst, bool report);

// What interrogation learnt, for every window size.
struct Interrogation {
  InstTitles titles;  // short title already with its address
  std::string prompt_name;  // the terminal's prompt is this and ">"
  int inst_model = 0;
  bool family = false;
  bool has_layouts = false;
};
// Titles ("Instr Name" or the type table), remote mode and record format. The full window's
// further steps come after it.
Interrogation Interrogate(vekInst& inst);

// The instrument's screen as the panel shows it.
struct ScreenRead {
  int result = 0;      // 0, or the failing exchange's result
  bool sent = false;   // false when the family's screen is switched off
  bool packed = false; // the picture (family), else the text
  std::string text;    // the screen as text
  std::shared_ptr<ScreenImage> image;
};
// "IScreen" on the family (unless `screen_enable` is off), "Screen" on the others.
ScreenRead Update(vekInst& inst, bool use_second_buffer, bool screen_enable);

// The commands of the front-panel keys 124..131 and 136 ("SAVE"); nullptr for other controls.
const char* PanelKeyCommand(int control);

// A reply as the terminal shows it: its bytes, and whether it is ASCII.
struct TerminalReply {
  std::string bytes;
  bool ascii = true;
};
// Sends what the user typed and reads the reply; the reply is shown whatever came.
TerminalReply TerminalExchange(vekInst& inst, const std::string& command);
