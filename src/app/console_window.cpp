// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console_window.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include "app/icons.h"
#include "app/mdi.h"
#include "app/polling_commands.h"
#include "base/display_text.h"
#include "base/messages.h"
#include "base/run_state.h"
#include "base/user_questions.h"
#include "ui/dialing_dialog.h"
#include "ui/scheme_colours.h"

namespace {
QColor Q(TColor c) { return QColor(c.r, c.g, c.b); }
}  // namespace

vekConsole::vekConsole(vekMDIChild* frame) : QAbstractScrollArea(frame), frame_(frame), store_(this) {
  setObjectName("console");
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  setFont(font);
  // paintEvent paints on the viewport but measures with the widget's font, so both must have the
  // same one.
  viewport()->setFont(font);
  QFontMetrics fm(font);
  line_height_ = fm.height();
  char_width_ = fm.averageCharWidth();
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Both bars count in characters and lines, not pixels, so one step moves by one of them.
  horizontalScrollBar()->setSingleStep(1);
  verticalScrollBar()->setSingleStep(1);
  QPalette p = viewport()->palette();
  p.setColor(QPalette::Base, Q(store_.background));
  viewport()->setPalette(p);
  setFocusPolicy(Qt::StrongFocus);
}

vekConsole::~vekConsole() {
  store_.CloseLog();
  // Clears the global pointer only if it still names this store; otherwise it would point into a
  // destroyed window, or a different console would be cut off.
  if (console_store == &store_) console_store = nullptr;
}

// Counts whole lines: a height of 200 with lines of 16 gives 12. The result is at least 1, even
// for a viewport of no height.
int vekConsole::VisibleLines() const { return std::max(1, viewport()->height() / std::max(1, line_height_)); }

bool vekConsole::IsMinimised() const { return frame_ && frame_->isMinimized(); }

void vekConsole::SetFrameIcon(int icon) {
  icon_ = icon;
  if (frame_) frame_->setWindowIcon(ResourceIcon(icon));
}

void vekConsole::ShowNewest() {
  // The ranges come first because setValue clamps to the current range; with an old range the view
  // would stop short of new lines.
  UpdateScrollRanges();
  verticalScrollBar()->setValue(std::max(0, store_.ShownLines() - VisibleLines()));
  // Qt folds the requests of a burst into one paint.
  viewport()->update();
}

void vekConsole::UpdateScrollRanges() {
  const int width_chars = viewport()->width() / std::max(1, char_width_);
  horizontalScrollBar()->setRange(0, std::max(0, 129 - width_chars));
  // The 2 extra rows leave room below the last line, where the "_" is drawn. With 128 lines and 12
  // visible the range ends at 118, while ShowNewest scrolls to 116.
  verticalScrollBar()->setRange(0, std::max(0, store_.ShownLines() + 2 - VisibleLines()));
}

void vekConsole::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollRanges();
}

void vekConsole::paintEvent(QPaintEvent* e) {
  QPainter g(viewport());
  // Under a dark palette the console is dark too; its colours keep their meaning on it.
  const SchemeColours scheme = ColoursFor(QApplication::palette());
  g.fillRect(e->rect(), scheme.dark ? scheme.console : Q(store_.background));
  const int first = verticalScrollBar()->value() + e->rect().top() / line_height_;
  // Half a character of margin, moved left by one character width per scroll step.
  const int x = char_width_ / 2 - horizontalScrollBar()->value() * char_width_;
  const QFontMetrics fm(font());
  int y = (first - verticalScrollBar()->value()) * line_height_;
  const int shown = store_.ShownLines();
  int i = first;
  // The bound reaches one line past the area, so a line that is only partly inside is drawn as
  // well.
  for (; i < shown && y < e->rect().bottom() + line_height_; ++i, y += line_height_) {
    g.setPen(scheme.OnConsole(store_.LineColour(i)));
    g.drawText(x, y + fm.ascent(), DisplayText(store_.Line(i)));
  }
  // True only when the loop ran out of lines, so the "_" appears just after the newest line and
  // not while older text fills the view.
  if (i >= shown) {
    g.setPen(scheme.OnConsole(Black));
    g.drawText(x, y + fm.ascent(), "_");
  }
  store_.Painted();
}

void vekConsole::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  if (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::PaletteChange) viewport()->update();
}

void vekConsole::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    CmCancel();
    return;
  }
  QAbstractScrollArea::keyPressEvent(e);
}

bool vekConsole::CanClose() {
  DebugMsg("vekConsole::CanClose()");
  QApplication::beep();
  if (polling_flag) {
    if (Ask().MessageBox("\n\n                     Cancel polling?", "Polling Instruments", MB_YESNO,
                         MB_ICONQUESTION) == IDYES)
      CancelPolling();
    // The close is refused whatever the answer; after cancelling the poll the user has to close
    // again.
    return false;
  }
  if (dialing_flag) {
    // dialing_dialog is tested after the answer, since the dial may end and its dialog go while
    // the question is open.
    if (Ask().MessageBox("\n\n                     Cancel dialing?", "Connecting to Remote Location", MB_YESNO,
                         MB_ICONQUESTION) == IDYES &&
        dialing_dialog)
      dialing_dialog->Cancel()->Cancel();
    return false;
  }
  // EvClose and the destructor close the log too, so CloseLog must accept repeated calls.
  store_.CloseLog();
  return true;
}

void vekConsole::EvClose() {
  DebugMsg("vekConsole::EvClose()");
  store_.CloseLog();
}

void vekConsole::CmCancel() {
  DebugMsg("vekConsole::CmCancel()");
  if (frame_) frame_->close();
}
