// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/display_text.h"

namespace {
// Checks the conversion between stored bytes and screen text: table rows go to a QString and back,
// and one lossy string goes to bytes only.
struct Case {
  const char* bytes;
  const char16_t* shown;
};

TEST(DisplayText, BytesAndScreenTextRoundTrip) {
  const Case cases[] = {
      {"NO\x04", u"NOₓ"},
      {"SO\x02 \x05", u"SO₂ ₜ"},
      {"O\x03", u"O₃"},
      {"25\xB0" "C", u"25°C"},
      {"M\xFCnchen", u"München"},          // a location name with an umlaut
      {"\x80 \x99", u"€ ™"},               // the Windows-1252 upper half
  };
  for (const Case& c : cases) {
    const QString shown = DisplayText(c.bytes);
    EXPECT_EQ(shown, QString::fromUtf16(c.shown)) << c.bytes;
    EXPECT_EQ(BytesFromDisplay(shown), c.bytes) << c.bytes;
  }
}

TEST(DisplayText, CharactersTheBytesCannotHoldBecomeQuestionMarks) {
  // Only ó has a byte, 0xF3. The literal is split after it because "\xF3d" would read d as a hex
  // digit.
  EXPECT_EQ(BytesFromDisplay(QString::fromUtf16(u"Łódź 中")), "?\xF3" "d? ?");
}
}  // namespace
