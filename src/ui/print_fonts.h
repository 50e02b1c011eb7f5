// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFont>

// The faces of the printed pages: a fixed-pitch "Courier" for records and console lines, a
// sans "Arial" for titles; sizes in the pages' units (screen pixels).
QFont PrintFont(const char* face, int pixels, bool bold);
// Height of a printed line: the face's height plus its leading (10 when it cannot be measured).
double PrintLineHeight(const QFont& font);
