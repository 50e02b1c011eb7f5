// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// Opens the program's HTML help in the desktop's browser, without waiting, at a section when
// one is named. When no browser takes it, a message box says so and names the file.
void OpenHelp(const std::string& section = {});
// The help's section on a dialog (by its resource number), or an empty text for the top.
std::string HelpSectionOf(int resource_id);
// Where the help's first page is: the installed copy, else the one in the source tree.
std::string HelpIndexPath();
// Tests replace the browser; it gets the page's path, with "#section" when one is named.
using HelpOpener = void (*)(const std::string& path);
void SetHelpOpener(HelpOpener opener);
