// SPDX-License-Identifier: GPL-3.0-or-later
#include "dataservice/dde_assert.h"

#include <cstring>

#include "base/messages.h"

// Sends the failed condition to DebugMsg, with the path cut to what follows its last slash.
void ReportFailedAssertion(const char* condition, const char* file, int line) {
  const char* slash = strrchr(file, '/');
  DebugMsg("Failed assertion: %s at %s:%d\n", condition, slash ? slash + 1 : file, line);
}
