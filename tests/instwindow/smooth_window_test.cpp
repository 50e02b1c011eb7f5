// SPDX-License-Identifier: GPL-3.0-or-later
// What a refresh costs the window thread: no layout of the work area, and a remote screen that is
// drawn only when it changed, from a picture made ready on the link's thread.
#include <gtest/gtest.h>

#include <QFrame>
#include <QMdiArea>
#include <QPaintEvent>
#include <QSemaphore>
#include <QTimer>

#include "session/exchange_queue.h"
#include "ui/static_bitmap.h"
#include "windows_fixture.h"

namespace {

// Counts the events of one type that reach an object, and where paints went.
class EventCounter : public QObject {
 public:
  EventCounter(QObject* target, QEvent::Type type) : type_(type) { target->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == type_) {
      count++;
      if (type_ == QEvent::Paint) painted |= static_cast<QPaintEvent*>(e)->rect();
    }
    return false;
  }
  int count = 0;
  QRect painted;

 private:
  QEvent::Type type_;
};

class SmoothWindows : public Windows {
 protected:
  // Every window refreshes once; returns when every refresh has been shown.
  void RefreshRound() {
    const auto windows = WindowsOpen();
    int shown = 0;
    for (vekInstDialog* w : windows) {
      w->Refresh();
      // Queued after the refresh's own start, so this job's end follows the refresh's.
      QTimer::singleShot(0, w, [w, &shown] { w->PostJob([](vekInst&, const JobContext&) {}, [&shown] { shown++; }); });
    }
    ASSERT_TRUE(WaitUntil([&] { return shown == static_cast<int>(windows.size()); }, 30000));
  }
  void LayoutRequestsWhileRefreshing(int size) {
    prefs.inst_dialog_size = static_cast<uint8_t>(size);
    Line("nox:5,o3-family:9,co2:12");
    Poll({5, 9, 12, -1});
    ASSERT_EQ(WindowsOpen().size(), 3u);
    RefreshRound();  // first values and layouts settle
    EventCounter layouts(frame->Client()->viewport(), QEvent::LayoutRequest);
    vekInstDialog* nox = WithCaption("NOx");
    ASSERT_NE(nox, nullptr);
    for (int round = 0; round < 3; round++) {
      // Another hour on the instruments' clocks each round: new values, new screens.
      for (const auto& inst : simulator.Instruments()) inst->PinClock(1781000000 + round * 3600);
      const std::string text = nox->ScreenText();
      RefreshRound();
      EXPECT_NE(nox->ScreenText(), text) << "round " << round;
    }
    EXPECT_EQ(layouts.count, 0);
  }
};

TEST_F(SmoothWindows, RefreshRoundsLayOutNothingInTheWorkAreaMedium) { LayoutRequestsWhileRefreshing(vekMedium); }
TEST_F(SmoothWindows, RefreshRoundsLayOutNothingInTheWorkAreaFull) { LayoutRequestsWhileRefreshing(vekFull); }

TEST_F(SmoothWindows, BusyLampChangesItsColourNotItsPlace) {
  Line("nox:5");
  Poll({5, -1});
  ASSERT_EQ(WindowsOpen().size(), 1u);
  vekInstDialog* w = WindowsOpen()[0];
  ASSERT_TRUE(WaitUntil([&] { return !w->Busy(); }));
  auto* lamp = w->findChild<QFrame*>("135");
  ASSERT_NE(lamp, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return lamp->isVisible(); }));
  const QRect place = lamp->geometry();
  const QColor dark = lamp->palette().color(QPalette::Window);

  QSemaphore gate;
  bool ended = false;
  w->PostJob([&gate](vekInst&, const JobContext&) { gate.acquire(); }, [&ended] { ended = true; });
  EXPECT_TRUE(lamp->isVisible());
  EXPECT_EQ(lamp->geometry(), place);
  const QColor lit = lamp->palette().color(QPalette::Window);
  EXPECT_NE(lit, dark);
  gate.release();
  ASSERT_TRUE(WaitUntil([&] { return ended; }));
  EXPECT_TRUE(lamp->isVisible());
  EXPECT_EQ(lamp->geometry(), place);
  EXPECT_EQ(lamp->palette().color(QPalette::Window), dark);
}

TEST_F(SmoothWindows, AnUnchangedScreenPaintsNothingAndANewOneOnlyItsPicture) {
  Line("o3-family:9");
  const std::shared_ptr<sim::Instrument> o3 = simulator.Instruments()[0];
  o3->PinClock(1781000000);
  Poll({9, -1});
  ASSERT_EQ(WindowsOpen().size(), 1u);
  vekInstDialog* w = WindowsOpen()[0];
  auto* bitmap = w->findChild<StaticBitmap*>("150");
  ASSERT_NE(bitmap, nullptr);
  RefreshRound();
  ASSERT_TRUE(WaitUntil([&] { return bitmap->isVisible() && !bitmap->Ready().isNull(); }));
  EventCounter paints(bitmap, QEvent::Paint);
  for (int round = 0; round < 3; round++) RefreshRound();
  EXPECT_EQ(paints.count, 0);

  // Another minute on the instrument's clock: a new screen, drawn where the picture is.
  const ScreenImage before = w->Screen();
  o3->PinClock(1781000000 + 3600);
  RefreshRound();
  ASSERT_NE(w->Screen(), before);
  ASSERT_TRUE(WaitUntil([&] { return paints.count > 0; }));
  const QRect place = StaticBitmap::Destination(bitmap->rect(), kScreenWidth, kScreenHeight, true,
                                                bitmap->devicePixelRatioF());
  EXPECT_TRUE(place.contains(paints.painted)) << "painted " << paints.painted.width() << "x"
                                              << paints.painted.height();
  // What was drawn came from the picture made for this scale.
  const int scale = bitmap->Scale(kScreenWidth, kScreenHeight);
  EXPECT_EQ(bitmap->Ready().width(), kScreenWidth * scale);
  EXPECT_EQ(bitmap->Ready().pixel(0, 0), ScreenQImage(w->Screen()).pixel(0, 0));
}

}  // namespace
