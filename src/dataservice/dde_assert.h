// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A broken expectation of the data service is reported and processing goes on: the service
// never stops the program.
void ReportFailedAssertion(const char* condition, const char* file, int line);

#define TDDE_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ReportFailedAssertion(#condition, __FILE__, __LINE__))
