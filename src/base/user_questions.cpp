// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/user_questions.h"

#include <cstdio>

#include "base/window_thread.h"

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
      // Not the first button: with nobody there to stop it, a caller that repeats on Retry would
      // go round forever.
      case MB_RETRYCANCEL: return IDCANCEL;
      default: return IDOK;
    }
  }
  bool InputLine(const std::string&, const std::string&, std::string&) override { return false; }
  bool ChooseFile(FileChoice&) override { return false; }
};

TerminalQuestions terminal_questions;
// The wrapper below reads this inside the work it hands over, not on the job's thread, so a job
// uses whatever is installed when its question is put.
UserQuestions* installed = &terminal_questions;

// A job on a link's thread asks through this: the question is put on the window thread and the
// job waits for the answer. A program that is closing answers Cancel (or No).
class WindowThreadQuestions : public UserQuestions {
 public:
  int MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon) override {
    // This is what the caller gets if the question is never put: OK for MB_OK, No for MB_YESNO and
    // Cancel for the other sets.
    int answer = buttons == MB_OK ? IDOK : (buttons == MB_YESNO ? IDNO : IDCANCEL);
    // Capturing locals by reference works because the call returns only after the work has run or
    // has been given up for good.
    RunOnWindowThreadAndWait([&] { answer = installed->MessageBox(text, caption, buttons, icon); });
    return answer;
  }
  bool InputLine(const std::string& caption, const std::string& prompt, std::string& value) override {
    bool ok = false;
    // The dialog edits a copy, so a cancelled or abandoned question leaves the caller's value
    // alone.
    std::string answer = value;
    RunOnWindowThreadAndWait([&] { ok = installed->InputLine(caption, prompt, answer); });
    if (ok) value = answer;
    return ok;
  }
  bool InputCheckedLine(const std::string& caption, const std::string& prompt, std::string& value,
                        const LineCheck& check) override {
    bool ok = false;
    std::string answer = value;
    // The check is called by the installed implementation, so it runs on the window thread while
    // the job waits; it must not need anything that the job holds locked.
    RunOnWindowThreadAndWait([&] { ok = installed->InputCheckedLine(caption, prompt, answer, check); });
    if (ok) value = answer;
    return ok;
  }
  bool ChooseFile(FileChoice& choice) override {
    bool ok = false;
    FileChoice answer = choice;
    RunOnWindowThreadAndWait([&] { ok = installed->ChooseFile(answer); });
    if (ok) choice = answer;
    return ok;
  }
  bool ChooseOne(const std::vector<std::string>& choices, int& chosen, const ChoicePlace& place) override {
    bool ok = false;
    int answer = chosen;
    RunOnWindowThreadAndWait([&] { ok = installed->ChooseOne(choices, answer, place); });
    if (ok) chosen = answer;
    return ok;
  }
};
WindowThreadQuestions window_thread_questions;
}  // namespace

// Built from the virtual InputLine and MessageBox, so an implementation that supplies those two
// gets checking as well. An empty `check` accepts any text.
bool UserQuestions::InputCheckedLine(const std::string& caption, const std::string& prompt, std::string& value,
                                     const LineCheck& check) {
  std::string answer = value;
  for (;;) {
    // `answer` is passed in again on each round, so the user corrects the refused text instead of
    // starting from the proposal. `value` changes only after acceptance.
    if (!InputLine(caption, prompt, answer)) return false;
    const std::string why = check ? check(answer) : std::string();
    if (why.empty()) break;
    MessageBox(why, caption, MB_OK, MB_ICONWARNING);
  }
  value = answer;
  return true;
}

// The choice depends on the calling thread, so call it afresh where the question is asked rather
// than keeping the reference for another thread.
UserQuestions& Ask() { return OnWindowThread() ? *installed : window_thread_questions; }

// Nothing is owned or deleted here: an implementation must outlive its time as the installed one.
// Passing the returned pointer back later restores the earlier state.
UserQuestions* SetUserQuestions(UserQuestions* questions) {
  UserQuestions* previous = installed;
  installed = questions ? questions : &terminal_questions;
  return previous;
}
