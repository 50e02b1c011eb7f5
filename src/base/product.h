// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// The product's name and version for the console banner and the data service: start-up replaces
// them from the program's version information.
extern std::string product_name;     // 8
extern std::string product_version;  // 9
extern const char* const kProductNotice;

// The program's version information.
class ProjectRCVersion {
 public:
  ProjectRCVersion();
  bool ProductName(std::string& text) const;
  bool ProductVersion(std::string& text) const;
  bool LegalCopyright(std::string& text) const;
  bool SpecialBuild(std::string& text) const;
  // Tests stand in a program without version information.
  static void SetAbsent(bool absent);
};

// Start-up: take the name and version from the version information.
void ReadProductVersion();
