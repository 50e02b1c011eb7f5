// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/stderr_questions.h"

#include <cstdio>

// Prints only the message text and returns at once; the two input calls return false and leave the
// caller's value or choice untouched.
int StderrQuestions::MessageBox(const std::string& text, const std::string&, MsgButtons, MsgIcon) {
  fprintf(stderr, "%s\n", text.c_str());
  return IDOK;
}

bool StderrQuestions::InputLine(const std::string&, const std::string&, std::string&) { return false; }

bool StderrQuestions::ChooseFile(FileChoice&) { return false; }
