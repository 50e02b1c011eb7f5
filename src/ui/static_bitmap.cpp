// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/static_bitmap.h"

#include <QPainter>
#include <cmath>

#include "base/colours.h"

StaticBitmap::StaticBitmap(QWidget* parent, int id) : QWidget(parent) {
  setObjectName(QString::number(id));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void StaticBitmap::ShowBitmap(const QImage& image, int x, int y, int w, int h, bool transparent) {
  image_ = image;
  source_ = QRect(x, y, w, h);
  transparent_ = transparent;
  update();
}

void StaticBitmap::SetSelected(bool selected) {
  framed_ = selected;
  update();
}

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
  if (factor * ratio >= 1.0) {
    const QSize size(static_cast<int>(w * factor), static_cast<int>(h * factor));
    out = QRect(QPoint(d.left() + (d.width() - size.width()) / 2, d.top() + (d.height() - size.height()) / 2), size);
  }
  return out;
}

void StaticBitmap::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().button());
  if (image_.isNull()) return;
  const QRect dest = Destination(rect(), source_.width(), source_.height(), keep_aspect, devicePixelRatioF());
  QImage part = image_.copy(source_);
  if (transparent_) {
    part = part.convertToFormat(QImage::Format_ARGB32);
    const QRgb black = qRgb(Black.r, Black.g, Black.b);
    for (int yy = 0; yy < part.height(); yy++) {
      auto* row = reinterpret_cast<QRgb*>(part.scanLine(yy));
      for (int xx = 0; xx < part.width(); xx++)
        if ((row[xx] & 0xFFFFFF) == (black & 0xFFFFFF)) row[xx] = 0;
    }
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(dest, part);
  if (framed_) {
    p.setPen(QPen(palette().highlight(), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}
