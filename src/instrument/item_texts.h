// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "instrument/record_set.h"

// What an instrument's window shows of the current values, for the data service's items
// "ERecFields" (the names) and "ERec" (the values): tab-separated, in the same order, with the
// font bytes 2, 3, 4 and 5 as "2", "3", "x" and "t". The window implements it.
//
// Called on the service's thread (the window thread) with the instrument's stores locked;
// `erec` is the extended-record store as it stands, so an advise carries the row that caused it.
class vekItemTexts {
 public:
  virtual ~vekItemTexts() = default;
  virtual std::string ItemNamesText(const RecordSet& erec) = 0;
  virtual std::string ItemValuesText(const RecordSet& erec) = 0;
  // One letter per item of the texts above, in the same order: 'h' a heading (a name without a
  // value), 'n' a number from the record, 't' a text (a label such as a version, a state, a
  // time). Empty where the kinds are not known.
  virtual std::string ItemKinds() { return {}; }
};
