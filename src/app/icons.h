// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QIcon>

// The program's icons and tool bar images by resource number: 800 the program, 803-810 the
// instrument types, 811 a new instrument window, 812-816 the console, 2700-2710 the tool bar.
QIcon ResourceIcon(int id);
