// SPDX-License-Identifier: GPL-3.0-or-later
// Four full-size windows and the console on common screens: every window whole inside the
// client when opened, after Tile and after Cascade, and none squeezed below usable.
#include <gtest/gtest.h>

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

#include "app/commands.h"
#include "app/console_window.h"
#include "instwindow/value_items.h"
#include "windows_fixture.h"

namespace {

class WindowFit : public Windows, public testing::WithParamInterface<QSize> {
 protected:
  void OpenFour() {
    prefs.inst_dialog_size = vekFull;
    frame->resize(GetParam());
    Line("nox:1,so2:2,co:3,o3:4");
    Poll({1, 2, 3, 4, -1});
    ASSERT_EQ(WindowsOpen().size(), 4u);
  }
  void ExpectAllUsableInside(const char* when) {
    const QRect area = frame->Client()->viewport()->rect();
    for (vekMDIChild* c : frame->Client()->Children()) {
      const std::string name = c->windowTitle().toStdString() + " " + when;
      EXPECT_TRUE(area.contains(c->geometry())) << name;
      EXPECT_GE(c->width(), c->UsableSize().width()) << name;
      EXPECT_GE(c->height(), c->UsableSize().height()) << name;
      if (vekInstDialog* w = c->InstWindow()) {
        auto* scroller = w->findChild<QScrollArea*>("itemsScroller");
        ASSERT_NE(scroller, nullptr);
        // Rows that do not fit scroll; a few stay in sight.
        EXPECT_GE(scroller->height(), scroller->minimumSizeHint().height()) << name;
        if (scroller->viewport()->height() < w->ValueItems()->height()) {
          EXPECT_TRUE(scroller->verticalScrollBar()->isVisible()) << name;
        }
      }
    }
  }
  void Snapshot(const char* what) {
    // Pictures for a person to look at, when asked for.
    const QByteArray dir = qgetenv("TAVOX_FIT_SHOTS");
    if (dir.isEmpty()) return;
    frame->grab().save(QDir(QString::fromUtf8(dir))
                           .filePath(QString("fit-%1x%2-%3.png").arg(GetParam().width()).arg(GetParam().height()).arg(what)));
  }
};

TEST_P(WindowFit, FourFullWindowsAndTheConsoleStayWholeAndUsable) {
  frame->Client()->FileConsole();
  OpenFour();
  if (HasFatalFailure()) return;
  QApplication::processEvents();
  ExpectAllUsableInside("as opened");
  Snapshot("opened");
  frame->Execute(CM_TILECHILDREN);
  QApplication::processEvents();
  ExpectAllUsableInside("tiled");
  Snapshot("tiled");
  frame->Execute(CM_CASCADECHILDREN);
  QApplication::processEvents();
  ExpectAllUsableInside("cascaded");
  Snapshot("cascaded");
  // The console keeps the size it opened at.
  EXPECT_GE(console_frame->height(), 6 * console_frame->Console()->fontMetrics().height());
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowFit, testing::Values(QSize(1920, 1080), QSize(1280, 1024)),
                         [](const testing::TestParamInfo<QSize>& info) {
                           return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
