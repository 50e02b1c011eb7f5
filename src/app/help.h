// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// Opens the program's HTML help in the desktop's browser, without waiting. When no browser
// takes it, a message box says so and names the file.
void OpenHelp();
// Where the help's first page is: the installed copy, else the one in the source tree.
std::string HelpIndexPath();
// Tests replace the browser.
using HelpOpener = void (*)(const std::string& path);
void SetHelpOpener(HelpOpener opener);
