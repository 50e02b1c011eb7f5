// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "child_process.h"

// A PDF file read back with poppler's tools.

// The text of one page (1-based), or of every page with 0, as pdftotext lays it out.
inline QString PdfText(const QString& path, int page = 0) {
  QStringList args{"-layout"};
  if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
  args << path << "-";
  QProcess p;
  EndWithTest(p);
  p.start("pdftotext", args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// What pdfinfo says of one key ("Pages", "Page size") of the file, or of page `page`.
inline QString PdfInfo(const QString& path, const QString& key, int page = 0) {
  QStringList args;
  if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
  args << path;
  QProcess p;
  EndWithTest(p);
  p.start("pdfinfo", args);
  p.waitForFinished(30000);
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  const QString prefix = page > 0 && key == "Page size" ? QString("Page %1 size").arg(page, 4) : key;
  for (const QString& line : out.split('\n'))
    if (line.startsWith(prefix + ":")) return line.mid(prefix.size() + 1).trimmed();
  return {};
}

inline int PdfPages(const QString& path) { return PdfInfo(path, "Pages").toInt(); }

// The size of a page in points.
inline QSizeF PdfPageSize(const QString& path, int page = 1) {
  const QRegularExpression re("([0-9.]+) x ([0-9.]+) pts");
  const auto m = re.match(PdfInfo(path, "Page size", page));
  return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}
