// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/display_text.h"

namespace {
// Windows-1252 bytes 0x80-0x9F; the rest of the upper half equals Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
}  // namespace

// Gives one UTF-16 unit for each byte, so an index into the bytes is also valid in the result.
QString DisplayText(const std::string& bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (unsigned char c : bytes) {
    switch (c) {
      case 2: out += QChar(0x2082); break;  // subscript 2
      case 3: out += QChar(0x2083); break;  // subscript 3
      case 4: out += QChar(0x2093); break;  // subscript x
      case 5: out += QChar(0x209C); break;  // subscript t
      default:
        // Only 0x80-0x9F needs the table: 0x85 takes entry 5, while 0xE9 goes straight to U+00E9.
        if (c >= 0x80 && c < 0xA0)
          out += QChar(kCp1252High[c - 0x80]);
        else
          out += QChar(c);
    }
  }
  return out;
}

// Works by UTF-16 unit, so a character stored as a surrogate pair becomes two '?'.
std::string BytesFromDisplay(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    char byte = '?';
    switch (u) {
      case 0x2082: byte = 2; break;
      case 0x2083: byte = 3; break;
      case 0x2093: byte = 4; break;
      case 0x209C: byte = 5; break;
      default:
        // U+0080-U+009F must not pass as bytes, since those values mean other characters in
        // Windows-1252; they fail the search below and stay '?'.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
          byte = static_cast<char>(u);
        } else {
          // U+FFFD fills several undefined slots, so it is excluded; otherwise it would turn into
          // the last such byte.
          for (int i = 0; i < 32; i++)
            if (kCp1252High[i] == u && u != 0xFFFD) byte = static_cast<char>(0x80 + i);
        }
    }
    out += byte;
  }
  return out;
}
