// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/console_store.h"
#include "base/user_questions.h"

// Answers the program's questions from a script and records what was asked.
class ScriptedQuestions : public UserQuestions {
 public:
  struct Box {
    std::string text, caption;
    MsgButtons buttons;
  };
  ScriptedQuestions();
  ~ScriptedQuestions() override;

  int MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon) override;
  bool InputLine(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool ChooseFile(FileChoice& choice) override;
  bool ChooseOne(const std::vector<std::string>& choices, int& chosen, const ChoicePlace& place) override;

  std::deque<int> box_answers;            // answers for message boxes; IDOK/first button when empty
  std::deque<std::string> input_answers;  // typed lines; cancel when empty
  std::deque<std::string> file_answers;   // chosen paths; cancel when empty
  std::deque<std::string> filter_answers; // filters chosen with them; the one proposed when empty
  std::vector<FileChoice> files;          // every file choice as offered
  std::deque<int> choice_answers;         // chosen indices; cancel when empty
  std::vector<Box> boxes;                 // every message box shown
  std::vector<std::string> prompts;       // every input prompt
  struct Choice {
    std::vector<std::string> choices;
    int preselected;
    ChoicePlace place;
  };
  std::vector<Choice> choices;            // every choice offered

 private:
  UserQuestions* previous_;
};

// A fresh temporary working directory, set as the program's working directory for the test.
class TempWorkDir {
 public:
  TempWorkDir();
  ~TempWorkDir();
  const std::string& path() const { return path_; }  // ends in '/'
  std::string File(const std::string& name) const { return path_ + name; }
  std::string Read(const std::string& name) const;
  void Write(const std::string& name, const std::string& content) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  std::string previous_;
};

// Resets the global settings and message gates to the built-in defaults.
void ResetGlobals();

// Lets the window thread run (events, queued calls, messages from link threads) until `done`
// holds or `limit_ms` has passed; whether it holds.
bool WaitUntil(const std::function<bool()>& done, int limit_ms = 15000);

// Collects every message and every echoed character while it lives.
class ConsoleCapture {
 public:
  ConsoleCapture() : previous_(console_store) { console_store = &store_; }
  ~ConsoleCapture() { console_store = previous_; }
  std::string Text() const {
    std::string all;
    for (int i = 0; i < store_.ShownLines(); i++) {
      all += store_.Line(i);
      all += '\n';
    }
    return all;
  }
  bool Has(const std::string& part) const { return Text().find(part) != std::string::npos; }

 private:
  ConsoleStore store_;
  ConsoleStore* previous_;
};

// A small file system of its own (tmpfs) for the cases a real disk cannot show on demand: full,
// or read-only. Needs the right to mount; ok() says whether it is there (tests skip without).
class SmallDisk {
 public:
  explicit SmallDisk(size_t bytes, bool read_only = false);
  ~SmallDisk();
  bool ok() const { return mounted_; }
  const std::string& path() const { return path_; }  // ends in '/'
  // Makes it read-only (or writable again) with what it holds.
  bool SetReadOnly(bool read_only);

 private:
  std::string path_;
  bool mounted_ = false;
};
