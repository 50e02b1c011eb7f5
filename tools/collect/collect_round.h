// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <string>

#include "collect_config.h"

class vekInst;
class vekPort;

// One instrument's round: connect, identify, and append to each chosen store's data file and
// CSV copy exactly the records newer than the newest they hold. `stop` is looked at between
// exchanges; files are left whole whatever happens. The serial line, when the target is on
// one, is `line`, open already. → "" when the round went well, else why it did not.
std::string CollectInstrument(const CollectTarget& target, const CollectConfig& config, const std::atomic<bool>& stop,
                              vekPort* line = nullptr);

// Notes in the state files of the instrument's stores that its round failed, and why; the
// last record fetched stays as it was.
void NoteFailure(const CollectTarget& target, const CollectConfig& config, const std::string& error);

// The files of one store of an instrument, in the working directory.
std::string DataFileName(const CollectTarget& target, bool long_recs);
std::string StateFileName(const CollectTarget& target, bool long_recs);
