// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QList>

#include "base/messages.h"
#include "base/work_dir.h"

// Registers the program's two screen faces and fills a table of up to four sizes for each.
// LoadFonts() adds the faces before it fills the tables, because Fill() asks Qt's font database
// which sizes a face has. UnloadFonts() removes the registered files and empties the tables.
std::vector<FontEntry> fixed_fonts;
std::vector<FontEntry> sans_fonts;

namespace {
std::vector<int> loaded_ids;

// The faces are the program's own names: a file in the working directory supplies them, else the
// DejaVu faces stand in.
void AddFace(const char* file, const char* face, const char* substitute) {
  const std::string path = WorkPath(file);
  int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
  // Qt returns -1 when the file cannot be loaded; valid ids are kept for UnloadFonts().
  if (id >= 0) {
    loaded_ids.push_back(id);
    DebugMsg("Font file %s successfully loaded.", path.c_str());
  } else {
    DebugMsg("No font file %s; using %s for %s.", path.c_str(), substitute, face);
  }
  // Set in both cases, since Qt turns to the substitute only when the face itself is missing.
  QFont::insertSubstitution(face, substitute);
}

void Fill(std::vector<FontEntry>& table, const char* face) {
  table.clear();
  QList<int> sizes = QFontDatabase::pointSizes(face);
  // Used when the database knows no sizes for the face, so the table is never left empty.
  if (sizes.isEmpty()) sizes = {8, 10, 12, 14};
  for (int size : sizes) {
    if (table.size() == 4) break;
    QFont f(face);
    // Turns points into pixels by about 4/3 in whole numbers: 8, 10, 12 and 14 become 10, 13, 16
    // and 18.
    f.setPixelSize(size + size / 3);
    const int32_t height = f.pixelSize();
    table.push_back({f, height, face});
    DebugMsg("%s %d", face, height);
  }
}
}  // namespace

void LoadFonts() {
  AddFace("veksans.fon", "VEKSans", "DejaVu Sans");
  AddFace("vekfix.fon", "VEKFix", "DejaVu Sans Mono");
  Fill(fixed_fonts, "VEKFix");
  Fill(sans_fonts, "VEKSans");
  DebugMsg("n_fix_fonts:  %d", static_cast<int>(fixed_fonts.size()));
  DebugMsg("n_sans_fonts: %d", static_cast<int>(sans_fonts.size()));
}

void UnloadFonts() {
  for (int id : loaded_ids) QFontDatabase::removeApplicationFont(id);
  loaded_ids.clear();
  fixed_fonts.clear();
  sans_fonts.clear();
}
