// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/scroll_bar.h"

#include <QWheelEvent>
#include <algorithm>
#include <limits>

#include "base/messages.h"

namespace {
// Keeps a scroll position in 32 bits and shows it on a control whose own numbers fit 16 bits. User
// input arrives through Action, ThumbReleased and the two event handlers, which change Position by
// way of SetPosition and only then emit Scroll, so a listener reads the new value. SetPosition
// limits the value to the ends, and PlaceThumb maps it onto the control with signals blocked.
// SetRange must settle the scale before the thumb or the step sizes are computed, as both divide
// by Range.
constexpr int32_t kControlLimit = 32759;
constexpr int16_t kWideControlRange = 32760;

bool FitsControl(int64_t v) { return v >= -kControlLimit && v <= kControlLimit; }

int32_t ClampTo32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

vekScrollBar::vekScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
  connect(this, &QAbstractSlider::actionTriggered, this, &vekScrollBar::Action);
  connect(this, &QAbstractSlider::sliderReleased, this, &vekScrollBar::ThumbReleased);
  SetRange(0, 100);
}

void vekScrollBar::SetRange(int32_t min, int32_t max) {
  DebugMsg("vekScrollBar::SetRange(min: %ld, max: %ld)", static_cast<long>(min), static_cast<long>(max));
  MinValue = min;
  MaxValue = max;
  Range = int64_t{max} - min;
  // ThumbOf and SizeHandle divide by Range, so two equal ends must not leave it at zero.
  if (Range == 0) Range = 1;
  // The difference is tested as well as the ends: -20000 to 20000 has ends that fit, but its range
  // of 40000 does not, so it gets the scaled control range.
  if (FitsControl(MinValue) && FitsControl(MaxValue) && FitsControl(Range)) {
    ControlMin = static_cast<int16_t>(MinValue);
    ControlMax = static_cast<int16_t>(MaxValue);
    ControlRange = static_cast<int16_t>(Range);
  } else {
    ControlMin = 0;
    ControlMax = kWideControlRange;
    ControlRange = kWideControlRange;
  }
  {
    const QSignalBlocker quiet(this);
    QScrollBar::setRange(ControlMin, ControlMax);
  }
  DebugMsg("MinValue:     %ld", static_cast<long>(MinValue));
  DebugMsg("MaxValue:     %ld", static_cast<long>(MaxValue));
  DebugMsg("Range:        %lld", static_cast<long long>(Range));
  DebugMsg("ControlMin:   %d", ControlMin);
  DebugMsg("ControlMax:   %d", ControlMax);
  DebugMsg("ControlRange: %d", ControlRange);
  SizeHandle();
  // Strictly between the ends Position stays as it is; on or beyond an end SetPosition limits it.
  if (Position > MinValue && Position < MaxValue) PlaceThumb();  // the same value on the new scale
  else SetPosition(Position);
}

int32_t vekScrollBar::ThumbOf(int32_t value) const {
  // For a value between the ends, scaled lies between 0 and ControlRange and survives the 16-bit
  // cast. With a range of 0 to 1000000, 500001 gives 500001 * 32760 / 1000000 = 16380.
  const int64_t scaled = (int64_t{value} - MinValue) * ControlRange / Range;
  return static_cast<int16_t>(scaled) + ControlMin;
}

int32_t vekScrollBar::ValueOfThumb(int32_t thumb) const {
  // On a wide range many values share one thumb place: 16380 on 0 to 1000000 comes back as 500000,
  // also for 500001. Position is therefore the value to rely on, not the thumb.
  return ClampTo32((int64_t{thumb} - ControlMin) * Range / ControlRange + MinValue);
}

void vekScrollBar::SetPosition(int32_t value) {
  DebugMsg("vekScrollBar::SetPosition(%ld)", static_cast<long>(value));
  if (value > MaxValue) value = MaxValue;
  else if (value < MinValue) value = MinValue;
  Position = value;
  PlaceThumb();
  DebugMsg("vekScrollBar::SetPosition(converted: %d)", static_cast<int>(ThumbOf(Position)));
}

void vekScrollBar::PlaceThumb() {
  const QSignalBlocker quiet(this);
  setValue(ThumbOf(Position));
}

int32_t vekScrollBar::DeltaPos(int32_t delta) {
  // The sum is limited to 32 bits before SetPosition applies the ends, so a step near the largest
  // number cannot wrap round.
  if (delta != 0) SetPosition(ClampTo32(int64_t{Position} + delta));
  return Position;
}

void vekScrollBar::SetLineMagnitude(int32_t n) {
  // A negative step falls back to the default, while zero is kept and moves nothing.
  LineMagnitude = n < 0 ? 1 : n;
  SizeHandle();
}

void vekScrollBar::SetPageMagnitude(int32_t n) {
  PageMagnitude = n < 0 ? 10 : n;
  SizeHandle();
}

void vekScrollBar::SizeHandle() {
  // Only the look and the keyboard repeat use the control's own steps; every move goes
  // through the true position.
  auto control_units = [this](int32_t n) {
    // The lower limit matters on wide ranges: a step of 1 on 0 to 1000000 would come out as 0.
    return static_cast<int>(std::clamp<int64_t>(int64_t{n} * ControlRange / Range, 1, kWideControlRange));
  };
  setSingleStep(control_units(LineMagnitude));
  setPageStep(control_units(PageMagnitude));
}

// Qt emits actionTriggered after it has moved the slider position but before it takes that as the
// value, so the slider position set at the end here is the one that lasts.
void vekScrollBar::Action(int action) {
  int code;
  switch (action) {
    case SliderSingleStepSub: SBLineUp(), code = SB_LINEUP; break;
    case SliderSingleStepAdd: SBLineDown(), code = SB_LINEDOWN; break;
    case SliderPageStepSub: SBPageUp(), code = SB_PAGEUP; break;
    case SliderPageStepAdd: SBPageDown(), code = SB_PAGEDOWN; break;
    case SliderToMinimum: SBTop(), code = SB_TOP; break;
    case SliderToMaximum: SBBottom(), code = SB_BOTTOM; break;
    case SliderMove: SBThumbTrack(ValueOfThumb(sliderPosition())), code = SB_THUMBTRACK; break;
    default: return;
  }
  // The slider takes the thumb of the true position, not its own step.
  setSliderPosition(ThumbOf(Position));
  emit Scroll(code);
}

void vekScrollBar::ThumbReleased() {
  SBThumbPosition(ValueOfThumb(sliderPosition()));
  emit Scroll(SB_THUMBPOSITION);
  SBEndScroll();
  emit Scroll(SB_ENDSCROLL);
}

void vekScrollBar::mouseReleaseEvent(QMouseEvent* e) {
  // Must be read before the base class handles the release, which ends the drag. After a drag
  // ThumbReleased has already sent SB_ENDSCROLL, so it is sent here only for the other releases.
  const bool dragging = isSliderDown();
  QScrollBar::mouseReleaseEvent(e);
  if (!dragging) {
    SBEndScroll();
    emit Scroll(SB_ENDSCROLL);
  }
}

void vekScrollBar::wheelEvent(QWheelEvent* e) {
  // A notch of the wheel is a line step; the angle is counted in eighths of a degree.
  const QPoint d = e->angleDelta();
  const int delta = std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
  // One notch is 120. The division drops parts of a notch: 60 gives 0 and the event is left to the
  // parent, -240 gives two steps down.
  const int notches = delta / 120;
  if (notches == 0) return e->ignore();
  for (int i = 0; i < std::abs(notches); ++i) {
    if (notches > 0) SBLineUp();
    else SBLineDown();
    emit Scroll(notches > 0 ? SB_LINEUP : SB_LINEDOWN);
  }
  SBEndScroll();
  emit Scroll(SB_ENDSCROLL);
  e->accept();
}
