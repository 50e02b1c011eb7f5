// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/colours.h"

// What the console window does for its store: the store keeps the text, the window shows it.
class ConsoleView {
 public:
  virtual ~ConsoleView() = default;
  virtual bool IsMinimised() const = 0;
  virtual void SetFrameIcon(int icon) = 0;  // 812 normal, 813-816 attention
  virtual void ShowNewest() = 0;             // scroll to the newest line and repaint (coalesced)
};

// The console's text: the last 128 lines of 127 characters, each with its colour, and the log
// file that receives every character the lines receive.
class ConsoleStore {
 public:
  static constexpr int kLines = 128;
  static constexpr int kLineChars = 127;

  explicit ConsoleStore(ConsoleView* view = nullptr) : view_(view) {}
  ~ConsoleStore();
  ConsoleStore(const ConsoleStore&) = delete;
  ConsoleStore& operator=(const ConsoleStore&) = delete;

  void WriteLine(const std::string& text);
  void WriteColoured(TColor colour, const std::string& text);
  void WriteChar(char c, bool repaint);
  // Characters as WriteChar writes each; the log is flushed once for all of them.
  void WriteChars(std::string_view text, bool repaint);
  // Opens the log (working directory + name) when closed, closes it when open. 0 or -1.
  int ToggleLog(const std::string& file_name);
  void CloseLog();

  // Lines to show: the complete ones plus the partial line being written, if any.
  int ShownLines() const { return line_count + (column > 0 ? 1 : 0); }
  const char* Line(int i) const { return text[i].data(); }
  TColor LineColour(int i) const { return line_colours[i]; }
  // Called when the window has painted: the attention icon gives way to the normal one.
  void Painted();

  bool log_open = false;
  int line_count = 0;
  int column = 0;
  std::array<std::array<char, kLineChars + 1>, kLines> text{};
  std::array<TColor, kLines> line_colours{};
  TColor background = White;
  TColor current_colour = Black;
  TColor attention_colour = Black;
  bool attention_icon = false;
  FILE* log_file = nullptr;

 private:
  void ScrollStore();
  void PutChar(unsigned char c);
  void LogText(const char* s, size_t n);
  ConsoleView* view_;
};

// The open console's store, or null while no console is open.
extern ConsoleStore* console_store;
