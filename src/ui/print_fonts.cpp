// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/print_fonts.h"

#include <QFontMetricsF>
#include <cstring>

// Builds the fonts of printed pages and measures their lines; the style hint steers Qt's
// substitute when the face is not installed, so Courier columns still line up.
QFont PrintFont(const char* face, int pixels, bool bold) {
  QFont font(face);
  font.setStyleHint(std::strcmp(face, "Courier") == 0 ? QFont::TypeWriter : QFont::SansSerif);
  if (std::strcmp(face, "Courier") == 0) font.setFixedPitch(true);
  font.setPixelSize(pixels);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

double PrintLineHeight(const QFont& font) {
  const QFontMetricsF fm(font);
  const double h = fm.height() + fm.leading();
  return h > 0 ? h : 10.0;
}
