// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include "base/display_text.h"

#include "ui/graph_paint.h"
#include "ui/scheme_colours.h"

// Ties the inherited chart model to Qt's events. Resizing and mouse input change the model,
// update() or repaint() asks for painting, and paintEvent draws the model into bitmap_ and copies
// the exposed part to the screen. The pointer's read-out line is drawn on the screen over that
// copy, so it is not part of bitmap_ or of Image(). A zoom needs the press before the release,
// which starts from the mouse_down left by the press. Mouse tracking delivers moves with no button
// held, which the read-out relies on.
vekGraph::vekGraph(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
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
  // At least one pixel each way: a QImage with a zero side is null and cannot be painted on.
  QImage image(std::max(client.width, 1), std::max(client.height, 1), QImage::Format_RGB32);
  QPainter p(&image);
  Paint(p);
  return image;
}

void vekGraph::paintEvent(QPaintEvent* e) {
  if (bitmap_.size() != size()) bitmap_ = QImage(size(), QImage::Format_RGB32);
  if (bitmap_.isNull()) return;
  {
    // On the screen the graph follows the palette; printed and saved it keeps its own colours.
    const SchemeColours colours = ColoursFor(QApplication::palette(this));
    // Holds a pointer to the local colours, so both must live until PaintGraph returns.
    GraphPaintOptions options;
    options.colours = &colours;
    QPainter p(&bitmap_);
    PaintGraph(p, *this, font_, options);
  }
  // The block above has ended its painter, so bitmap_ is complete before it is read here.
  QPainter screen(this);
  screen.drawImage(e->rect(), bitmap_, e->rect());
  if (read_out_.valid) {
    screen.setPen(QPen(QColor(Grey.r, Grey.g, Grey.b), 1, Qt::DashLine));
    screen.drawLine(read_out_.x, read_out_.top, read_out_.x, read_out_.bottom);
  }
}

QString vekGraph::ReadOutText(const GraphReadOut& r) {
  if (!r.valid) return {};
  QString text = DisplayText(r.time) + "  " + DisplayText(r.date);
  for (const GraphReadOut::Value& v : r.values) {
    const QString name = DisplayText(v.name);
    text += '\n' + (name.isEmpty() ? QString() : name + ": ") + DisplayText(v.text);
  }
  return text;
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
  // The zoom comes before the command, so that a receiver reads the new scale and offset.
  DragZoomTo({p.x(), p.y()});
  emit Command(kZoomedCommand);
  repaint();
}

void vekGraph::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  const QPoint p = e->position().toPoint();
  const GraphReadOut r = ReadOutAt({p.x(), p.y()});
  // Compared before read_out_ is replaced: while the pointer stays nearest the same column, the
  // line stands still and no repaint is due.
  if (r.valid != read_out_.valid || r.x != read_out_.x) update();
  read_out_ = r;
  if (r.valid) QToolTip::showText(e->globalPosition().toPoint(), ReadOutText(r), this);
  else QToolTip::hideText();
}

void vekGraph::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  // Tested before the reset below, which would hide that a line still has to be erased.
  if (read_out_.valid) update();
  read_out_ = {};
  QToolTip::hideText();
}
