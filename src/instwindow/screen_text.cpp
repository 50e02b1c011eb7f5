// SPDX-License-Identifier: GPL-3.0-or-later
#include "instwindow/screen_text.h"

#include <QEvent>
#include <QPainter>

// Shows a text that fills whatever space the layout gives: SetText stores it and asks for a
// repaint, and paintEvent draws it with the widget's current font and palette, so changes of
// either repaint too.
ScreenTextView::ScreenTextView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ScreenTextView::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

void ScreenTextView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text_);
}

void ScreenTextView::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(e);
}
