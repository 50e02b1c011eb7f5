// SPDX-License-Identifier: GPL-3.0-or-later
#include "dataservice/dde_strings.h"

namespace {
// Keeps one counted handle per text, with one index by folded key for ordinary names and another
// by exact key for service names. Create and CreateExact differ only in the key and index they
// give Make, which adds a reference to a known handle or enters a new one. Free removes the entry
// and its index key together when the count reaches 0.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}
}  // namespace

// Must fold the same letters as Folded, or comparing texts and comparing handles would disagree.
// Bytes outside A to Z have to match exactly.
bool DdeNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

HSZ TDDEStringTable::Create(std::string_view text) { return Make(text, Folded(text), false); }

HSZ TDDEStringTable::CreateExact(std::string_view text) { return Make(text, std::string(text), true); }

HSZ TDDEStringTable::Make(std::string_view text, std::string key, bool exact) {
  if (text.empty()) return 0;
  std::lock_guard lock(mutex_);
  auto& index = exact ? by_exact_ : by_folded_;
  if (auto it = index.find(key); it != index.end()) {
    // Creating "Topic" and then "TOPIC" gives one handle with two references and the text "Topic".
    entries_[it->second].refs++;
    return it->second;
  }
  // Handles are not reused while alive; after a wrap the numbers in use are skipped.
  while (next_ == 0 || entries_.count(next_)) next_++;
  HSZ hsz = next_++;
  // The key is copied here because the next line moves it away; Free needs the entry's copy to
  // clear the index.
  entries_.emplace(hsz, Entry{std::string(text), key, exact, 1});
  index.emplace(std::move(key), hsz);
  return hsz;
}

bool TDDEStringTable::Keep(HSZ hsz) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(hsz);
  if (it == entries_.end()) return false;
  it->second.refs++;
  return true;
}

void TDDEStringTable::Free(HSZ hsz) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(hsz);
  if (it == entries_.end()) return;
  if (--it->second.refs > 0) return;
  (it->second.exact ? by_exact_ : by_folded_).erase(it->second.key);
  entries_.erase(it);
}

std::string TDDEStringTable::Text(HSZ hsz) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(hsz);
  return it == entries_.end() ? std::string() : it->second.text;
}

size_t TDDEStringTable::Length(HSZ hsz) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(hsz);
  return it == entries_.end() ? 0 : it->second.text.size();
}

size_t TDDEStringTable::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

TDDEStringTable& DdeStrings() {
  // Built on first use, which C++ makes safe even when several threads arrive at once.
  static TDDEStringTable table;
  return table;
}
