// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>
#include <vector>

// The one interface through which the program asks the user anything: a message box, a
// one-line input or a file choice. The GUI installs dialogs; tests install scripted answers;
// tools without a window answer from the terminal's point of view (OK, defaults).

// Answers, as the platform's dialog results.
enum { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Button sets and icon of a message box.
enum MsgButtons { MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL, MB_RETRYCANCEL };
enum MsgIcon { MB_ICONNONE, MB_ICONINFORMATION, MB_ICONWARNING, MB_ICONERROR, MB_ICONQUESTION };

struct FileChoice {
  bool save = false;            // a save dialog, else open
  std::string caption;
  std::string directory;        // where to start
  std::vector<std::string> filters;  // "Firmware (*.bin *.cramfs)" ...
  std::string path;             // in: proposed name; out: the chosen path
  std::string filter;           // in: the filter shown first; out: the one in use when chosen
};

// Where a choice among values opens, in screen pixels: with its top-left corner at (x, y); when
// its bottom would then fall below `bottom`, with its bottom at `above_y` instead (above the
// item it belongs to). A negative x centres it.
struct ChoicePlace {
  int x = -1, y = -1;
  int above_y = -1;
  int bottom = -1;
  std::string what;  // the item the value is chosen for, named in the choice's title
};

class UserQuestions {
 public:
  virtual ~UserQuestions() = default;
  // Returns IDOK, IDCANCEL, IDYES or IDNO.
  virtual int MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                         MsgIcon icon) = 0;
  // Returns true when the user confirmed; value holds the proposal on entry, the answer on exit.
  virtual bool InputLine(const std::string& caption, const std::string& prompt, std::string& value) = 0;
  // A one-line input checked as it is typed: `check` returns "" for an acceptable text, else what
  // is allowed, and OK takes only an acceptable text. This default, for implementations that
  // cannot check while typing, says why after each unacceptable answer and asks again.
  using LineCheck = std::function<std::string(const std::string&)>;
  virtual bool InputCheckedLine(const std::string& caption, const std::string& prompt, std::string& value,
                                const LineCheck& check);
  // Returns true when a file was chosen.
  virtual bool ChooseFile(FileChoice& choice) = 0;
  // One of `choices` as radio buttons; true on OK with `chosen` set (it holds the preselected
  // index on entry). Cancel, and implementations that cannot show a choice, return false.
  virtual bool ChooseOne(const std::vector<std::string>& choices, int& chosen, const ChoicePlace& place) {
    (void)choices, (void)chosen, (void)place;
    return false;
  }
};

// The installed implementation; never null (a default prints to stderr and confirms).
UserQuestions& Ask();
// Installs an implementation (nullptr restores the default); returns the previous one.
UserQuestions* SetUserQuestions(UserQuestions* questions);
