// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "base/user_questions.h"

// The companions' answer to questions: nobody is there to ask, so a message box's text goes to
// standard error as it is and takes its first button; inputs and file choices are declined.
class StderrQuestions : public UserQuestions {
 public:
  int MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon) override;
  bool InputLine(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool ChooseFile(FileChoice& choice) override;
};
