// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/console_store.h"

#include <cstring>

#include "base/messages.h"
#include "base/clock.h"
#include "base/work_dir.h"
#include "base/report_switches.h"

// Keeps console text in a fixed array, oldest line first, and copies the same characters to a log
// while one is open. WriteLine finishes a line and wraps long input, while PutChar extends the
// partial line at `column`; both scroll first when the array is full. Writing to a minimised view
// sets an attention icon, which Painted() clears. There is no locking here, so callers must take
// turns.
ConsoleStore* console_store = nullptr;

namespace {
bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Writes exactly four characters and no terminator: byte 0x0A becomes \x0A.
void Escape(unsigned char c, char out[4]) {
  static const char hex[] = "0123456789ABCDEF";
  out[0] = '\\';
  out[1] = 'x';
  out[2] = hex[c >> 4];
  out[3] = hex[c & 15];
}

int IconFor(TColor attention, bool blue_has_own_icon) {
  if (attention == Red) return 813;
  if (attention == DarkGreen) return 814;
  if (blue_has_own_icon && attention == Blue) return 816;
  return 815;
}
}  // namespace

ConsoleStore::~ConsoleStore() { CloseLog(); }

// Drops the oldest line and leaves line_count at 127, the cleared last row, where the caller
// writes next.
void ConsoleStore::ScrollStore() {
  for (int i = 1; i < kLines; ++i) {
    text[i - 1] = text[i];
    line_colours[i - 1] = line_colours[i];
  }
  text[kLines - 1].fill(0);
  line_count = kLines - 1;
}

void ConsoleStore::LogText(const char* s, size_t n) {
  if (!log_open || !log_file) return;
  fwrite(s, 1, n, log_file);
}

void ConsoleStore::WriteLine(const std::string& input) {
  size_t pos = 0;
  // Runs at least once, so empty input still ends the current line; PutChar relies on this for
  // line breaks.
  do {
    if (line_count == kLines) ScrollStore();
    auto& line = text[line_count];
    int col = column;
    // Text before `start` came through PutChar and is already in the log, so only what follows is
    // logged below.
    const int start = col;
    while (pos < input.size() && col < kLineChars) {
      unsigned char c = static_cast<unsigned char>(input[pos]);
      if (Printable(c)) {
        line[col++] = static_cast<char>(c);
      } else {
        // An escape is not split between lines: at col 124, 124 + 4 exceeds 127, so the byte waits
        // for the next line.
        if (col + 4 > kLineChars) break;
        Escape(c, &line[col]);
        col += 4;
      }
      ++pos;
    }
    line[col] = 0;
    line_colours[line_count] = current_colour;
    ++line_count;
    column = 0;
    if (log_open) {
      LogText(&line[start], col - start);
      // The log gets its line feed after the last piece only, so input wrapped on the console
      // stays one line there.
      if (pos >= input.size()) fputc('\n', log_file);
      fflush(log_file);
    }
  } while (pos < input.size());

  if (view_ && view_->IsMinimised()) {
    view_->SetFrameIcon(IconFor(attention_colour, true));
    attention_icon = true;
  }
  if (view_) view_->ShowNewest();
}

void ConsoleStore::WriteColoured(TColor colour, const std::string& s) {
  TColor kept = current_colour;
  current_colour = colour;
  // Black leaves the attention colour alone, so plain text does not hide an earlier error's
  // colour.
  if (!(colour == Black)) attention_colour = colour;
  WriteLine(s);
  current_colour = kept;
}

void ConsoleStore::PutChar(unsigned char c) {
  if (!Printable(c)) {
    char esc[4];
    Escape(c, esc);
    // Escape characters are printable, so this recursion goes one level deep.
    for (char e : esc) PutChar(static_cast<unsigned char>(e));
    if (c == '\n' || c == '\r') WriteLine("");
    return;
  }
  // A full line is completed only when another character arrives; line_count can then reach 128,
  // which the scroll below handles.
  if (column == kLineChars) {
    ++line_count;
    column = 0;
  }
  if (line_count == kLines) ScrollStore();
  auto& line = text[line_count];
  line[column++] = static_cast<char>(c);
  line[column] = 0;
  line_colours[line_count] = current_colour;
  if (log_open) fputc(c, log_file);
  if (view_ && view_->IsMinimised() && !attention_icon) {
    view_->SetFrameIcon(IconFor(attention_colour, false));
    attention_icon = true;
  }
}

void ConsoleStore::WriteChar(char c, bool repaint) { WriteChars(std::string_view(&c, 1), repaint); }

void ConsoleStore::WriteChars(std::string_view chars, bool repaint) {
  for (char c : chars) PutChar(static_cast<unsigned char>(c));
  if (log_open) fflush(log_file);
  if (repaint && view_) view_->ShowNewest();
}

void ConsoleStore::Painted() {
  if (!attention_icon) return;
  if (view_) view_->SetFrameIcon(812);
  attention_colour = Black;
  attention_icon = false;
}

void ConsoleStore::CloseLog() {
  if (!log_open) return;
  fputc('\n', log_file);
  fflush(log_file);
  fclose(log_file);
  log_file = nullptr;
  log_open = false;
}

int ConsoleStore::ToggleLog(const std::string& file_name) {
  if (log_open) {
    CloseLog();
    return 0;
  }
  const std::string path = WorkPath(file_name);
  const bool create = CurrentReportSwitches().logfile_create;
  log_file = fopen(path.c_str(), create ? "w" : "a");
  if (!log_file) {
    log_open = false;
    return ErrorMsg("Unable to open \"%s\" for %s.", path.c_str(), create ? "writing" : "appending");
  }
  log_open = true;
  if (!create) fputc('\n', log_file);
  // CTimeNow ends in a line feed, so the closing ";;" stands on its own line.
  fprintf(log_file, ";;\n;; %s %s;;\n", path.c_str(), CTimeNow().c_str());
  // The lines already in the console come first, so the log holds the session from its start.
  for (int i = 0; i < ShownLines(); i++) fprintf(log_file, "%s\n", Line(i));
  fflush(log_file);
  // Comes after the copy above; raised earlier, this message could be logged twice.
  InfoMsg("Log file \"%s\" opened.", path.c_str());
  return 0;
}
