// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/icons.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPainterPath>
#include <QPixmap>

namespace {
// The drawing coordinates below are written for 32 by 32 and don't scale with this constant.
constexpr int kSize = 32;

QPixmap Blank() {
  QPixmap p(kSize, kSize);
  // A new QPixmap has undefined contents, so it is filled before painting; the transparent ground
  // lets the bar show around the shapes.
  p.fill(Qt::transparent);
  return p;
}

QPen Pen(const QColor& c, qreal w = 2.0) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Strokes and accents read on the tool bar under either scheme: dark ink on a light bar, light
// ink on a dark one.
bool DarkBar() { return QApplication::palette().color(QPalette::Window).lightness() < 128; }
// The scheme is read at each call, so an icon keeps the ink it was drawn with. After a palette
// change ResourceIcon has to be called again to get the other set.
QColor Ink() { return DarkBar() ? QColor(220, 226, 236) : QColor(40, 48, 60); }
QColor Accent() { return DarkBar() ? QColor(96, 170, 240) : QColor(30, 110, 190); }
QColor Warn() { return DarkBar() ? QColor(240, 96, 96) : QColor(190, 40, 40); }

// Leaves its own pen and a dark brush set on the painter, so the caller must choose new ones
// before drawing on.
void Screen(QPainter& g, const QColor& body) {
  g.setPen(Pen(Ink(), 1.5));
  g.setBrush(body);
  g.drawRoundedRect(QRectF(3, 5, 26, 20), 3, 3);
  g.setBrush(QColor(20, 24, 30));
  g.drawRect(QRectF(6, 8, 20, 12));
  g.drawLine(QPointF(12, 28), QPointF(20, 28));
}

QPixmap Program() {
  QPixmap p = Blank();
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(Accent());
  g.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
  g.setPen(Pen(Qt::white, 2.5));
  QPainterPath trace;
  trace.moveTo(6, 22);
  trace.cubicTo(11, 8, 15, 26, 20, 14);
  trace.lineTo(26, 10);
  g.drawPath(trace);
  // The curve above is stroked before this brush is set; with the brush active, drawPath would
  // also fill the area under it.
  g.setBrush(Qt::white);
  g.drawEllipse(QPointF(26, 10), 1.5, 1.5);
  return p;
}

// An instrument: a front panel with the gas it measures.
QPixmap Instrument(const QString& gas, const QColor& colour) {
  QPixmap p = Blank();
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Pen(Ink(), 1.5));
  g.setBrush(colour);
  g.drawRoundedRect(QRectF(2, 4, 28, 24), 3, 3);
  g.setPen(Qt::white);
  QFont f("DejaVu Sans", 8, QFont::Bold);
  // The pixel size replaces the 8 points given above. Names of up to three characters, such as
  // NOx, get 11 pixels, longer ones 9 to fit the panel.
  f.setPixelSize(gas.size() > 3 ? 9 : 11);
  g.setFont(f);
  // Uses the panel's own rectangle, so the name is centred on it; an empty name leaves a bare
  // panel.
  g.drawText(QRectF(2, 4, 28, 24), Qt::AlignCenter, gas);
  return p;
}

QPixmap Console(const QColor& badge) {
  QPixmap p = Blank();
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  Screen(g, QColor(220, 224, 230));
  g.setPen(Pen(QColor(120, 220, 120), 1.5));
  g.drawLine(QPointF(8, 11), QPointF(11, 14));
  g.drawLine(QPointF(11, 14), QPointF(8, 17));
  g.drawLine(QPointF(13, 17), QPointF(18, 17));
  // A default QColor is invalid and means no badge. The circle, centred at 25, 8 with radius 6,
  // covers x 19 to 31 and y 2 to 14 and so stays inside the pixmap.
  if (badge.isValid()) {
    g.setPen(Pen(Qt::white, 1.5));
    g.setBrush(badge);
    g.drawEllipse(QPointF(25, 8), 6, 6);
  }
  return p;
}

QPixmap Tool(int id) {
  QPixmap p = Blank();
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  // The cases start with this pen and without a brush, so shapes are outlines until a case sets a
  // brush.
  g.setPen(Pen(Ink()));
  switch (id) {
    case 2700:  // preferences: three sliders
      for (int i = 0; i < 3; ++i) {
        // The rows lie at y 8, 16 and 24, with the knobs at x 10, 16 and 22, so the sliders look
        // set to different values.
        qreal y = 8 + i * 8;
        g.drawLine(QPointF(5, y), QPointF(27, y));
        g.setBrush(Accent());
        g.drawEllipse(QPointF(10 + i * 6, y), 3, 3);
      }
      break;
    case 2701:  // poll configuration: a short list with a pointer
    case 2702:  // poll all: a full list
      // 2701 draws rows at y 7 and 13 only, which leaves the space from 20 to 28 for the arrow
      // below; 2702 fills it with rows at 19 and 25.
      for (int i = 0; i < (id == 2701 ? 2 : 4); ++i) {
        qreal y = 7 + i * 6;
        g.setBrush(Accent());
        g.drawEllipse(QPointF(8, y), 2, 2);
        g.drawLine(QPointF(13, y), QPointF(27, y));
      }
      if (id == 2701) {
        g.setPen(Pen(Accent(), 2.5));
        g.drawLine(QPointF(14, 24), QPointF(26, 24));
        g.drawLine(QPointF(22, 20), QPointF(26, 24));
        g.drawLine(QPointF(22, 28), QPointF(26, 24));
      }
      break;
    case 2703:  // connect: a plug
      g.setBrush(Accent());
      g.drawRoundedRect(QRectF(9, 10, 14, 12), 2, 2);
      g.drawLine(QPointF(13, 4), QPointF(13, 10));
      g.drawLine(QPointF(19, 4), QPointF(19, 10));
      g.drawLine(QPointF(16, 22), QPointF(16, 29));
      break;
    case 2704: {  // hang up: a receiver with a down arrow
      g.setPen(Pen(Warn(), 4));
      QPainterPath r;
      r.moveTo(5, 14);
      r.cubicTo(10, 6, 22, 6, 27, 14);
      g.drawPath(r);
      g.setPen(Pen(Warn(), 2));
      g.drawLine(QPointF(16, 16), QPointF(16, 28));
      g.drawLine(QPointF(11, 23), QPointF(16, 28));
      g.drawLine(QPointF(21, 23), QPointF(16, 28));
      break;
    }
    case 2705:  // load records: arrow into a tray
      g.drawLine(QPointF(16, 3), QPointF(16, 19));
      g.drawLine(QPointF(10, 13), QPointF(16, 19));
      g.drawLine(QPointF(22, 13), QPointF(16, 19));
      g.setPen(Pen(Accent(), 2.5));
      g.drawPolyline(QPolygonF({QPointF(5, 20), QPointF(5, 27), QPointF(27, 27), QPointF(27, 20)}));
      break;
    case 2706: {  // refresh: circular arrow
      g.setPen(Pen(Accent(), 2.5));
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
      // runs from 60 to 340 degrees, and the gap of 80 degrees takes the arrow head, which sits at
      // the 60 degree end.
      g.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
      g.setBrush(Accent());
      g.setPen(Qt::NoPen);
      g.drawPolygon(QPolygonF({QPointF(19, 2), QPointF(25, 8), QPointF(17, 10)}));
      break;
    }
    case 2707:  // print: a printer
      g.setBrush(QColor(235, 235, 235));
      g.drawRect(QRectF(9, 4, 14, 8));
      g.setBrush(QColor(150, 160, 175));
      g.drawRoundedRect(QRectF(4, 12, 24, 11), 2, 2);
      g.setBrush(Qt::white);
      g.drawRect(QRectF(9, 20, 14, 8));
      break;
    case 2708:  // preview: a page and a magnifier
      g.setBrush(Qt::white);
      g.drawRect(QRectF(5, 3, 16, 22));
      g.setPen(Pen(Accent(), 2.5));
      // The white brush of the page is removed first, or the lens would cover the page beneath it.
      g.setBrush(Qt::NoBrush);
      g.drawEllipse(QPointF(18, 18), 6, 6);
      g.drawLine(QPointF(22, 22), QPointF(28, 28));
      break;
    case 2709: {  // help: a question mark in a circle
      g.setBrush(Accent());
      g.setPen(Qt::NoPen);
      g.drawEllipse(QPointF(16, 16), 13, 13);
      g.setPen(Qt::white);
      QFont f("DejaVu Sans");
      f.setPixelSize(20);
      f.setBold(true);
      g.setFont(f);
      g.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, "?");
      break;
    }
    case 2710: {  // console
      // Console paints a pixmap of its own, so the blank one made above is dropped.
      g.end();
      return Console(QColor());
    }
    // A number without a case gives a fully transparent picture, not an error.
    default: break;
  }
  return p;
}

// Model families by icon: the eight instrument types.
const struct {
  // Row n belongs to icon id 803 + n, so 805 is CO2 and 810 is O3. The rows can't be reordered
  // without changing which instrument gets which icon.
  const char* gas;
  QColor colour;
} kTypes[8] = {{"HCl", QColor(120, 80, 160)}, {"NH3", QColor(40, 140, 120)}, {"CO2", QColor(90, 90, 90)},
               {"NOx", QColor(200, 90, 30)},   {"SO2", QColor(170, 150, 20)}, {"N2O", QColor(40, 90, 170)},
               {"CO", QColor(180, 40, 60)},    {"O3", QColor(30, 130, 200)}};
}  // namespace

// Draws the picture anew at each call, from the palette of that moment. QPixmap needs the
// application object, so this can't run before it exists.
QIcon ResourceIcon(int id) {
  if (id == 800) return QIcon(Program());
  // The range check keeps the index within the table's eight rows, 0 to 7.
  if (id >= 803 && id <= 810) return QIcon(Instrument(kTypes[id - 803].gas, kTypes[id - 803].colour));
  if (id == 811) return QIcon(Instrument("", QColor(110, 120, 135)));
  switch (id) {
    // 812 is the icon a new vekConsole starts with; 813 to 816 are the same screen with a red,
    // green, grey or blue badge.
    case 812: return QIcon(Console(QColor()));
    case 813: return QIcon(Console(QColor(220, 30, 30)));
    case 814: return QIcon(Console(QColor(0, 127, 0)));
    case 815: return QIcon(Console(QColor(60, 60, 60)));
    case 816: return QIcon(Console(QColor(0, 0, 255)));
    default: break;
  }
  if (id >= 2700 && id <= 2710) return QIcon(Tool(id));
  // Any other id gets the program's icon, so the result is never an empty QIcon.
  return QIcon(Program());
}
