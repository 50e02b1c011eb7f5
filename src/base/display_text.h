#pragma once
#include <QString>
#include <string>

// The one place where the program's bytes become screen text: bytes 2, 3, 4, 5 are the fonts'
// subscript 2, 3, x and t; everything else is Windows-1252.
QString DisplayText(const std::string& bytes);
