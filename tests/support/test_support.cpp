// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support.h"

#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/console_store.h"
#include "base/messages.h"
#include "base/work_dir.h"
#include "links/link_loss.h"
#include "settings/directory.h"
#include "settings/mqtt_settings.h"
#include "settings/preferences.h"

// These helpers put the program's process-wide state under a test's control. ScriptedQuestions and
// TempWorkDir each replace a global when built and put the former value back when destroyed, so
// nested instances must end in reverse order. WaitUntil keeps events and messages moving while a
// test waits, and SmallDisk holds a tmpfs mount for as long as it lives.
ScriptedQuestions::ScriptedQuestions() : previous_(SetUserQuestions(this)) {}
ScriptedQuestions::~ScriptedQuestions() { SetUserQuestions(previous_); }

int ScriptedQuestions::MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                                  MsgIcon) {
  boxes.push_back({text, caption, buttons});
  if (!box_answers.empty()) {
    int a = box_answers.front();
    box_answers.pop_front();
    return a;
  }
  // With the script empty, a box with a yes button counts as answered yes and any other kind gives
  // IDOK.
  return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

bool ScriptedQuestions::InputLine(const std::string&, const std::string& prompt, std::string& value) {
  prompts.push_back(prompt);
  // The prompt is already recorded, so a cancelled question shows in prompts too; value stays as
  // the caller set it.
  if (input_answers.empty()) return false;
  value = input_answers.front();
  input_answers.pop_front();
  return true;
}

bool ScriptedQuestions::ChooseFile(FileChoice& choice) {
  prompts.push_back(choice.caption);
  // Copied before the answer is written in, so files keeps the path and filter that the program
  // proposed.
  files.push_back(choice);
  if (file_answers.empty()) return false;
  choice.path = file_answers.front();
  file_answers.pop_front();
  if (!filter_answers.empty()) {
    choice.filter = filter_answers.front();
    filter_answers.pop_front();
  }
  return true;
}

bool ScriptedQuestions::ChooseOne(const std::vector<std::string>& offered, int& chosen, const ChoicePlace& place) {
  // chosen still holds the preselected index here; the answer overwrites it below.
  choices.push_back({offered, chosen, place});
  if (choice_answers.empty()) return false;
  chosen = choice_answers.front();
  choice_answers.pop_front();
  return true;
}

TempWorkDir::TempWorkDir() : previous_(tavox_path) {
  char tmpl[] = "/tmp/tavox-test-XXXXXX";
  // mkdtemp replaces the X's in tmpl. The slash is added because File() simply appends the name.
  path_ = std::string(mkdtemp(tmpl)) + "/";
  tavox_path = path_;
}

TempWorkDir::~TempWorkDir() {
  tavox_path = previous_;
  // With an error_code, remove_all reports a failure there and does not throw out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempWorkDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void TempWorkDir::Write(const std::string& name, const std::string& content) const {
  std::ofstream(File(name), std::ios::binary) << content;
}

bool TempWorkDir::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

void ResetGlobals() {
  prefs = Preferences();
  location_line = LineSettings();
  modem_commands = ModemCommands();
  mqtt_settings = MqttSettings();
  SerialLineLoss().MarkBack();
}

bool WaitUntil(const std::function<bool()>& done, int limit_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    DeliverPendingMessages();
    // Tested before the deadline, so done() runs at least once even with a limit of 0.
    if (done()) {
      // What the awaited work raised just before it ended is delivered too.
      if (QCoreApplication::instance()) QCoreApplication::processEvents();
      DeliverPendingMessages();
      return true;
    }
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

SmallDisk::SmallDisk(size_t bytes, bool read_only) {
  char tmpl[] = "/tmp/tavox-disk-XXXXXX";
  if (!mkdtemp(tmpl)) return;
  path_ = std::string(tmpl) + "/";
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  mounted_ = mount("tmpfs", tmpl, "tmpfs", read_only ? MS_RDONLY : 0, options.c_str()) == 0;
  // The empty directory has to go now, since the destructor returns early when nothing was
  // mounted.
  if (!mounted_) rmdir(tmpl);
}

SmallDisk::~SmallDisk() {
  if (!mounted_) return;
  // MNT_DETACH takes the mount out of the tree even while a file on it is open, so the rmdir finds
  // a bare directory.
  umount2(path_.c_str(), MNT_DETACH);
  rmdir(path_.c_str());
}

bool SmallDisk::SetReadOnly(bool read_only) {
  // MS_REMOUNT changes the flags of the existing mount, so its files stay.
  return mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | (read_only ? MS_RDONLY : 0), nullptr) == 0;
}
