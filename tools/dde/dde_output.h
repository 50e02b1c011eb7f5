// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <string>

// How tavox-dde writes the service's texts. Line ends "\r\n" become "\n". On a terminal every
// other control character but the tab (and, for several lines, the line feed) is shown as
// \xNN or \uNNNN, so an instrument's text cannot steer the terminal. `one_line` also shows
// line breaks that way, for one advise per line.
std::string ShownText(const QString& text, bool terminal, bool one_line);

// The moment as ISO 8601 local time with milliseconds and the offset from UTC.
std::string IsoTimeNow();
