#include "base/product.h"

#include "base/fixed_text.h"
#include "base/version_table.h"

std::string product_name = "Tavox";
std::string product_version;
const char* const kProductNotice = "Copyright (c) 2026 Quillon. Free software for air-quality stations.";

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
bool ProjectRCVersion::LegalCopyright(std::string& text) const {
  return Entry("Copyright \xA9 2026 Quillon. All rights reserved.", text);
}
bool ProjectRCVersion::SpecialBuild(std::string& text) const { return Entry(nullptr, text); }
void ProjectRCVersion::SetAbsent(bool a) { absent = a; }

void ReadProductVersion() {
  ProjectRCVersion version;
  std::string text;
  if (version.ProductName(text)) product_name = CutText(text, 8);
  if (version.ProductVersion(text)) product_version = CutText(text, 9);
}
