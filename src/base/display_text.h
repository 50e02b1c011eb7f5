// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <string>

// The one place where the program's bytes become screen text: bytes 2, 3, 4, 5 are the fonts'
// subscript 2, 3, x and t; everything else is Windows-1252.
QString DisplayText(const std::string& bytes);

// The way back, for what the user types into the program's texts: the subscript characters
// become bytes 2, 3, 4, 5; characters Windows-1252 cannot hold become '?'.
std::string BytesFromDisplay(const QString& text);
