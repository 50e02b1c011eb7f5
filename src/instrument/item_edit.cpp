// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/item_edit.h"

#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "instrument/inst.h"

namespace {
constexpr size_t kCommandMax = 127;  // as FillItemCommand keeps
constexpr size_t kEntryMax = 127;
constexpr int kMaxChoices = 20;

void Whiten(ScreenItems& items, int index, ItemEditView& view, ItemEdit& edit) {
  ScreenItem& item = items.items[index];
  edit.colour = item.value_colour;
  edit.restore_colour = true;
  item.value_colour = White;
  view.RepaintItem(index);
}

void RestoreColour(ScreenItems& items, const ItemEdit& edit, ItemEditView& view) {
  if (!edit.restore_colour) return;
  items.items[edit.index].value_colour = edit.colour;
  view.RepaintItem(edit.index);
}

std::string Prompt(const ScreenItem& item, const std::string& picture) {
  std::string name = item.name;
  name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
  if (!name.empty() && !picture.empty())
    return "Please enter a new value for " + name + ", using a " + picture + " format.";
  if (!name.empty()) return "Please enter a new value for " + name + ".";
  if (!picture.empty()) return "Please enter a new value, using a " + picture + " format.";
  return "Please enter a new value.";
}
}  // namespace

int EditItemValue(ScreenItems& items, int index, UserQuestions& ask, ItemEditView& view, ItemEdit& edit) {
  ScreenItem& item = items.items[index];
  const ItemButton& button = items.buttons[index];
  Whiten(items, index, view, edit);
  std::string text = item.value.substr(0, kItemTextMax);
  const bool ok = ask.InputLine("Input New Value", Prompt(item, button.picture), text);
  RestoreColour(items, edit, view);
  edit.restore_colour = false;
  if (!ok) {
    view.FocusTerminal();
    return kEditFailed;
  }
  text = text.substr(0, kEntryMax);
  if (FillItemCommand(button.command, text, edit.command) != 0) {
    view.FocusTerminal();
    return kEditFailed;
  }
  edit.value_on_success = text;
  edit.set_value = true;
  return kEditSend;
}

int ChooseItemValue(ScreenItems& items, int index, UserQuestions& ask, ItemEditView& view, ItemEdit& edit) {
  ScreenItem& item = items.items[index];
  const ItemButton& button = items.buttons[index];
  Whiten(items, index, view, edit);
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
  std::vector<std::string> offered(item.choices.begin(), item.choices.begin() + n);
  int chosen = current < n ? current : 0;
  if (!ask.ChooseOne(offered, chosen, view.ChoicePlaceOf(index))) return done(kEditFailed);
  chosen = std::clamp(chosen, 0, n - 1);

  DebugMsg("Got item %d (user: %s) from user (bp->command: %s)", chosen, offered[chosen].c_str(),
           button.command.c_str());
  const std::string value = item.text_selection ? offered[chosen] : std::to_string(item.selections[chosen]);
  if (FillItemCommand(button.command, value, edit.command) != 0) return done(kEditFailed);
  // Commands leave the program in plain characters.
  edit.command = PlainSubscripts(edit.command);
  edit.value_on_success = offered[chosen];
  edit.set_value = true;
  return kEditSend;
}

int SendItemCommand(ScreenItems& items, int index, ItemEdit& edit) {
  edit.command = items.buttons[index].command.substr(0, kCommandMax);
  return kEditSend;
}

int BeginItemEdit(ScreenItems& items, int control, UserQuestions& ask, ItemEditView& view, ItemEdit& edit) {
  edit = ItemEdit{};
  const int index = items.ItemOfButton(control);
  if (index < 0) return ErrorMsg("Could not locate button ID %d", control);
  const ItemButton& button = items.buttons[index];
  if (!button.visible) return ErrorMsg("Button %d is not visible!", control);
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
  reply.assign(buffer, strnlen(buffer, kReplySize));
  while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n')) reply.pop_back();
  return result;
}

int FinishItemEdit(ScreenItems& items, const ItemEdit& edit, int result, const std::string& reply, UserQuestions& ask,
                   ItemEditView& view) {
  if (edit.index < 0) return result == 0 ? 0 : -1;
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
  if (step != kEditSend) return step == kEditDone ? 0 : -1;
  std::string reply;
  const int result = SendItemEdit(inst, edit, reply);
  return FinishItemEdit(items, edit, result, reply, ask, view);
}
