// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "base/user_questions.h"

// The user's questions as Qt's message boxes, input dialog and file dialogs.
class QtUserQuestions : public UserQuestions {
 public:
  int MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon) override;
  bool InputLine(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool InputCheckedLine(const std::string& caption, const std::string& prompt, std::string& value,
                        const LineCheck& check) override;
  bool ChooseFile(FileChoice& choice) override;
  bool ChooseOne(const std::vector<std::string>& choices, int& chosen, const ChoicePlace& place) override;
};
