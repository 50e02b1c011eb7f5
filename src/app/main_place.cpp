// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_place.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <unistd.h>

#include <algorithm>
#include <tuple>

#include "base/work_dir.h"
#include "settings/preferences.h"

namespace {
// The settings' fields of the place, to compare and copy as one.
template <typename P>
auto PlaceOf(P& p) {
  return std::tie(p.main_maximized, p.main_x, p.main_y, p.main_width, p.main_height, p.main_screen);
}

// The primary screen goes in first because KeptMainPlace takes the front of this list as its last
// resort. The loop then skips it, so it is not listed twice.
std::vector<ScreenArea> Screens() {
  std::vector<ScreenArea> screens;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) screens.push_back({primary->name(), primary->availableGeometry()});
  for (QScreen* s : QGuiApplication::screens())
    if (s != primary) screens.push_back({s->name(), s->availableGeometry()});
  return screens;
}
}  // namespace

MainPlace KeptMainPlace(const Preferences& kept, const std::vector<ScreenArea>& screens) {
  MainPlace place;
  // With no screens the defaults stand: maximised, with both rectangles null. The return also
  // keeps front() below from being called on an empty vector.
  if (screens.empty()) return place;
  const QRect rect(kept.main_x, kept.main_y, kept.main_width, kept.main_height);
  const ScreenArea* on = &screens.front();
  const auto named = std::find_if(screens.begin(), screens.end(), [&](const ScreenArea& s) {
    return !kept.main_screen.empty() && s.name == QString::fromStdString(kept.main_screen);
  });
  const auto holding = std::find_if(screens.begin(), screens.end(),
                                    [&](const ScreenArea& s) { return s.area.contains(rect.center()); });
  // The kept name wins over the position, and the primary stays if neither finds a screen. An
  // empty kept name matches nothing, so the centre decides then.
  if (named != screens.end()) on = &*named;
  else if (holding != screens.end()) on = &*holding;
  place.screen = on->area;
  // A width or height of zero or less counts as no kept size, so the window opens maximised.
  place.maximized = kept.main_maximized || rect.width() <= 0 || rect.height() <= 0;
  if (place.maximized) {
    place.rect = place.screen;
    return place;
  }
  // The size is bounded first because std::clamp needs its low end not above its high end.
  // QRect::right() is left + width - 1, hence the + 1. On a screen from 0 to 1919, a window 800
  // wide kept at x 1500 has the upper limit 1919 + 1 - 800 = 1120 and moves to 1120.
  const QSize size = rect.size().boundedTo(place.screen.size());
  const int x = std::clamp(rect.x(), place.screen.left(), place.screen.right() + 1 - size.width());
  const int y = std::clamp(rect.y(), place.screen.top(), place.screen.bottom() + 1 - size.height());
  place.rect = QRect(QPoint(x, y), size);
  return place;
}

void RestoreMainPlace(QMainWindow& window) {
  const MainPlace place = KeptMainPlace(prefs, Screens());
  if (place.maximized) {
    // The whole work area even where no window manager maximises (a bare X server, some kiosks).
    window.setGeometry(place.screen);
    window.showMaximized();
    return;
  }
  window.showNormal();
  window.setGeometry(place.rect);
}

bool NoteMainPlace(const QMainWindow& window) {
  const Preferences before = prefs;
  // While the window is maximised, geometry() would give the maximised rectangle, so the normal
  // one is taken to keep the size it returns to.
  const QRect normal = window.isMaximized() || window.normalGeometry().isValid() ? window.normalGeometry()
                                                                                 : window.geometry();
  prefs.main_maximized = window.isMaximized() ? 1 : 0;
  // An invalid rectangle leaves the kept position and size as they were, while the maximised flag
  // and the screen are still updated.
  if (normal.isValid()) {
    prefs.main_x = normal.x();
    prefs.main_y = normal.y();
    prefs.main_width = normal.width();
    prefs.main_height = normal.height();
  }
  if (const QScreen* screen = window.screen()) prefs.main_screen = screen->name().left(kScreenNameCap - 1).toStdString();
  return PlaceOf(before) != PlaceOf(prefs);
}

void SaveMainPlace(const QMainWindow& window) {
  NoteMainPlace(window);
  if (access(WorkPath(kIniFile).c_str(), F_OK) != 0) return;
  // The noted place is put aside because the load below fills prefs from the file; it is copied
  // back before saving.
  const Preferences place = prefs;
  // The place the file holds: what it says, or nothing kept where it says nothing.
  const Preferences none;
  PlaceOf(prefs) = PlaceOf(none);
  LoadPreferences(kIniFile, false);
  const bool same = PlaceOf(prefs) == PlaceOf(place);
  PlaceOf(prefs) = PlaceOf(place);
  if (!same) SavePreferences(kIniFile);
}
