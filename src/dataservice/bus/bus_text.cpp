// SPDX-License-Identifier: GPL-3.0-or-later
#include "dataservice/bus/bus_text.h"

namespace {
// Windows-1252 bytes 0x80-0x9F; the rest of the upper half equals Latin-1.
const char16_t kHigh[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// What each byte becomes on the bus.
struct ByteTable {
  char16_t to[256];
  ByteTable() {
    for (int c = 0; c < 256; ++c) to[c] = static_cast<char16_t>(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c);
    to[2] = u'2';
    to[3] = u'3';
    to[4] = u'x';
    to[5] = u't';
  }
};
const ByteTable kBytes;
}  // namespace

QString BusText(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  // Filled in place: long record answers are hundreds of kilobytes.
  QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* to = out.data();
  for (unsigned char c : bytes) *to++ = QChar(kBytes.to[c]);
  return out;
}

std::string ProgramBytes(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    char byte = '?';
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      byte = static_cast<char>(u);
    } else {
      for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u && u != 0xFFFD) byte = static_cast<char>(0x80 + i);
    }
    out += byte;
  }
  return out;
}
