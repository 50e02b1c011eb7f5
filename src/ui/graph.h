// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFont>
#include <QImage>
#include <QWidget>

#include "ui/graph_model.h"

// The strip-chart control: up to 16 traces of datalogger records against time, one panel
// each. It draws into an off-screen image and copies that to the screen, so repaints never
// flicker. Dragging with the left button zooms (right: in on the stretch, left: out, a click
// moves the clicked minute to the left edge) and then sends command 2600 to its parent.
class vekGraph : public QWidget, public vekGraphModel {
  Q_OBJECT
 public:
  // The command sent after a mouse zoom, on which the window resynchronises its scroll bar.
  static constexpr int kZoomedCommand = 2600;

  explicit vekGraph(QWidget* parent = nullptr);

  // One trace, the default colours and scales, the label font; background LightGrey.
  void InitGraph(const QFont& font);
  // Every trace back to its initial entries, and a repaint.
  void Clear();
  void SetTraceCount(unsigned count, bool repaint);
  // One step along the scale sequence: a repaint, or a beep at its end.
  void ZoomIn();
  void ZoomOut();

  const QFont& Font() const { return font_; }
  // Draws the whole control at its size with the painter (screen, printer or file).
  void Paint(QPainter& painter);
  // The graph as shown, freshly drawn.
  QImage Image();
  // The read-out shown for the pointer at p: the time, then each trace's value on a line.
  static QString ReadOutText(const GraphReadOut& r);

 signals:
  // A command to the parent window (only kZoomedCommand).
  void Command(int command);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  QFont font_;
  QImage bitmap_;
  GraphReadOut read_out_;  // under the pointer, marked by a line over the drawn graph
};
