// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/report_switches.h"

#include <atomic>

namespace {
std::atomic<ReportSwitches (*)()> report_source{nullptr};
}  // namespace

ReportSwitches CurrentReportSwitches() {
  // Acquire pairs with the release in the setter: a thread that sees the source also sees what was
  // written before it was set.
  const auto source = report_source.load(std::memory_order_acquire);
  return source ? source() : ReportSwitches{};
}

void SetReportSwitchesSource(ReportSwitches (*source)()) { report_source.store(source, std::memory_order_release); }
