// SPDX-License-Identifier: GPL-3.0-or-later
#include "dataservice/record_item.h"

#include <climits>

namespace {
constexpr size_t kMaxNameLetters = 98;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(std::string_view text, size_t& pos) {
  while (pos < text.size() && IsBlank(text[pos])) pos++;
}

// Decimal digits at `pos` → false when there are none.
bool ReadNumber(std::string_view text, size_t& pos, unsigned& value) {
  if (pos >= text.size() || !IsDigit(text[pos])) return false;
  unsigned long long v = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    v = v * 10 + static_cast<unsigned>(text[pos] - '0');
    // Capping at each digit keeps v small enough that the next v * 10 + 9 cannot overflow, however
    // long the digit run: 4294967296 becomes 4294967295, and later digits leave it there.
    if (v > UINT_MAX) v = UINT_MAX;
  }
  value = static_cast<unsigned>(v);
  return true;
}
}  // namespace

bool ParseRecordItem(std::string_view item, RecordItem& out) {
  // Resetting first means a refused item leaves the defaults, not values from an earlier parse.
  out = RecordItem{};
  size_t pos = 0;
  SkipBlanks(item, pos);
  std::string name;
  while (pos < item.size() && IsLetter(item[pos]) && name.size() < kMaxNameLetters) {
    char c = item[pos++];
    name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  if (name != "srec" && name != "lrec") return false;
  out.store = name;

  SkipBlanks(item, pos);
  // The range is optional: a bare "srec" succeeds here with first 0 and count 1.
  if (pos >= item.size() || item[pos] != '(') return true;
  pos++;
  SkipBlanks(item, pos);
  if (!ReadNumber(item, pos, out.first)) return true;
  SkipBlanks(item, pos);
  if (pos >= item.size() || item[pos] != ',') return true;
  pos++;
  SkipBlanks(item, pos);
  // The result is ignored because ReadNumber leaves its output alone when it finds no digit:
  // "lrec(2,)" keeps count 1, while "lrec(2,0)" gives count 0.
  ReadNumber(item, pos, out.count);
  return true;
}
