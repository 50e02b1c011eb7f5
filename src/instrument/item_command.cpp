// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "base/messages.h"
#include "instrument/item_edit.h"

namespace {
constexpr size_t kCommandMax = 127;
}

// The instrument's command text is data: its one conversion is replaced here, never by printf.
int FillItemCommand(std::string_view command, std::string_view value, std::string& out) {
  // Built apart from `out`, which stays untouched when the command is refused. "set gain %d%%"
  // with "5" becomes "set gain 5%".
  std::string filled;
  int conversions = 0;
  for (size_t i = 0; i < command.size(); i++) {
    if (command[i] != '%') {
      filled += command[i];
      continue;
    }
    // A '%' at the very end yields '\0' here and so ends in the refusal below.
    const char c = i + 1 < command.size() ? command[i + 1] : '\0';
    if (c == '%') {
      filled += '%';
    } else if ((c == 's' || c == 'd') && conversions == 0) {
      // The value is not scanned again, so a '%' inside it stays as typed.
      filled += value;
      conversions++;
    } else {
      // A string_view need not end in a NUL, which %s requires.
      const std::string shown(command);
      return ErrorMsg("The command \"%s\" from the instrument's layout takes something other than one value (%%s or "
                      "%%d); nothing was sent.",
                      shown.c_str());
    }
    ++i;
  }
  out = filled.substr(0, kCommandMax);
  return 0;
}
