// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <cstring>
#include <string>

#include "base/messages.h"
#include "instrument/inst.h"

namespace {
// The instruments' words: the processor program, the communication-link program, the family.
constexpr const char* kProcessor = "processor";
// Both marker words must be present in a reply without the family word, or the instrument stays
// unidentified.
constexpr const char* kClink = "clink";
constexpr const char* kFamily = "Ostrine";

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reading position in the reply; every access past the end sees a zero.
struct Cursor {
  // Held by reference, so the string must outlive the cursor.
  const std::string& text;
  size_t at;
  char Peek(size_t ahead = 0) const { return at + ahead < text.size() ? text[at + ahead] : '\0'; }
  // Past the rest of the current word, then past the spaces.
  void SkipWordAndSpaces() {
    while (at < text.size() && text[at] != ' ' && !IsLineEnd(text[at])) at++;
    while (Peek() == ' ') at++;
  }
  void SkipSpaces() {
    while (Peek() == ' ') at++;
  }
  // The leading number as the C library reads one (sign, digits), 0 when there is none; a long
  // run of digits stops growing it at nine of them instead of overflowing.
  int Number() const {
    size_t i = at;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    while (i < text.size() && IsDigit(text[i]) && value < 100000000) value = value * 10 + (text[i++] - '0');
    return static_cast<int>(negative ? -value : value);
  }
  // A two-digit field.
  int TwoDigits() const {
    int value = 0;
    for (size_t i = 0; i < 2 && IsDigit(Peek(i)); i++) value = value * 10 + (Peek(i) - '0');
    return value;
  }
  // Stops at the end of the text, so `at` stays a valid start for substr, which throws on a
  // position past the end.
  void Step(size_t n) { at = at + n < text.size() ? at + n : text.size(); }
};

// Newer shape: model, two variant letters, three two-digit numbers.
void ReadNewer(Cursor c, int& model, int& variant, std::array<int, 3>& version, std::string& code, char kind) {
  c.SkipWordAndSpaces();
  model = c.Number();
  // Number does not move the cursor, so the width comes from the value: model 8 steps over one
  // digit, 42 over two, 100 and up over three.
  c.Step(model < 10 ? 1 : model < 100 ? 2 : 3);
  char first = c.Peek(0), second = c.Peek(1);
  // The first letter goes in the low byte, the second in the high one: 'P' and 'S' give 0x5350.
  // kNoVariant and LogFileName rely on this order.
  variant = static_cast<uint8_t>(first) | static_cast<uint8_t>(second) << 8;
  c.Step(2);
  // The step is two characters even when TwoDigits stopped early, so the fields keep their
  // columns: "010203" reads as 1, 2, 3.
  for (int& number : version) {
    number = c.TwoDigits();
    c.Step(2);
  }
  char text[vekInst::kIdentitySize];
  // A missing letter is written as a space because a zero byte would end the text early. Model 42,
  // "PS", 1, 2, 3 and kind 'P' give " 42PS010203P".
  snprintf(text, sizeof text, "%3d%c%c%02d%02d%02d%c", model, first ? first : ' ', second ? second : ' ',
           version[0], version[1], version[2], kind);
  code = text;
}

// Older programs give one letter, which is widened to the same packed pair the newer shape yields:
// 'P' becomes "PS", 0x5350. An unlisted letter counts as no variant.
uint16_t OlderVariant(char letter) {
  switch (letter) {
    case 'F': return 'F' | 'G' << 8;
    case 'H': return 'H' | 'L' << 8;
    case 'P': return 'P' | 'S' << 8;
    case 'T': return 'T' | 'L' << 8;
    default: return vekInst::kNoVariant;
  }
}

std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || IsLineEnd(text.back()))) text.pop_back();
  return text;
}
}  // namespace

// Tries the family word first, then needs both marker words; the last letter of the clink part
// then tells the newer shape from the older one.
int vekInst::ParseProgramNo(const char* reply) {
  DebugMsg("ParseProgramNo(%s)", reply);
  std::string text = reply;
  // Without a newline find gives npos and the whole reply is kept. A '\r' can remain, hence the
  // line-end tests further on.
  text = text.substr(0, text.find('\n'));
  const size_t ploc = text.find(kProcessor);
  const size_t cloc = text.find(kClink);
  const size_t family = text.find(kFamily);
  // A TCP/IP instrument (-1) has no address to take a model from or to append.
  const int short_address = address >= 0 ? (address & 0x7F) : -1;

  if (family != std::string::npos) {
    size_t start = family + strlen(kFamily);
    if (start < text.size() && text[start] == ' ') start++;
    size_t end = start;
    while (end < text.size() && text[end] != ' ' && !IsLineEnd(text[end])) end++;
    std::string word = text.substr(start, end - start);
    inst_name = word.substr(0, kIdentitySize - 1);
    // The model is the number the word starts with, 0 when it starts with a letter: "210x" gives
    // the name "210x" and model 210.
    inst_model = Cursor{word, 0}.Number();
    family_flag = 1;
    program_code = text.substr(0, end).substr(0, kIdentitySize - 1);
    return 0;
  }

  family_flag = 0;
  if (ploc == std::string::npos || cloc == std::string::npos) {
    DebugMsg("Error in ParseProgramNo(%s): either ploc or cloc is null", reply);
    inst_name = "Unidentified";
    inst_variant = kNoVariant;
    DebugMsg("inst_variant: %u", static_cast<unsigned>(inst_variant));
    DebugMsg("inst_name: \"%s\"", inst_name.c_str());
    return -1;
  }

  // Trimmed so that trailing spaces or a '\r' cannot hide the final 'L' that marks the newer
  // shape.
  const std::string clink_text = TrimRight(text.substr(cloc));
  if (!clink_text.empty() && clink_text.back() == 'L') {
    ReadNewer(Cursor{text, ploc}, inst_model, inst_variant, program_version, program_code, 'P');
    ReadNewer(Cursor{text, cloc}, clink_model, clink_variant, clink_version, clink_code, 'L');
    DebugMsg("inst_variant: %u", static_cast<unsigned>(inst_variant));
  } else {
    Cursor c{text, ploc};
    c.SkipWordAndSpaces();
    inst_model = c.Number();
    if (inst_model != 0) {
      // The older shape has a two-digit model. The cursor is left on the variant letter, so
      // program_code below begins with that letter.
      c.Step(2);
      c.SkipSpaces();
      inst_variant = OlderVariant(c.Peek());
    } else {
      // Without a model number the address stands in: 0x80 | 42 gives model 42, while address 0 or
      // a TCP/IP instrument gives 0.
      inst_model = short_address > 0 ? short_address : 0;
      inst_variant = kNoVariant;
    }
    // Drops the spaces before the clink part. Stopping at c.at also covers a clink word that comes
    // first in the reply: the code is then empty and the subtraction cannot wrap.
    size_t code_end = cloc;
    while (code_end > c.at && text[code_end - 1] == ' ') code_end--;
    program_code = code_end > c.at ? text.substr(c.at, code_end - c.at).substr(0, kIdentitySize - 1) : "";

    Cursor l{text, cloc};
    l.SkipWordAndSpaces();
    clink_model = l.Number();
    if (clink_model == 0) {
      clink_model = short_address > 0 ? short_address : 0;
    } else {
      l.Step(2);
      if (l.Peek() == ' ' || l.Peek() == 'L') l.Step(1);
    }
    std::string code;
    // The link code ends at a '*', at a line end or after 15 characters, whichever comes first.
    for (size_t i = l.at; i < text.size() && code.size() < kIdentitySize - 1; i++) {
      if (text[i] == '*' || IsLineEnd(text[i])) break;
      code += text[i];
    }
    clink_code = TrimRight(code);
    DebugMsg("inst_variant (A) = %d", inst_variant);
  }

  char name[kIdentitySize];
  if (inst_variant == kNoVariant)
    snprintf(name, sizeof name, "%dC", inst_model);
  else
    snprintf(name, sizeof name, "%dC-%c%c", inst_model, inst_variant & 0xFF, inst_variant >> 8 & 0xFF);
  inst_name = name;
  // The address is added only when it differs from the model: model 42 with variant "PS" is
  // "42C-PS" at address 42 and "42C-PS/7" at address 7.
  if (short_address >= 0 && short_address != inst_model) {
    snprintf(name, sizeof name, "/%d", short_address);
    inst_name = (inst_name + name).substr(0, kIdentitySize - 1);
  }
  DebugMsg("inst_name: \"%s\"", inst_name.c_str());
  return 0;
}
