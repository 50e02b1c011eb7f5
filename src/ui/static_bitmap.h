// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>
#include <QWidget>

// A picture shown scaled into the control (the instrument's remote screen). With keep-aspect the
// picture keeps its proportions, centred; enlarged, it grows by whole device pixels per picture
// pixel only, so it stays sharp on any screen. Transparent: black pixels show the background.
// The picture is scaled once, when it or the control's size changes; a paint only copies the
// part asked for and fills the borders around it.
class StaticBitmap : public QWidget {
  Q_OBJECT
 public:
  explicit StaticBitmap(QWidget* parent, int id = 150);

  // A null image shows nothing. The source rectangle is x, y, w, h of the image.
  void ShowBitmap(const QImage& image, int x, int y, int w, int h, bool transparent);
  // A picture of w x h picture pixels already made at Scale(w, h) device pixels per picture
  // pixel, with its device pixel ratio set: shown as it is while the control keeps that scale.
  void ShowReady(const QImage& ready, int w, int h);
  void SetSelected(bool selected);
  bool keep_aspect = true;

  // Where the picture goes in a client area of that size.
  static QRect Destination(const QRect& area, int w, int h, bool keep_aspect, qreal device_ratio = 1.0);
  // Device pixels per picture pixel for a w x h picture at the control's size now; at least 1.
  int Scale(int w, int h) const;
  const QImage& Image() const { return image_; }
  // What the last paint drew from: the picture at its place's size in device pixels.
  const QImage& Ready() const { return ready_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  // The ready picture for `dest`, scaled from the image only when it does not fit.
  void Prepare(const QRect& dest, qreal ratio);
  QRect Place() const;

  QImage image_;
  QImage ready_;
  QRect source_;
  bool transparent_ = false;
  bool made_ready_ = false;  // image_ is a ready picture of source_'s size times a scale
  bool framed_ = false;
};
