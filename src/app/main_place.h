// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QRect>
#include <QString>
#include <vector>

class QMainWindow;
struct Preferences;

// The main window reopens where it was: at its last size and position on its last screen, or
// maximised there (the first time, on the primary screen). The place is kept in tavox.ini.

struct ScreenArea {
  QString name;
  QRect area;  // the work area, without panels and docks
};

struct MainPlace {
  bool maximized = true;
  QRect screen;  // the work area it opens on
  QRect rect;    // its place when not maximised, wholly inside `screen`
};

// Where the kept place puts the window among these screens (the first is the primary): a
// screen that is gone gives the one that holds the place's centre, or the primary; a place
// that no longer fits is shrunk and moved into the work area.
MainPlace KeptMainPlace(const Preferences& kept, const std::vector<ScreenArea>& screens);

// Start-up, after the settings were read: puts the window at its kept place.
void RestoreMainPlace(QMainWindow& window);
// Notes the window's place in the settings → whether it differs from what they held.
bool NoteMainPlace(const QMainWindow& window);
// At the end: a place that changed goes into tavox.ini (when the file exists), with the file's
// other settings as they are now, so edits made to it meanwhile stay.
void SaveMainPlace(const QMainWindow& window);
