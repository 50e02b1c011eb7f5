// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>
#include <QWidget>

// A picture shown scaled into the control (the instrument's remote screen). With keep-aspect the
// picture keeps its proportions, centred; enlarged, it grows by whole device pixels per picture
// pixel only, so it stays sharp on any screen. Transparent: black pixels show the background.
class StaticBitmap : public QWidget {
  Q_OBJECT
 public:
  explicit StaticBitmap(QWidget* parent, int id = 150);

  // A null image shows nothing. The source rectangle is x, y, w, h of the image.
  void ShowBitmap(const QImage& image, int x, int y, int w, int h, bool transparent);
  void SetSelected(bool selected);
  bool keep_aspect = true;

  // Where the picture goes in a client area of that size.
  static QRect Destination(const QRect& area, int w, int h, bool keep_aspect, qreal device_ratio = 1.0);
  const QImage& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage image_;
  QRect source_;
  bool transparent_ = false;
  bool framed_ = false;
};
