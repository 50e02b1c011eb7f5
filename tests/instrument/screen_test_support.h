// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the value-item tests: messages shown, and the window's side of the edit steps.
#include <string>
#include <vector>

#include "instrument/item_edit.h"
#include "rec_test_host.h"
#include "test_support.h"

// Every message box, "Caption: text", in order.
inline std::vector<std::string> AllShown(const ScriptedQuestions& q) {
  std::vector<std::string> out;
  for (const auto& b : q.boxes) out.push_back(b.caption + ": " + b.text);
  return out;
}

// Errors and warnings only (debug messages are off in the tests).
inline std::vector<std::string> Problems(const ScriptedQuestions& q) {
  std::vector<std::string> out;
  for (const auto& b : q.boxes)
    if (b.caption == "Error" || b.caption == "Warning") out.push_back(b.text);
  return out;
}

// Records what the edit steps ask of the window.
class RecordingView : public ItemEditView {
 public:
  void RepaintItem(int index) override { repaints.push_back(index); }
  ChoicePlace ChoicePlaceOf(int index) override {
    places.push_back(index);
    return ChoicePlace{100, 200 + index, 180 + index, 600, {}};
  }
  void FocusTerminal() override { ++focus; }
  std::vector<int> repaints;
  std::vector<int> places;
  int focus = 0;
};
