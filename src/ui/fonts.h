// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFont>
#include <string>
#include <vector>

// The program's two screen faces, "VEKSans" and "VEKFix", in up to four sizes each.
struct FontEntry {
  QFont font;
  int32_t height;
  std::string face;
};
extern std::vector<FontEntry> fixed_fonts;
extern std::vector<FontEntry> sans_fonts;

// Makes both faces usable: font files of those names in the working directory when present,
// the installed DejaVu faces otherwise; then fills the two tables.
void LoadFonts();
void UnloadFonts();
