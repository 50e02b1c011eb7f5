// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the program's SVG icon into the PNG sizes of the hicolor theme:
// render_icons ICON.svg OUTPUT-FOLDER SIZE...  writes OUTPUT-FOLDER/<size>x<size>.png.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 4) {
    fprintf(stderr, "Usage: render_icons ICON.svg OUTPUT-FOLDER SIZE...\n");
    return 2;
  }
  QSvgRenderer svg{QString::fromLocal8Bit(argv[1])};
  if (!svg.isValid()) {
    fprintf(stderr, "render_icons: %s is no SVG image it can read\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = atoi(argv[i]);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    const QString out = QString("%1/%2x%2.png").arg(QString::fromLocal8Bit(argv[2])).arg(size);
    if (!image.save(out)) {
      fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(out));
      return 1;
    }
  }
  return 0;
}
