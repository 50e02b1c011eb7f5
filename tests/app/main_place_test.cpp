// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_place.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include "settings/ini_file.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
// Checks where the main window opens, from the place kept in the preferences. Kept() builds such
// preferences for a table of made-up screens, which KeptMainPlace judges without any window. The
// other tests use real windows on the primary screen and the shared prefs: NoteMainPlace fills
// them, RestoreMainPlace applies them, and SaveMainPlace carries the place into the settings file.
Preferences Kept(bool maximized, QRect rect, const char* screen) {
  Preferences p;
  p.main_maximized = maximized;
  p.main_x = rect.x(), p.main_y = rect.y(), p.main_width = rect.width(), p.main_height = rect.height();
  p.main_screen = screen;
  return p;
}

TEST(MainPlace, TheKeptPlaceOnItsScreenWholeAndMaximisedTheFirstTime) {
  // A laptop's panel and an external screen to its left.
  const std::vector<ScreenArea> screens = {{"eDP-1", QRect(0, 0, 1920, 1050)}, {"HDMI-1", QRect(-1280, 0, 1280, 1024)}};
  // A window at x 3000 on no known screen goes to the primary one: 1920 - 800 gives x 1120, and y
  // 10 stays. One of 1500 x 1200 at (-1300, -20) exceeds its 1280 x 1024 screen both ways, so it
  // gets the whole area.
  struct Case {
    const char* what;
    Preferences kept;
    bool maximized;
    QRect screen, rect;
  } cases[] = {
      {"first start", Preferences(), true, screens[0].area, screens[0].area},
      {"as it was", Kept(false, {100, 50, 1200, 800}, "eDP-1"), false, screens[0].area, {100, 50, 1200, 800}},
      {"on the other screen", Kept(false, {-1200, 10, 800, 600}, "HDMI-1"), false, screens[1].area,
       {-1200, 10, 800, 600}},
      {"maximised on the other screen", Kept(true, {-1200, 10, 800, 600}, "HDMI-1"), true, screens[1].area,
       screens[1].area},
      {"screen renamed: the one holding it", Kept(false, {-1200, 10, 800, 600}, "DP-3"), false, screens[1].area,
       {-1200, 10, 800, 600}},
      {"screen gone: the primary, moved inside", Kept(false, {3000, 10, 800, 600}, "DP-3"), false, screens[0].area,
       {1120, 10, 800, 600}},
      {"larger than the screen: shrunk", Kept(false, {-1300, -20, 1500, 1200}, "HDMI-1"), false, screens[1].area,
       {-1280, 0, 1280, 1024}},
  };
  for (const Case& c : cases) {
    const MainPlace place = KeptMainPlace(c.kept, screens);
    EXPECT_EQ(c.maximized, place.maximized) << c.what;
    EXPECT_EQ(c.screen, place.screen) << c.what;
    EXPECT_EQ(c.rect, place.rect) << c.what;
  }
}

TEST(MainPlace, AWindowNotedAtTheEndReopensThere) {
  ResetGlobals();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Half the area's size at a small offset is sure to fit, so nothing has to be moved or shrunk
  // and the same rectangle must come back.
  const QRect kept(area.x() + 40, area.y() + 30, area.width() / 2, area.height() / 2);
  {
    // The inner block destroys this window before the next is made, so the place can pass between
    // them only through prefs.
    QMainWindow window;
    window.show();
    window.setGeometry(kept);
    EXPECT_TRUE(NoteMainPlace(window));
    EXPECT_FALSE(NoteMainPlace(window));  // nothing moved since
  }
  EXPECT_EQ(0, prefs.main_maximized);
  QMainWindow next;
  next.show();
  RestoreMainPlace(next);
  EXPECT_FALSE(next.isMaximized());
  EXPECT_EQ(kept, next.geometry());
}
TEST(MainPlace, SavedAtTheEndWithoutUndoingEditsMadeToTheFileMeanwhile) {
  ResetGlobals();
  TempWorkDir dir;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QMainWindow window;
  window.show();
  window.setGeometry(area.x() + 10, area.y() + 20, 400, 300);
  SaveMainPlace(window);
  EXPECT_FALSE(dir.Exists(kIniFile));  // no settings file: none is made for this
  // The user sets raw flags in the file while the program runs without them.
  dir.Write(kIniFile, "[Instrument]\nrawflags=1\n[Directory]\nlocation=Lab\n");
  // The prefs in memory know nothing of this edit, so the save must change the window's keys alone
  // and leave the file's other lines standing.
  SaveMainPlace(window);
  const std::string ini = dir.Read(kIniFile);
  EXPECT_NE(std::string::npos, ini.find("rawflags=1\n")) << ini;
  EXPECT_NE(std::string::npos, ini.find("[Window]\nmain_maximized=0\nmain_x=" + std::to_string(area.x() + 10) +
                                        "\nmain_y=" + std::to_string(area.y() + 20) + "\nmain_width=400\nmain_height=300\n"))
      << ini;
  EXPECT_NE(std::string::npos, ini.find("[Directory]\nlocation=Lab\n"));
  // Ended again at the same place: the file is left as it is.
  dir.Write(kIniFile, ini);
  // The backup serves as the witness: if it is the same after the second save, or still absent,
  // the file was not written again.
  const std::string backup = dir.Exists(kIniBackup) ? dir.Read(kIniBackup) : "";
  SaveMainPlace(window);
  EXPECT_EQ(backup, dir.Exists(kIniBackup) ? dir.Read(kIniBackup) : "");
}
}  // namespace
