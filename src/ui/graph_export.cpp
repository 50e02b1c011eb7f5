// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph_export.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QBuffer>
#include <QSvgGenerator>

#include "base/display_text.h"
#include "base/messages.h"
#include "base/user_file.h"
#include "ui/graph.h"
#include "ui/graph_paint.h"

namespace {
// Turns a chart model into a picture file: it is drawn at its client size, under an optional title
// strip, into a memory buffer whose bytes then go to WriteUserFile in one piece. The path's ending
// selects an SVG or a pixel painter, and both run through the same PaintHeading and PaintGraph.
// SaveGraphImage refuses other endings, so a name typed without one has to pass through
// WithChosenEnding first.
bool EndsWith(const QString& path, const char* ending) { return path.endsWith(ending, Qt::CaseInsensitive); }

// Saving and restoring the painter keeps this pen and font away from the PaintGraph call that
// follows on the same painter.
void PaintHeading(QPainter& p, const QString& title, const QFont& font, int width, int height) {
  if (title.isEmpty()) return;
  p.save();
  p.fillRect(QRect(0, 0, width, height), Qt::white);
  p.setPen(Qt::black);
  p.setFont(font);
  // A margin of 4 pixels on each side leaves width - 8; a longer title ends in an ellipsis there.
  p.drawText(QRect(4, 0, width - 8, height), Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font).elidedText(title, Qt::ElideRight, width - 8));
  p.restore();
}

// Minutes count from 1950-01-01 00:00, so 1440 gives "1950-01-02 00:00". The cast comes before the
// multiplication because minute * 60 would overflow 32 bits from minute 71582789 on.
QString MinuteText(uint32_t minute) {
  return QDateTime(QDate(1950, 1, 1), QTime(0, 0)).addSecs(static_cast<qint64>(minute) * 60).toString("yyyy-MM-dd HH:mm");
}
}  // namespace

std::string WithChosenEnding(const std::string& path, const std::string& filter) {
  const QString name = QString::fromStdString(path);
  if (EndsWith(name, ".png") || EndsWith(name, ".svg")) return path;
  // The ending is appended, not exchanged: "fsel.dat" under the SVG filter becomes "fsel.dat.svg".
  return path + (QString::fromStdString(filter).contains("*.svg", Qt::CaseInsensitive) ? ".svg" : ".png");
}

std::string ShownTimeRange(const vekGraphModel& graph) {
  bool any = false;
  for (unsigned i = 0; i < graph.trace_count && i < graph.traces.size(); i++) {
    const GraphTrace& t = graph.traces[i];
    // The initial entry of a trace without records sits at minute 0.
    if (t.count > 0 && t.minutes.size() >= t.count && t.minutes[t.count - 1] != 0) any = true;
  }
  if (!any) return "no records";
  // This is the span of the view, not of the records, so its end can lie after the last record.
  return (MinuteText(graph.hoffset) + " to " + MinuteText(graph.hoffset + graph.hscale)).toStdString();
}

int SaveGraphImage(vekGraphModel& graph, const QFont& font, const std::string& path, const std::string& heading) {
  const QString name = QString::fromStdString(path);
  const bool svg = EndsWith(name, ".svg");
  if (!svg && !EndsWith(name, ".png"))
    return ErrorMsg("Cannot save the graph in \"%s\": the file name must end in .png or .svg.", path.c_str());
  const int w = std::max(graph.client.width, 1), h = std::max(graph.client.height, 1);
  // Whose graph and which times, above it: a saved picture is read far from its window.
  const QString title = heading.empty() ? QString()
                                        : DisplayText(heading) + QString::fromUtf8(" \u2014 ") +
                                              QString::fromStdString(ShownTimeRange(graph));
  // Without a title the strip is 0 high, and the shift by title_h below moves nothing.
  const int title_h = title.isEmpty() ? 0 : QFontMetrics(font).height() + 6;

  // Drawn into memory first: the file is then written whole, or the old one stays.
  QByteArray bytes;
  QBuffer file(&bytes);
  file.open(QIODevice::WriteOnly);
  if (svg) {
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(QSize(w, h + title_h));
    generator.setViewBox(QRect(0, 0, w, h + title_h));
    generator.setTitle(title.isEmpty() ? QString("Tavox graph") : title);
    QPainter p(&generator);
    PaintHeading(p, title, font, w, title_h);
    p.translate(0, title_h);
    // Pixel (x, y) of the picture is the unit square from (x, y); lines on whole coordinates
    // would straddle two of them.
    p.translate(0.5, 0.5);
    PaintGraph(p, graph, font);
    // The painter must end before the buffer is closed and its bytes are used, as the generator
    // completes its document when painting ends.
    p.end();
  } else {
    QImage image(w, h + title_h, QImage::Format_RGB32);
    QPainter p(&image);
    PaintHeading(p, title, font, w, title_h);
    p.translate(0, title_h);
    PaintGraph(p, graph, font);
    p.end();
    // Set before the save, so that the title is written into the PNG as a text entry.
    if (!title.isEmpty()) image.setText("Title", title);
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

int SaveGraphImage(vekGraph& graph, const std::string& path, const std::string& heading) {
  return SaveGraphImage(graph, graph.Font(), path, heading);
}
