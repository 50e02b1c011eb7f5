// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "dataservice/dde_types.h"

// The string handles of the data service. One handle per text, texts compared without regard to
// case: the text first made keeps its case for as long as the handle lives. Handles count their
// references (Create and Keep add one, Free takes one away). Safe to use from any thread.
class TDDEStringTable {
 public:
  // The handle of `text`, one more reference → 0 for an empty text.
  HSZ Create(std::string_view text);
  // A handle for exactly this text, apart from the others: service names, whose case counts.
  HSZ CreateExact(std::string_view text);
  // One more reference to a live handle → false for an unknown handle.
  bool Keep(HSZ hsz);
  // One reference less; the handle ends with its last one.
  void Free(HSZ hsz);
  // The handle's text; empty for 0 or an unknown handle.
  std::string Text(HSZ hsz) const;
  // Length of the handle's text, 0 for 0 or an unknown handle.
  size_t Length(HSZ hsz) const;
  // Handles alive.
  size_t Size() const;

 private:
  struct Entry {
    std::string text;
    std::string key;
    bool exact = false;
    unsigned refs = 0;
  };
  HSZ Make(std::string_view text, std::string key, bool exact);
  mutable std::mutex mutex_;
  std::unordered_map<HSZ, Entry> entries_;
  std::unordered_map<std::string, HSZ> by_folded_;
  std::unordered_map<std::string, HSZ> by_exact_;
  HSZ next_ = 0xC000;
};

// The program's one table, shared by the server, its topics and the transport.
TDDEStringTable& DdeStrings();

// Texts compared as the data service compares names: ASCII letters without regard to case.
bool DdeNamesEqual(std::string_view a, std::string_view b);
