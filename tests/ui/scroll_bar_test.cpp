// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/scroll_bar.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "test_support.h"

namespace {
// Checks a scroll bar whose own range is 32 bits wide while the underlying Qt control runs at most
// to 32760. The position is held exactly and the thumb is derived from it, so the two are compared
// separately: GetPosition for the true value, value() for the control. Steps, the wheel, clicks
// and drags change the position and announce themselves through the Scroll signal with a code,
// which a QSignalSpy records.
class ScrollBar : public testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  vekScrollBar bar;
};

TEST_F(ScrollBar, RangesFitTheControlOrAreScaledOntoIt) {
  const struct {
    int32_t min, max;
    // 64 bits, as -2000000000 to 2000000000 spans 4000000000, more than an int32_t holds.
    int64_t range;
    int control_min, control_max, control_range;
  } cases[] = {
      {500, 500, 1, 500, 500, 1},
      {0, 1000000, 1000000, 0, 32760, 32760},
      {-100, 100, 200, -100, 100, 200},
      {0, 32759, 32759, 0, 32759, 32759},
      {0, 32760, 32760, 0, 32760, 32760},
      {-32760, 0, 32760, 0, 32760, 32760},
      {-2000000000, 2000000000, 4000000000, 0, 32760, 32760},
  };
  // A span of 200 keeps its own ends on the control; one of 32760 is mapped onto 0 to 32760, even
  // when it runs from -32760 to 0. A single value, 500 to 500, counts as a range of 1, not 0.
  for (const auto& c : cases) {
    bar.SetRange(c.min, c.max);
    int32_t min = 0, max = 0;
    bar.GetRange(min, max);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(max, c.max);
    EXPECT_EQ(bar.Range, c.range) << c.min << ".." << c.max;
    EXPECT_EQ(bar.ControlMin, c.control_min) << c.min << ".." << c.max;
    EXPECT_EQ(bar.ControlMax, c.control_max) << c.min << ".." << c.max;
    EXPECT_EQ(bar.ControlRange, c.control_range) << c.min << ".." << c.max;
    EXPECT_EQ(bar.minimum(), c.control_min);
    EXPECT_EQ(bar.maximum(), std::max(c.control_min, c.control_max));
  }
}

TEST_F(ScrollBar, PositionAndThumbConvertBothWays) {
  const struct {
    int32_t min, max, position, thumb;
  } cases[] = {
      {0, 1000000, 500000, 16380},
      {0, 1000000, 1000000, 32760},
      {-100, 100, -37, -37},
      {0, 2000000000, 2000000000, 32760},
      {-2000000000, 2000000000, 0, 16380},
      {37000000, 38000000, 37500000, 16380},
  };
  for (const auto& c : cases) {
    bar.SetRange(c.min, c.max);
    bar.SetPosition(c.position);
    EXPECT_EQ(bar.GetPosition(), c.position);
    // For 37500000 in 37000000 to 38000000 the thumb is 500000 * 32760 / 1000000 = 16380.
    EXPECT_EQ(bar.value(), c.thumb) << c.position;
    EXPECT_EQ(bar.ValueOfThumb(bar.ControlMax), c.max);
  }
  bar.SetRange(0, 1000000);
  EXPECT_EQ(bar.ValueOfThumb(32760), 1000000);
  EXPECT_EQ(bar.ValueOfThumb(16380), 500000);
}

TEST_F(ScrollBar, PositionStaysInTheRange) {
  bar.SetRange(100, 200);
  bar.SetPosition(250);
  EXPECT_EQ(bar.GetPosition(), 200);
  bar.SetPosition(-5);
  EXPECT_EQ(bar.GetPosition(), 100);
  // Narrowing moves a position outside onto the nearer end; one inside stays.
  bar.SetPosition(190);
  bar.SetRange(100, 150);
  EXPECT_EQ(bar.GetPosition(), 150);
  bar.SetRange(120, 300);
  EXPECT_EQ(bar.GetPosition(), 150);
  bar.SetRange(160, 300);
  EXPECT_EQ(bar.GetPosition(), 160);
}

TEST_F(ScrollBar, RescalingKeepsTheThumbOnTheTruePosition) {
  bar.SetRange(0, 1000000);
  bar.SetPosition(500000);
  bar.SetRange(0, 2000000);
  EXPECT_EQ(bar.GetPosition(), 500000);
  // The thumb is worked out again from the kept position: 500000 * 32760 / 2000000 = 8190.
  EXPECT_EQ(bar.value(), 8190);
}

TEST_F(ScrollBar, StepsMoveTheTruePositionAndTellTheParent) {
  bar.SetRange(0, 1000000);
  bar.SetPosition(500000);
  // One thumb unit covers about 30.5 positions here (1000000 / 32760), so a step of 20 would be
  // lost if the position were read back from the thumb.
  bar.SetLineMagnitude(20);
  bar.SetPageMagnitude(100);
  QSignalSpy spy(&bar, &vekScrollBar::Scroll);
  const struct {
    QAbstractSlider::SliderAction action;
    int32_t position;
    int code;
  } cases[] = {
      {QAbstractSlider::SliderSingleStepAdd, 500020, SB_LINEDOWN}, {QAbstractSlider::SliderSingleStepSub, 500000, SB_LINEUP},
      {QAbstractSlider::SliderPageStepAdd, 500100, SB_PAGEDOWN},   {QAbstractSlider::SliderPageStepSub, 500000, SB_PAGEUP},
      {QAbstractSlider::SliderToMaximum, 1000000, SB_BOTTOM},       {QAbstractSlider::SliderToMinimum, 0, SB_TOP},
  };
  for (const auto& c : cases) {
    bar.triggerAction(c.action);
    EXPECT_EQ(bar.GetPosition(), c.position) << c.action;
    EXPECT_EQ(bar.value(), bar.ThumbOf(c.position)) << c.action;
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy.takeLast().at(0).toInt(), c.code);
  }
  bar.SetPosition(500000);
  // Dragging goes the other way, from thumb to position, and the end must give 1000000 exactly.
  bar.setSliderPosition(32760);  // the thumb dragged to the end
  EXPECT_EQ(bar.GetPosition(), 1000000);
  EXPECT_EQ(spy.takeLast().at(0).toInt(), SB_THUMBTRACK);
}

TEST_F(ScrollBar, MagnitudesRefuseNegativeValuesAndZeroStandsStill) {
  bar.SetRange(0, 100);
  bar.SetPosition(50);
  bar.SetLineMagnitude(-3);
  // A negative value is refused and the old one stays; 1 and 10 are what a new bar starts with.
  EXPECT_EQ(bar.LineMagnitude, 1);
  bar.SetPageMagnitude(-3);
  EXPECT_EQ(bar.PageMagnitude, 10);
  bar.SetLineMagnitude(0);
  bar.SBLineDown();
  EXPECT_EQ(bar.GetPosition(), 50);
  // The result is 50 plus the distance itself, whatever the line magnitude of 0.
  EXPECT_EQ(bar.DeltaPos(7), 57);
}

TEST_F(ScrollBar, WheelAndArrowClicksAreLineSteps) {
  bar.resize(300, 20);
  bar.SetRange(0, 1000000);
  bar.SetPosition(500000);
  bar.SetLineMagnitude(20);
  QSignalSpy spy(&bar, &vekScrollBar::Scroll);
  QWheelEvent down(QPointF(150, 10), QPointF(150, 10), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(&bar, &down);
  EXPECT_EQ(bar.GetPosition(), 500040);
  // An angle of -240 is two wheel notches of 120 each, so two line steps of 20 give 500040; the
  // three signals are one per step and a closing SB_ENDSCROLL.
  ASSERT_EQ(spy.size(), 3);
  EXPECT_EQ(spy.at(0).at(0).toInt(), SB_LINEDOWN);
  EXPECT_EQ(spy.at(2).at(0).toInt(), SB_ENDSCROLL);
  spy.clear();
  bar.show();
  QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(295, 10));  // the right arrow
  EXPECT_EQ(bar.GetPosition(), 500060);
  ASSERT_GE(spy.size(), 2);
  EXPECT_EQ(spy.first().at(0).toInt(), SB_LINEDOWN);
  EXPECT_EQ(spy.last().at(0).toInt(), SB_ENDSCROLL);
}
}  // namespace
