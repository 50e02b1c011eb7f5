// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/static_bitmap.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "base/colours.h"

// Shows a rectangle of an image scaled into the widget. ShowBitmap and ShowReady only store the
// picture and ask for a repaint; paintEvent then gets the place from Destination, lets Prepare
// bring ready_ to that size, and copies the exposed part. Scale and Place use the same
// Destination, so the sizes they report agree with what is painted. The widget is marked as
// opaque, so Qt does not clear it first and paintEvent has to cover the exposed area itself.
StaticBitmap::StaticBitmap(QWidget* parent, int id) : QWidget(parent) {
  setObjectName(QString::number(id));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void StaticBitmap::ShowBitmap(const QImage& image, int x, int y, int w, int h, bool transparent) {
  // The old place depends on image_ and source_, so it is taken before they change. Repainting
  // both places clears the rim a larger picture leaves behind.
  const QRect before = Place();
  image_ = image;
  source_ = QRect(x, y, w, h);
  transparent_ = transparent;
  made_ready_ = false;
  // Without this, Prepare would keep the old picture whenever the new one has the same place and
  // ratio.
  ready_ = QImage();
  update(before | Place());
}

void StaticBitmap::ShowReady(const QImage& ready, int w, int h) {
  const QRect before = Place();
  image_ = ready;
  source_ = QRect(0, 0, w, h);
  transparent_ = false;
  made_ready_ = true;
  ready_ = ready;
  update(before | Place());
}

void StaticBitmap::SetSelected(bool selected) {
  if (framed_ == selected) return;
  framed_ = selected;
  update();
}

// Example at ratio 1: a 320 x 240 picture in 1000 x 600 has s = 341 and dp = 426, so the width
// becomes 341 * 600 / 256 = 799. The factor is floor(799 / 320) = 2, and the result is 640 x 480
// at 180, 60.
QRect StaticBitmap::Destination(const QRect& d, int w, int h, bool keep_aspect, qreal ratio) {
  if (!keep_aspect || w <= 0 || h <= 0 || d.height() <= 0) return d;
  // Proportions with 8 fractional bits.
  const long s = static_cast<long>(w) * 256 / h;
  const long dp = static_cast<long>(d.width()) * 256 / d.height();
  QRect out = d;
  if (s < dp) {
    out.setWidth(static_cast<int>(s * d.height() / 256));
    out.moveLeft(d.left() + (d.width() - out.width()) / 2);
  } else if (s > dp) {
    out.setHeight(static_cast<int>(static_cast<long>(d.width()) * 256 / s));
    out.moveTop(d.top() + (d.height() - out.height()) / 2);
  }
  // Enlarged pictures grow by whole device pixels, so every picture pixel has the same size.
  const qreal factor = std::floor(out.width() * ratio / w) / ratio;
  // A picture that has to shrink gets a factor of 0 and keeps the proportional size found above.
  if (factor * ratio >= 1.0) {
    const QSize size(static_cast<int>(w * factor), static_cast<int>(h * factor));
    out = QRect(QPoint(d.left() + (d.width() - size.width()) / 2, d.top() + (d.height() - size.height()) / 2), size);
  }
  return out;
}

int StaticBitmap::Scale(int w, int h) const {
  if (w <= 0 || h <= 0) return 1;
  const qreal ratio = devicePixelRatioF();
  const QRect dest = Destination(rect(), w, h, keep_aspect, ratio);
  return std::max(1, static_cast<int>(std::lround(dest.width() * ratio / w)));
}

QRect StaticBitmap::Place() const {
  if (image_.isNull()) return rect();
  return Destination(rect(), source_.width(), source_.height(), keep_aspect, devicePixelRatioF());
}

void StaticBitmap::Prepare(const QRect& dest, qreal ratio) {
  const QSize device(static_cast<int>(std::lround(dest.width() * ratio)),
                     static_cast<int>(std::lround(dest.height() * ratio)));
  // Size and ratio are enough to compare, since ShowBitmap empties ready_ and ShowReady replaces
  // it with each new picture.
  if (!ready_.isNull() && ready_.size() == device && ready_.devicePixelRatio() == ratio) return;
  // A ready picture made for another size is scaled whole; nearest pixels keep it sharp.
  QImage part = made_ready_ || source_ == image_.rect() ? image_ : image_.copy(source_);
  if (transparent_) {
    part = part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The mask drops the alpha byte, so only the colour is compared; a pixel set to 0 is fully
    // transparent in the premultiplied format.
    const QRgb black = qRgb(Black.r, Black.g, Black.b) & 0xFFFFFF;
    for (int yy = 0; yy < part.height(); yy++) {
      auto* row = reinterpret_cast<QRgb*>(part.scanLine(yy));
      for (int xx = 0; xx < part.width(); xx++)
        if ((row[xx] & 0xFFFFFF) == black) row[xx] = 0;
    }
  } else {
    part = part.convertToFormat(QImage::Format_RGB32);
  }
  ready_ = part.size() == device ? part : part.scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  ready_.setDevicePixelRatio(ratio);
}

void StaticBitmap::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const QRect area = e->rect();
  if (image_.isNull() || source_.isEmpty()) {
    p.fillRect(area, palette().button());
  } else {
    const qreal ratio = devicePixelRatioF();
    const QRect dest = Destination(rect(), source_.width(), source_.height(), keep_aspect, ratio);
    Prepare(dest, ratio);
    // The picture covers its place: only the borders are filled, unless black shows through.
    const QRegion fill = transparent_ ? QRegion(area) : QRegion(area) - dest;
    for (const QRect& r : fill) p.fillRect(r, palette().button());
    const QRect part = area & dest;
    if (!part.isEmpty()) {
      // The source is counted in device pixels and the target in logical ones: at ratio 2, a part
      // starting 10 to the right of the place is read from 20 in ready_.
      const QRectF from(QPointF(part.topLeft() - dest.topLeft()) * ratio, QSizeF(part.size()) * ratio);
      p.drawImage(QRectF(part), ready_, from);
    }
  }
  if (framed_) {
    p.setPen(QPen(palette().highlight(), 1, Qt::DotLine));
    // The outline of drawRect reaches one pixel past the given width and height, so the rectangle
    // is made one smaller to stay visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}
