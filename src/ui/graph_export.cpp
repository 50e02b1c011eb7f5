// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph_export.h"

#include <QImage>
#include <QPainter>
#include <QBuffer>
#include <QSvgGenerator>

#include "base/messages.h"
#include "base/user_file.h"
#include "ui/graph.h"
#include "ui/graph_paint.h"

namespace {
bool EndsWith(const QString& path, const char* ending) { return path.endsWith(ending, Qt::CaseInsensitive); }
}  // namespace

int SaveGraphImage(vekGraphModel& graph, const QFont& font, const std::string& path) {
  const QString name = QString::fromStdString(path);
  const bool svg = EndsWith(name, ".svg");
  if (!svg && !EndsWith(name, ".png"))
    return ErrorMsg("Cannot save the graph in \"%s\": the file name must end in .png or .svg.", path.c_str());
  const int w = std::max(graph.client.width, 1), h = std::max(graph.client.height, 1);

  // Drawn into memory first: the file is then written whole, or the old one stays.
  QByteArray bytes;
  QBuffer file(&bytes);
  file.open(QIODevice::WriteOnly);
  if (svg) {
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(QSize(w, h));
    generator.setViewBox(QRect(0, 0, w, h));
    generator.setTitle("Tavox graph");
    QPainter p(&generator);
    // Pixel (x, y) of the picture is the unit square from (x, y); lines on whole coordinates
    // would straddle two of them.
    p.translate(0.5, 0.5);
    PaintGraph(p, graph, font);
    p.end();
  } else {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    PaintGraph(p, graph, font);
    p.end();
    if (!image.save(&file, "PNG")) {
      return ErrorMsg("Cannot save the graph in \"%s\": the picture could not be encoded.", path.c_str());
    }
  }
  file.close();
  std::string why;
  if (!WriteUserFile(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                     UserFile::Mode::kReplace, &why))
    return ErrorMsg("Cannot save the graph in \"%s\": %s", path.c_str(), why.c_str());
  InfoMsg("Graph saved in %s", FullPath(path).c_str());
  return 0;
}

int SaveGraphImage(vekGraph& graph, const std::string& path) { return SaveGraphImage(graph, graph.Font(), path); }
