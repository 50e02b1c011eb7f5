// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDBusMessage>
#include <QObject>
#include <QPalette>

// The desktop's light or dark colour scheme. Qt 6.5 and later follow it by themselves; before
// that the program asks the desktop portal (org.freedesktop.appearance color-scheme) and follows
// its changes. The program's own fixed colours (console, alarms, graph) are set where they are
// used and stay as they are.
enum class ColourScheme { kNoPreference, kDark, kLight };

// What the portal's color-scheme number means: 1 dark, 2 light, anything else no preference.
ColourScheme SchemeFromPortal(unsigned value);

// Makes the application's palette follow `scheme`: a dark palette for dark when the platform's
// palette is light; back to the platform's palette for light or no preference.
void ApplyColourScheme(ColourScheme scheme);

// Starts following the desktop's scheme; asks without waiting. Needs the application object.
void FollowDesktopColourScheme();

// Receives the portal's answers and its change signals.
class ColourSchemeFollower : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 public slots:
  void SettingChanged(const QDBusMessage& change);
};
