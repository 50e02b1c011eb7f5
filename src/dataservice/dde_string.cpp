// SPDX-License-Identifier: GPL-3.0-or-later
#include "dataservice/dde_string.h"

#include "dataservice/dde_strings.h"

TDDEString::TDDEString(HSZ hsz) {
  if (!hsz) return;
  // The handle may end between the two questions: the copy is what the text was.
  text_ = DdeStrings().Text(hsz);
}

bool TDDEString::operator==(std::string_view other) const { return DdeNamesEqual(text_, other); }
