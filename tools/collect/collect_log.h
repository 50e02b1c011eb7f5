// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "base/messages.h"

// One line per event on standard error, with the instrument it concerns. Under systemd (the
// journal reads standard error) each line starts with its priority, "<3>" for errors.
enum class LogLevel { kError = 3, kWarning = 4, kInfo = 6 };
void CollectLog(LogLevel level, const std::string& instrument, const char* fmt, ...) VEK_PRINTF(3, 4);
