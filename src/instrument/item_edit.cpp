// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/item_edit.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "base/messages.h"
#include "instrument/inst.h"

namespace {
constexpr size_t kCommandMax = 127;  // as FillItemCommand keeps
constexpr size_t kEntryMax = 127;
constexpr int kMaxChoices = 20;

// Marks the item while the user is asked. The old colour lives only in `edit`, so a second call
// before RestoreColour would save White as the colour to return to.
void Whiten(ScreenItems& items, int index, ItemEditView& view, ItemEdit& edit) {
  ScreenItem& item = items.items[index];
  edit.colour = item.value_colour;
  edit.restore_colour = true;
  item.value_colour = White;
  view.RepaintItem(index);
}

// Finds the item through edit.index, which BeginItemEdit sets before any edit starts. It cannot
// clear the flag in the const `edit`; callers that restore early clear it themselves.
void RestoreColour(ScreenItems& items, const ItemEdit& edit, ItemEditView& view) {
  if (!edit.restore_colour) return;
  items.items[edit.index].value_colour = edit.colour;
  view.RepaintItem(edit.index);
}

std::string Trimmed(std::string text) {
  // Text made of blanks alone has no first character to keep and is erased whole.
  const size_t first = text.find_first_not_of(' ');
  text.erase(0, first == std::string::npos ? text.size() : first);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Splits "Temperature (C)" into "Temperature" and "C".
std::pair<std::string, std::string> WithoutUnit(const std::string& text) {
  const std::string t = Trimmed(text);
  const size_t open = t.rfind('(');
  // A text that is nothing but "(C)" stays a name, since the parenthesis must not be at position
  // 0. For "Temperature (C)", size 15 and open 12, the unit is the 1 character from position 13.
  if (t.empty() || t.back() != ')' || open == std::string::npos || open == 0) return {t, {}};
  return {Trimmed(t.substr(0, open)), t.substr(open + 1, t.size() - open - 2)};
}

// The heading that an indented item stands under, or -1.
int HeadingOf(const ScreenItems& items, int index) {
  const ScreenItem& item = items.items[index];
  if (item.name.empty() || item.name[0] != ' ') return -1;
  // The items fill two columns, one half each. The search stops at the top of the item's own
  // column: with 20 items, item 12 looks at 11 and 10 but not at 9.
  const int half = items.n_items / 2;
  const int first = index < half ? 0 : half;
  for (int i = index - 1; i >= first; --i) {
    const ScreenItem& above = items.items[i];
    if (above.name.empty() && !above.has_value) return -1;  // a blank line ends the group
    // The nearest unindented name above decides. If it has a value it is an ordinary item, so
    // there is no heading; indented names are passed over.
    if (!above.name.empty() && above.name[0] != ' ') return above.has_value ? -1 : i;
  }
  return -1;
}

// For an item "Flow (L/min)" with the picture "##.#" and no heading, this reads "Please enter a
// new value for Flow in L/min, using a ##.# format."
std::string Prompt(const ScreenItems& items, int index, const std::string& picture) {
  const std::string name = ItemTitle(items, index);
  const std::string unit = ItemUnit(items, index);
  std::string text = name.empty() ? "Please enter a new value" : "Please enter a new value for " + name;
  if (!unit.empty()) text += " in " + unit;
  if (!picture.empty()) text += ", using a " + picture + " format";
  return text + ".";
}

// `c` must not be NUL, because strchr also finds the string's terminator.
bool DigitPlace(char c) { return strchr("dDhHmMsSyY#9", c) != nullptr; }
}  // namespace

// An index outside the item slots gives an empty title. The heading loses its unit before it is
// put in parentheses, so "  NO" under "Coefficients (x)" becomes "NO (Coefficients)".
std::string ItemTitle(const ScreenItems& items, int index) {
  if (index < 0 || index >= kItemSlots) return {};
  const std::string name = WithoutUnit(items.items[index].name).first;
  const int heading = HeadingOf(items, index);
  if (heading < 0) return name;
  const std::string group = WithoutUnit(items.items[heading].name).first;
  // A name of blanks alone counts as indented but trims to nothing, so the heading's name stands
  // for the item.
  if (name.empty()) return group;
  return group.empty() ? name : name + " (" + group + ")";
}

std::string ItemUnit(const ScreenItems& items, int index) {
  if (index < 0 || index >= kItemSlots) return {};
  std::string unit = WithoutUnit(items.items[index].name).second;
  const int heading = HeadingOf(items, index);
  // The item's own unit wins; the heading's is used only when the item has none.
  if (unit.empty() && heading >= 0) unit = WithoutUnit(items.items[heading].name).second;
  return unit;
}

std::string PictureProblem(const std::string& picture, const std::string& value) {
  if (value.empty()) return "A value is needed.";
  // An empty picture sets no form, so any value that is not empty passes. One letter that is not a
  // digit place turns the whole picture into a mere length limit.
  bool digits_form = !picture.empty();
  for (char c : picture)
    if (isalpha(static_cast<unsigned char>(c)) && !DigitPlace(c)) digits_form = false;
  if (!digits_form) {
    if (!picture.empty() && value.size() > picture.size())
      return "The value can have at most " + std::to_string(picture.size()) + " characters (" + picture + ").";
    return {};
  }
  const std::string wanted = "The value must have the form " + picture + " (each letter a digit).";
  // `p` walks the picture and `v` the value. For "##.#" and "7.5", the first run takes "7", the
  // points match, and the last run takes "5".
  size_t p = 0, v = 0;
  // The sign's place is passed even when the value has no sign, and either sign fits: "-##" takes
  // "5", "-5" and "+5".
  if (picture[0] == '-' || picture[0] == '+') {
    if (v < value.size() && (value[v] == '-' || value[v] == '+')) ++v;
    ++p;
  }
  while (p < picture.size()) {
    if (DigitPlace(picture[p])) {
      size_t run = 0;
      while (p < picture.size() && DigitPlace(picture[p])) ++p, ++run;
      size_t got = 0;
      while (v < value.size() && isdigit(static_cast<unsigned char>(value[v])) && got < run) ++v, ++got;
      // A run may be shorter in the value but not absent, so ".5" does not fit "##.#".
      if (got == 0) return wanted;
      continue;
    }
    if (v == value.size() && picture[p] == '.') {
      // A whole number where the picture has a fraction at its end.
      size_t q = p + 1;
      while (q < picture.size() && DigitPlace(picture[q])) ++q;
      // Lets "12" pass for "##.#". "12." still fails, because its point is matched as a character
      // and the run after it then finds no digit.
      if (q == picture.size() && q > p + 1) return {};
    }
    if (v >= value.size() || value[v] != picture[p]) return wanted;
    ++p, ++v;
  }
  // Characters left over mean the value is too long: "123" for "##" stops after "12".
  return v == value.size() ? std::string() : wanted;
}

// Asks for free text. The colour is restored as soon as the question closes, and the flag is
// cleared so that FinishItemEdit does not restore it again.
int EditItemValue(ScreenItems& items, int index, UserQuestions& ask, ItemEditView& view, ItemEdit& edit) {
  ScreenItem& item = items.items[index];
  const ItemButton& button = items.buttons[index];
  Whiten(items, index, view, edit);
  std::string text = item.value.substr(0, kItemTextMax);
  const std::string picture = button.picture;
  // Checked against the item's picture before anything is sent.
  const auto check = [picture](const std::string& typed) { return PictureProblem(picture, typed.substr(0, kEntryMax)); };
  const bool ok = ask.InputCheckedLine("Input New Value", Prompt(items, index, picture), text, check);
  RestoreColour(items, edit, view);
  edit.restore_colour = false;
  if (!ok) {
    view.FocusTerminal();
    return kEditFailed;
  }
  // Cut to the length that `check` looked at, so the text sent is the text that was checked.
  text = text.substr(0, kEntryMax);
  if (FillItemCommand(button.command, text, edit.command) != 0) {
    view.FocusTerminal();
    return kEditFailed;
  }
  // Held back here; the item keeps its old value until FinishItemEdit sees that the instrument
  // accepted the new one.
  edit.value_on_success = text;
  edit.set_value = true;
  return kEditSend;
}

int ChooseItemValue(ScreenItems& items, int index, UserQuestions& ask, ItemEditView& view, ItemEdit& edit) {
  ScreenItem& item = items.items[index];
  const ItemButton& button = items.buttons[index];
  Whiten(items, index, view, edit);
  // The way out when nothing will be sent. On the sending path the value stays white until
  // FinishItemEdit restores it.
  auto done = [&](int step) {
    RestoreColour(items, edit, view);
    edit.restore_colour = false;
    view.FocusTerminal();
    return step;
  };
  if (item.translations.empty() || item.selections.empty()) {
    ErrorMsg("No translation present for button!");
    return done(kEditDone);
  }

  // The item's present value is preselected. Choices are cut to kItemTextMax for the comparison,
  // so a longer choice can still match its shortened value.
  int current = 0;
  const auto match = std::find_if(item.choices.begin(), item.choices.end(),
                                  [&](const std::string& c) { return c.substr(0, kItemTextMax) == item.value; });
  if (match != item.choices.end()) {
    current = static_cast<int>(match - item.choices.begin());
    DebugMsg("Matched item %d (%s)", current, item.choices[current].c_str());
  } else {
    DebugMsg("No match!");
  }
  if (item.n_selections() > kMaxChoices)
    WarningMsg("n_selections is %d, max allowed is %d", item.n_selections(), kMaxChoices);
  const int n = std::min(item.n_selections(), kMaxChoices);
  // `choices` must hold at least `n` entries, as the range is copied without a check.
  std::vector<std::string> offered(item.choices.begin(), item.choices.begin() + n);
  // A current value beyond the offered choices cannot be preselected, so the first one is.
  int chosen = current < n ? current : 0;
  ChoicePlace place = view.ChoicePlaceOf(index);
  place.what = ItemTitle(items, index);
  if (!ask.ChooseOne(offered, chosen, place)) return done(kEditFailed);
  chosen = std::clamp(chosen, 0, n - 1);

  DebugMsg("Got item %d (user: %s) from user (bp->command: %s)", chosen, offered[chosen].c_str(),
           button.command.c_str());
  // The command carries either the chosen text or the number stored at the same position: choice 2
  // with selections[2] equal to 7 sends "7".
  const std::string value = item.text_selection ? offered[chosen] : std::to_string(item.selections[chosen]);
  if (FillItemCommand(button.command, value, edit.command) != 0) return done(kEditFailed);
  // Commands leave the program in plain characters.
  edit.command = PlainSubscripts(edit.command);
  // The choice as it was offered, not the plain form that went into the command.
  edit.value_on_success = offered[chosen];
  edit.set_value = true;
  return kEditSend;
}

// The command goes out as it stands, without FillItemCommand, so a "%%" in it is not reduced.
// set_value stays false, so success changes no value.
int SendItemCommand(ScreenItems& items, int index, ItemEdit& edit) {
  edit.command = items.buttons[index].command.substr(0, kCommandMax);
  return kEditSend;
}

int BeginItemEdit(ScreenItems& items, int control, UserQuestions& ask, ItemEditView& view, ItemEdit& edit) {
  // Clears whatever an earlier press left, above all set_value and restore_colour.
  edit = ItemEdit{};
  const int index = items.ItemOfButton(control);
  if (index < 0) return ErrorMsg("Could not locate button ID %d", control);
  const ItemButton& button = items.buttons[index];
  if (!button.visible) return ErrorMsg("Button %d is not visible!", control);
  // Must be set before the kinds below are handled, since RestoreColour looks the item up by it.
  edit.index = index;
  edit.kind = button.kind;
  switch (button.kind) {
    case 'B': return EditItemValue(items, index, ask, view, edit);
    case 'I':
    case 'L':
    case 'T': return ChooseItemValue(items, index, ask, view, edit);
    case 'N': return SendItemCommand(items, index, edit);
    default: return kEditDone;
  }
}

int SendItemEdit(vekInst& inst, const ItemEdit& edit, std::string& reply) {
  const int result = inst.SendCommandAndRead(edit.command.c_str(), false, true, true, true);
  const char* buffer = inst.ResponseBuffer(true);
  // The length is bounded by kReplySize in case the buffer has no terminator. The copy lets the
  // window thread show the reply without touching the link's buffer.
  reply.assign(buffer, strnlen(buffer, kReplySize));
  while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n')) reply.pop_back();
  return result;
}

int FinishItemEdit(ScreenItems& items, const ItemEdit& edit, int result, const std::string& reply, UserQuestions& ask,
                   ItemEditView& view) {
  // An edit that names no item has nothing to repaint or restore; only the result is passed on.
  if (edit.index < 0) return result == 0 ? 0 : -1;
  // Other failures than -1 show no box, yet the function still returns -1 for them.
  if (result == -1 && edit.kind != 'N') ask.MessageBox(reply, "Instrument Response", MB_OK, MB_ICONINFORMATION);
  RestoreColour(items, edit, view);
  // A value counts as taken only when the instrument answered that it took it.
  if (result == 0 && edit.set_value) {
    items.items[edit.index].SetValue(edit.value_on_success);
    view.RepaintItem(edit.index);
  }
  view.FocusTerminal();
  return result == 0 ? 0 : -1;
}

int ButtonPress(ScreenItems& items, int control, vekInst& inst, UserQuestions& ask, ItemEditView& view) {
  ItemEdit edit;
  const int step = BeginItemEdit(items, control, ask, view, edit);
  // Nothing to send counts as success, a refusal or a cancelled question as failure.
  if (step != kEditSend) return step == kEditDone ? 0 : -1;
  std::string reply;
  const int result = SendItemEdit(inst, edit, reply);
  return FinishItemEdit(items, edit, result, reply, ask, view);
}
