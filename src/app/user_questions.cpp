#include "app/user_questions.h"

#include <cstdio>

namespace {
// Without a window: print what would have been shown and take the first answer.
class TerminalQuestions : public UserQuestions {
 public:
  int MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                 MsgIcon) override {
    fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    switch (buttons) {
      case MB_YESNO:
      case MB_YESNOCANCEL: return IDYES;
      // Cancel, so that a caller repeating on Retry comes to an end with nobody there to answer.
      case MB_RETRYCANCEL: return IDCANCEL;
      default: return IDOK;
    }
  }
  bool InputLine(const std::string&, const std::string&, std::string&) override { return false; }
  bool ChooseFile(FileChoice&) override { return false; }
};

TerminalQuestions terminal_questions;
UserQuestions* installed = &terminal_questions;
}  // namespace

UserQuestions& Ask() { return *installed; }

// Returns the previous object so that a caller can put it back; null reinstalls the terminal one,
// so Ask() always has an object to return. Ownership stays with the caller.
UserQuestions* SetUserQuestions(UserQuestions* questions) {
  UserQuestions* previous = installed;
  installed = questions ? questions : &terminal_questions;
  return previous;
}
