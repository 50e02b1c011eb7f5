#pragma once
#include <string>

// The working directory every file of the program lives in; always ends in '/'.
extern std::string tavox_path;
// Sets tavox_path from $TAVOX or the current directory, as start-up does.
void InitWorkingDirectory();
// Working directory + file name.
std::string WorkPath(const std::string& file_name);
