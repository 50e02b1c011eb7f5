// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string_view>

#include "instrument/record_set.h"
#include "instrument/screen_items.h"

class vekInst;

// The ERec layout reply: line 1 the ASCII record format, line 2 the binary format, then the
// screen description. The extended-record store gets aformat, bformat, max_data and the types;
// the items get the description. Lines end with `separator`. → 0, or -1 after the error
// "Ran out off end of ERec Layout string!" when line 2 or the description is missing.
int ParseERecLayoutResponse(RecordSet& erec, std::string_view text, char separator, ScreenItems& items);
// The same for an instrument's own reply, with its separator.
int ParseERecLayoutResponse(vekInst& inst, std::string_view text, ScreenItems& items);

// Interrogation of a full window: "ERec Layout" when the instrument reports its layouts, else
// (or when that fails) the built-in description, after which the Prog and Link items (22 and 23)
// show the instrument's program and link codes. Runs on the link's thread. → the parse's result.
int InterrogateERecLayout(vekInst& inst, ScreenItems& items);

// A stale layout (the reply carried the stale mark): "ERec Layout" again and, when it answers,
// its parse. → 0 after a parse, else the command's or the parse's failure.
int RereadERecLayout(vekInst& inst, ScreenItems& items);
