// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/product.h"

#include "base/fixed_text.h"
#include "base/version_table.h"

// Supplies the program's name and version. The version getters go through Entry, which fills the
// text and returns true, or leaves it untouched and returns false when there is no value or
// SetAbsent is on. ReadProductVersion copies what it gets into the globals, which otherwise keep
// their values.
std::string product_name = "Tavox";
std::string product_version;
// The About box and the console banner say the same, as the package's copyright file does.
const char* const kProductNotice =
    "Copyright (c) 2026 Quillon. Free software under the GNU GPL, version 3 or later; no warranty.";

namespace {
bool absent = false;

bool Entry(const char* value, std::string& text) {
  if (absent || !value) return false;
  text = value;
  return true;
}
}  // namespace

ProjectRCVersion::ProjectRCVersion() = default;
bool ProjectRCVersion::ProductName(std::string& text) const { return Entry("TAVOX", text); }
bool ProjectRCVersion::ProductVersion(std::string& text) const { return Entry(TAVOX_VERSION_TEXT, text); }
bool ProjectRCVersion::LegalCopyright(std::string& text) const { return Entry(kProductNotice, text); }
bool ProjectRCVersion::SpecialBuild(std::string& text) const { return Entry(nullptr, text); }
void ProjectRCVersion::SetAbsent(bool a) { absent = a; }

void ReadProductVersion() {
  ProjectRCVersion version;
  std::string text;
  // The capacities count a terminator, so at most 7 characters of name and 8 of version remain.
  if (version.ProductName(text)) product_name = CutText(text, 8);
  if (version.ProductVersion(text)) product_version = CutText(text, 9);
}
