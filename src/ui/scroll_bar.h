// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QScrollBar>
#include <cstdint>

// Scroll codes of the notification, numbered as the instrument window's EvHScroll knows them.
enum ScrollCode : int {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8,
};

// A horizontal scroll bar whose position is a 32-bit value over any range (the graph's start
// minute). The true range and position are kept here and mapped onto a control range that
// fits 16 bits; both conversions form their products in 64 bits.
class vekScrollBar : public QScrollBar {
  Q_OBJECT
 public:
  explicit vekScrollBar(QWidget* parent = nullptr);

  void SetRange(int32_t min, int32_t max);
  void SetPosition(int32_t value);
  void GetRange(int32_t& min, int32_t& max) const {
    min = MinValue;
    max = MaxValue;
  }
  int32_t GetPosition() const { return Position; }
  int32_t DeltaPos(int32_t delta);
  void SetLineMagnitude(int32_t n);
  void SetPageMagnitude(int32_t n);

  void SBLineUp() { DeltaPos(-LineMagnitude); }
  void SBLineDown() { DeltaPos(LineMagnitude); }
  void SBPageUp() { DeltaPos(-PageMagnitude); }
  void SBPageDown() { DeltaPos(PageMagnitude); }
  void SBThumbPosition(int32_t value) { SetPosition(value); }
  void SBThumbTrack(int32_t value) { SetPosition(value); }
  void SBTop() { SetPosition(MinValue); }
  void SBBottom() { SetPosition(MaxValue); }
  void SBEndScroll() {}

  // The control's thumb for a true position, and the true value of a thumb position.
  int32_t ThumbOf(int32_t value) const;
  int32_t ValueOfThumb(int32_t thumb) const;

  int32_t LineMagnitude = 1;
  int32_t PageMagnitude = 10;
  int32_t MinValue = 0;
  int32_t MaxValue = 100;
  int64_t Range = 100;  // wider than the ends: the difference of two 32-bit values
  int32_t Position = 0;
  int16_t ControlMin = 0;
  int16_t ControlMax = 1000;
  int16_t ControlRange = 1000;

 signals:
  // The user moved the bar (after the position changed); the parent reads GetPosition.
  void Scroll(int code);

 protected:
  void wheelEvent(QWheelEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void Action(int action);
  void ThumbReleased();
  void PlaceThumb();
  void SizeHandle();
};
