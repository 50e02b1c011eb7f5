// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/screen_parse.h"

#include <algorithm>
#include <cstring>

#include "base/messages.h"

namespace {
// Turns a screen description into configured items and buttons, one line per slot.
// ParseScreenDescription walks the slots and holds the reading position; ParseItemLine reads one
// line through a LineReader, moves the position on and lets CheckItem correct the numbers;
// ApplyItemLine then rewrites the slot. Reading is lenient: a missing part keeps its default, and
// a character that fits no part ends the item, so the next slot starts at that character.
constexpr size_t kTextPartMax = 127;    // name, label, translations, selections, picture, command, extra
// The cap lets a parsed number be cast to int32_t without changing sign and keeps the
// multiplications far from overflow.
constexpr uint32_t kNumberMax = 9999999;  // seven digits

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reading position in one item line. The parts stop at a line feed or carriage return whatever
// the separator, and at the separator itself.
class LineReader {
 public:
  LineReader(std::string_view text, size_t at, char separator) : t_(text), p_(at), sep_(separator) {}
  size_t at() const { return p_; }
  char Peek() const { return p_ < t_.size() ? t_[p_] : '\0'; }
  // Peek gives a zero byte past the end of the text, so the end of the text and a stored zero byte
  // end the line alike.
  bool AtLineEnd() const {
    const char c = Peek();
    return c == '\0' || c == '\n' || c == '\r' || c == sep_;
  }
  // A line-ending character is refused even when it is the one asked for: with ';' as the
  // separator, Take(';') returns false and the position stays.
  bool Take(char c) {
    if (AtLineEnd() || Peek() != c) return false;
    ++p_;
    return true;
  }
  bool TakeOneOf(const char* set, char* which) {
    const char c = Peek();
    // strchr also finds the terminator of the set itself, so a zero byte has to be ruled out
    // first; AtLineEnd does that.
    if (AtLineEnd() || !std::strchr(set, c)) return false;
    *which = c;
    ++p_;
    return true;
  }
  // The text up to `stop` or the line end; the first 127 characters are kept.
  std::string Until(char stop) {
    std::string s;
    while (!AtLineEnd() && Peek() != stop) {
      // Characters beyond the limit are dropped but still passed over, so the position ends at the
      // stop character however long the part is.
      if (s.size() < kTextPartMax) s += Peek();
      ++p_;
    }
    return s;
  }
  // Decimal digits, saturating at seven; false when there are none.
  bool Number(uint32_t& value) {
    // Without digits, value keeps what it held. Callers set it to 0 beforehand where a missing
    // number shall count as 0.
    if (!IsDigit(Peek())) return false;
    uint64_t v = 0;
    while (IsDigit(Peek())) {
      // The cap is applied at each digit: 12345678 grows to 1234567, then is cut to 9999999, and
      // further digits leave it there.
      v = std::min<uint64_t>(v * 10 + static_cast<unsigned>(Peek() - '0'), kNumberMax);
      ++p_;
    }
    value = static_cast<uint32_t>(v);
    return true;
  }
  // The item as written, for the messages: from its start to the end of its line.
  std::string LineFrom(size_t start) const {
    size_t e = start;
    while (e < t_.size() && t_[e] != '\n' && t_[e] != '\r' && t_[e] != '\0' && t_[e] != sep_) ++e;
    return std::string(t_.substr(start, e - start));
  }

 private:
  std::string_view t_;
  size_t p_;
  char sep_;
};

std::vector<std::string> BlankWords(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    // Leading, trailing and doubled blanks give no empty word.
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// A selection word as the C library reads a number: sign and digits, 0 when there are none.
int32_t SelectionValue(const std::string& word) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
  int64_t v = 0;
  while (i < word.size() && IsDigit(word[i])) v = std::min<int64_t>(v * 10 + (word[i++] - '0'), kNumberMax);
  // Reading stops at the first character that is no digit: "-12a" gives -12.
  return static_cast<int32_t>(negative ? -v : v);
}

void CheckItem(ItemLine& item, unsigned max_data, const std::string& line) {
  // The highest field number allowed is max_data + 2: with 10 data fields, 12 is accepted, while
  // 13 is reported and becomes 12.
  const int fields = static_cast<int>(max_data) + 2;
  const char* text = line.c_str();
  if (item.has_field && item.field == 0) {
    ErrorMsg("Value %d cannot be 0: %s", 0, text);
    item.field = 1;
  }
  if (static_cast<int64_t>(item.field) > fields) {
    ErrorMsg("Value %d cannot be more than %d: %s", static_cast<int>(item.field), fields, text);
    item.field = static_cast<uint32_t>(std::max(fields, 0));
  }
  if (item.bit_start > 32) {
    ErrorMsg("Bitfield start %d cannot be greater than 32: %s", item.bit_start, text);
    item.bit_start = 32;
  }
  if (item.bit_end > 32) {
    ErrorMsg("Bitfield end %d cannot be greater than 32: %s", item.bit_end, text);
    item.bit_end = 32;
  }
  if (item.indirect) {
    if (item.precision > fields) {
      ErrorMsg("Indirect precision specifier %d cannot be greater than number of fields %d: %s", item.precision,
               fields, text);
      item.precision = fields;
    }
    // A '*' without digits arrives here as 0, so it is reported and becomes 3.
    if (item.precision < 3) {
      ErrorMsg("Indirect precision specifier %d cannot be less than 3: %s", item.precision, text);
      item.precision = 3;
    }
  } else if (item.precision > 10) {
    ErrorMsg("Precision specifier %d cannot be greater than 10: %s", item.precision, text);
    item.precision = 10;
  }
  if (item.has_alarm) {
    if (static_cast<int64_t>(item.alarm_source) > fields) {
      ErrorMsg("Alarm source %d cannot be greater than number of fields %d: %s", static_cast<int>(item.alarm_source),
               fields, text);
      item.alarm_source = static_cast<uint32_t>(std::max(fields, 0));
    }
    if (item.alarm_source < 3) {
      ErrorMsg("Alarm source %d cannot be less than 3: %s", static_cast<int>(item.alarm_source), text);
      item.alarm_source = 3;
    }
    // ApplyItemLine shifts a 32-bit one by this number, and a shift by 32 or more would be
    // undefined.
    if (item.alarm_bit > 31) {
      ErrorMsg("Alarm bitfield %d cannot be greater than 31: %s", item.alarm_bit, text);
      item.alarm_bit = 31;
    }
  }
}
}  // namespace

// The optional parts are tried once each, in the order of the grammar, so a part written out of
// turn ends the item. "T:5.0-3d{Off On}" gives the name T, field 5, bits 0 to 3, format d and two
// translations.
ItemLine ParseItemLine(std::string_view text, size_t& at, char separator, unsigned max_data) {
  ItemLine item;
  LineReader r(text, at, separator);
  const size_t start = at;
  item.name = r.Until(':');
  if (r.Take(':')) {
    if (r.Take('"')) {
      item.has_label = true;
      item.label = r.Until('"');
      r.Take('"');
    } else {
      uint32_t n = 0;
      item.has_field = r.Number(n);
      item.field = n;
      if (r.Take('.')) {
        item.has_bitfield = true;
        n = 0;
        r.Number(n);
        // A single bit number is both start and end: ".4" means 4 to 4 until a following "-7"
        // moves the end.
        item.bit_start = item.bit_end = static_cast<int32_t>(n);
        if (r.Take('-')) {
          n = 0;
          r.Number(n);
          item.bit_end = static_cast<int32_t>(n);
        }
      }
      char c = 0;
      if (r.TakeOneOf("sxdfb", &c)) {
        item.format = c;
        // Digits count as a precision after f and b only; in "d2" the 2 fits no part and ends the
        // item. An f without digits keeps -1, no precision.
        if ((c == 'f' || c == 'b') && r.Number(n)) item.precision = static_cast<int32_t>(n);
        if (c == 'f' && r.Take('*')) {
          n = 0;
          r.Number(n);
          item.precision = static_cast<int32_t>(n);
          item.indirect = true;
        }
      }
      if (r.Take('@')) {
        item.has_alarm = true;
        n = 0;
        r.Number(n);
        item.alarm_source = n;
        if (r.Take('.')) {
          n = 0;
          r.Number(n);
          item.alarm_bit = static_cast<int32_t>(n);
        }
      }
      if (r.Take('{')) {
        item.has_translations = true;
        for (std::string& w : BlankWords(r.Until('}'))) {
          // Blanks separate the translations, so an underscore stands for a blank inside one:
          // "Not_ready" becomes "Not ready".
          std::replace(w.begin(), w.end(), '_', ' ');
          item.translations.push_back(std::move(w));
        }
        r.Take('}');
      }
      if (r.Take('(')) {
        item.has_selections = true;
        for (const std::string& w : BlankWords(r.Until(')'))) item.selections.push_back(SelectionValue(w));
        r.Take(')');
      }
      if (r.TakeOneOf("BILNT", &c)) {
        item.kind = c;
        if (c == 'B') {
          item.picture = r.Until(';');
          r.Take(';');
        }
        item.command = r.Until('|');
        // A zero byte already ends the line, so this stop character takes all that is left of it.
        if (r.Take('|')) item.extra = r.Until('\0');
      }
    }
  }
  at = r.at();
  // One separator is passed, not a run of them, so a second one directly after it makes the next
  // slot an empty, hidden item.
  if (at < text.size() && text[at] == separator) ++at;
  CheckItem(item, max_data, r.LineFrom(start));
  return item;
}

void ApplyItemLine(const ItemLine* line, int index, ScreenItems& items) {
  ScreenItem& item = items.items[index];
  ItemButton& button = items.buttons[index];
  // Starting from the defaults clears whatever an earlier description left in the item.
  item = ScreenItem{};
  // The button's other members keep their former values until a line with a kind replaces them.
  button.visible = false;
  if (!line) return;

  item.hidden = line->name.empty() && !line->has_field && line->label.empty();
  item.SetName(line->name);
  item.SetValue(line->label);
  item.has_name = !item.name.empty();
  item.has_value = line->has_field || line->has_label;
  // Field 0 marks a label, which ItemKindsText reports as text and not as a number.
  item.field = line->has_label ? 0 : line->field;
  item.format = line->format;
  item.precision = line->precision;
  item.indirect = line->indirect;
  item.has_bitfield = line->has_bitfield;
  item.bit_start = line->bit_start;
  item.bit_end = line->bit_end;

  item.translations = line->translations;
  if (item.n_translations() > kMaxTranslations) {
    ErrorMsg("Too many translations!");
    item.translations.resize(kMaxTranslations);
  }
  if (line->has_selections) {
    item.selections = line->selections;
    if (item.n_selections() > kMaxSelections) {
      ErrorMsg("Too many selections!");
      item.selections.resize(kMaxSelections);
    }
  } else if (line->has_translations) {
    // Translations without a selection list offer each translated value: two texts give the
    // selections 0 and 1. The list was cut to its limit above, so this one stays within it too.
    for (int i = 0; i < item.n_translations(); i++) item.selections.push_back(i);
  }
  // A selection without a translation of its own offers its number.
  for (int32_t s : item.selections)
    item.choices.push_back(s >= 0 && s < item.n_translations() ? item.translations[s] : std::to_string(s));
  item.has_translations = line->has_translations;
  item.text_selection = false;

  if (line->has_alarm) {
    item.has_alarm = true;
    // The pair's high bit of bit 31 lies outside the 32-bit value: such an alarm has none.
    item.alarm_low = 1u << line->alarm_bit;
    // Bit 4 gives the masks 0x10 and 0x20.
    item.alarm_high = line->alarm_bit < 31 ? 1u << (line->alarm_bit + 1) : 0u;
    item.alarm_source = line->alarm_source;
  }

  if (line->kind) {
    button.visible = true;
    button.kind = line->kind;
    button.picture = line->picture;
    button.command = line->command;
    button.extra = line->extra;
    button.item = index;
    // The kind has the last word on the two flags, so this must come after they are set. 'L' and
    // 'N' clear both, while the choices already built from the translations stay.
    switch (line->kind) {
      case 'I': item.has_translations = true; break;
      case 'T': item.text_selection = true; break;
      case 'L':
      case 'N':
        item.has_translations = false;
        item.text_selection = false;
        break;
      default: break;
    }
  }
}

int ParseScreenDescription(std::string_view text, char separator, unsigned max_data, ScreenItems& items) {
  // The loop is held to the slots of the arrays, while the column split below follows n_items, as
  // ItemLayout does.
  const int n = std::min(items.n_items, kItemSlots);
  const int half = items.n_items / 2;
  // The text ends at its first zero byte, as a reply buffer does.
  text = text.substr(0, text.find('\0'));
  size_t at = 0;
  for (int slot = 0; slot < n; slot++) {
    if (at < text.size() && text[at] == '\r') {
      ApplyItemLine(nullptr, slot, items);
      continue;
    }
    if (at < text.size() && text[at] == '\f') {
      // With 44 items and a form feed met at slot 5, slots 5 to 21 are emptied and slot 22 passes
      // it and reads on.
      if (slot < half) {
        ApplyItemLine(nullptr, slot, items);
        continue;
      }
      ++at;
      if (at < text.size() && text[at] == '\r') return 0;
    }
    // A text that runs out early empties the slots that remain, so that they do not show items of
    // a former description.
    if (at >= text.size()) {
      ApplyItemLine(nullptr, slot, items);
      continue;
    }
    const ItemLine line = ParseItemLine(text, at, separator, max_data);
    ApplyItemLine(&line, slot, items);
  }
  return 0;
}
