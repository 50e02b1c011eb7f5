// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>

#include "base/user_questions.h"
#include "instrument/screen_items.h"

class vekInst;

// Editing an item's value through its button. A press runs in three steps so that the window
// never waits on the instrument: BeginItemEdit asks the user and builds the command (window
// thread), SendItemEdit sends it (link thread), FinishItemEdit shows the outcome (window thread).

// Fills an item's command with one value. The command comes from the instrument's layout and is
// never used as a printf format: its one "%s" or "%d" becomes `value` as it stands, "%%" becomes
// "%". A command with any other conversion, or a second one, is refused with an error and
// nothing is sent. `out` holds at most 127 characters. → 0 or -1.
int FillItemCommand(std::string_view command, std::string_view value, std::string& out);

// The item as the user knows it: its name without leading blanks, and for an indented item the
// heading above it in its column ("NO (Coefficients)"); a unit in parentheses at the end of the
// heading is left for ItemUnit.
std::string ItemTitle(const ScreenItems& items, int index);
// The unit of an item: what stands in parentheses at the end of its name or of its heading.
std::string ItemUnit(const ScreenItems& items, int index);
// "" when `value` fits an item's input picture, else what is allowed. In a picture the letters
// d, h, m, s and y (either case), '#' and '9' each stand for a digit, and a run of them takes
// one digit up to as many as the run has; every other character stands for itself; a fraction
// at the end of the picture may be left out; a sign is allowed when the picture starts with one.
// A picture with other letters is not a form of digits: any text up to its length fits.
std::string PictureProblem(const std::string& picture, const std::string& value);

// What the edit steps need of the window.
class ItemEditView {
 public:
  virtual ~ItemEditView() = default;
  // The item's text or colour changed.
  virtual void RepaintItem(int index) = 0;
  // Where the choice among an item's values opens (near the item, above it near the bottom).
  virtual ChoicePlace ChoicePlaceOf(int index) = 0;
  virtual void FocusTerminal() = 0;
};

// An edit on its way to the instrument.
struct ItemEdit {
  int index = -1;  // the item
  char kind = 0;   // its button's kind
  std::string command;
  std::string value_on_success;  // the item's new value text when the instrument accepts it
  bool set_value = false;
  bool restore_colour = false;  // the value colour was whitened while choosing
  TColor colour = Black;
};

enum ItemEditStep { kEditFailed = -1, kEditDone = 0, kEditSend = 1 };

// Window thread. The press of item button `control` (2001 ...): checks it, then by its kind
// EditItemValue (B), ChooseItemValue (I, L, T) or SendItemCommand (N). → kEditSend with `edit`
// ready to send, kEditDone with nothing to send, kEditFailed when refused, cancelled or reported.
int BeginItemEdit(ScreenItems& items, int control, UserQuestions& ask, ItemEditView& view, ItemEdit& edit);
int EditItemValue(ScreenItems& items, int index, UserQuestions& ask, ItemEditView& view, ItemEdit& edit);
int ChooseItemValue(ScreenItems& items, int index, UserQuestions& ask, ItemEditView& view, ItemEdit& edit);
int SendItemCommand(ScreenItems& items, int index, ItemEdit& edit);

// Link thread: sends the command → SendCommandAndRead's result; `reply` gets the text of the
// main reply buffer.
int SendItemEdit(vekInst& inst, const ItemEdit& edit, std::string& reply);

// Window thread, with SendItemEdit's result: a refused value shows the instrument's reply in a
// message box "Instrument Response"; an accepted one becomes the item's value text. → 0, or -1
// when the instrument did not take it (the press's result: 0 makes the window refresh).
int FinishItemEdit(ScreenItems& items, const ItemEdit& edit, int result, const std::string& reply, UserQuestions& ask,
                   ItemEditView& view);

// The three steps at once, for callers that may wait on the instrument (tools, tests). → 0 or -1.
int ButtonPress(ScreenItems& items, int control, vekInst& inst, UserQuestions& ask, ItemEditView& view);
