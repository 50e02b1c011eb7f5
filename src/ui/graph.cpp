// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "ui/graph_paint.h"

vekGraph::vekGraph(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetClientSize(width(), height());
}

void vekGraph::InitGraph(const QFont& font) {
  font_ = font;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(LightGrey.r, LightGrey.g, LightGrey.b));
  setPalette(pal);
  SetClientSize(width(), height());
  InitTraces();
}

void vekGraph::Clear() {
  ClearTraces();
  update();
}

void vekGraph::SetTraceCount(unsigned count, bool repaint) {
  vekGraphModel::SetTraceCount(count);
  if (repaint) update();
}

void vekGraph::ZoomIn() {
  if (ZoomInStep()) update();
  else QApplication::beep();
}

void vekGraph::ZoomOut() {
  if (ZoomOutStep()) update();
  else QApplication::beep();
}

void vekGraph::Paint(QPainter& painter) { PaintGraph(painter, *this, font_); }

QImage vekGraph::Image() {
  QImage image(std::max(client.width, 1), std::max(client.height, 1), QImage::Format_RGB32);
  QPainter p(&image);
  Paint(p);
  return image;
}

void vekGraph::paintEvent(QPaintEvent* e) {
  if (bitmap_.size() != size()) bitmap_ = QImage(size(), QImage::Format_RGB32);
  if (bitmap_.isNull()) return;
  {
    QPainter p(&bitmap_);
    Paint(p);
  }
  QPainter screen(this);
  screen.drawImage(e->rect(), bitmap_, e->rect());
}

void vekGraph::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  SetClientSize(width(), height());
}

void vekGraph::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  const QPoint p = e->position().toPoint();
  mouse_down = {p.x(), p.y()};
}

void vekGraph::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  const QPoint p = e->position().toPoint();
  DragZoomTo({p.x(), p.y()});
  emit Command(kZoomedCommand);
  repaint();
}

void vekGraph::mouseMoveEvent(QMouseEvent* e) { e->accept(); }
