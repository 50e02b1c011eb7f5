// SPDX-License-Identifier: GPL-3.0-or-later
// The message functions and settings the record and framing code report through, without the
// program around them: each message is still formatted, so its arguments are checked too.
#include <cstdarg>
#include <cstdio>

#include "base/messages.h"
#include "settings/preferences.h"

Preferences prefs;

namespace {
int Format(const char* fmt, va_list args) {
  char buf[8192];
  std::vsnprintf(buf, sizeof buf, fmt, args);
  return 0;
}
}  // namespace

#define FORMAT_AND_RETURN(value) \
  va_list args;                  \
  va_start(args, fmt);           \
  Format(fmt, args);             \
  va_end(args);                  \
  return value

int DebugMsg(const char* fmt, ...) { FORMAT_AND_RETURN(0); }
int WarningMsg(const char* fmt, ...) { FORMAT_AND_RETURN(0); }
int ErrorMsg(const char* fmt, ...) { FORMAT_AND_RETURN(-1); }
int InfoMsg(const char* fmt, ...) { FORMAT_AND_RETURN(0); }
