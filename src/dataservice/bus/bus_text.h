// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <string>
#include <string_view>

// Texts between the program's bytes (Windows-1252) and the bus's UTF-8 strings. Going out, the
// font bytes 2, 3, 4 and 5 become "2", "3", "x" and "t", as every text leaving the program
// carries them; a zero byte ends the text.
QString BusText(std::string_view bytes);
// Coming in: characters that Windows-1252 cannot hold become "?".
std::string ProgramBytes(const QString& text);
