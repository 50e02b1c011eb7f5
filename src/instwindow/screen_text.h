// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QWidget>

// The instrument's screen as text, centred and wrapped in the display. A new text only repaints:
// its size never depends on the text, so a refresh lays out nothing around it. Drawn as plain
// text whatever the instrument sends.
class ScreenTextView : public QWidget {
  Q_OBJECT
 public:
  explicit ScreenTextView(QWidget* parent);
  void SetText(const QString& text);
  const QString& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QString text_;
};
