// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

class QMessageBox;
class QWidget;

// Dialogs are at least as wide as their title needs, so the desktop never cuts it
// ("Instrum… sponse"): the text in the title face with room for the frame's icon and buttons.
int TitleFitWidth(const QString& title);
// Raises the window's minimum width to what its title needs.
void FitTitle(QWidget* window);
// The same for a message box, which lays itself out anew when shown and so is widened by a
// spacer in its own layout.
void FitTitle(QMessageBox& box);
