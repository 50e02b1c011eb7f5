// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// The working directory every file of the program lives in; always ends in '/'.
extern std::string tavox_path;
// Sets tavox_path from $TAVOX (when set and not empty) or the current directory, as start-up does.
void InitWorkingDirectory();
// Why the working directory cannot hold the program's files (it is missing, no folder, or not
// writable), naming it; empty when it can.
std::string WorkingDirectoryProblem();
// Working directory + file name.
std::string WorkPath(const std::string& file_name);
