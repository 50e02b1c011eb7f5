// SPDX-License-Identifier: GPL-3.0-or-later
#include "dde_output.h"

#include <QDateTime>
#include <cstdio>

// Turns service text and the current time into printable UTF-8. Carriage return and line feed
// pairs are joined first, so that a pair never shows as two escapes; then each character is copied
// or escaped. Away from a terminal only line breaks are escaped, and only for one_line.
std::string ShownText(const QString& text, bool terminal, bool one_line) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QString out;
  out.reserve(t.size());
  for (QChar ch : t) {
    const char16_t u = ch.unicode();
    const bool control = u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0);
    const bool kept = u == '\t' || (u == '\n' && !one_line);
    if (!control || kept || (!terminal && !(one_line && (u == '\n' || u == '\r')))) {
      out += ch;
      continue;
    }
    char escape[8];
    if (u < 0x80)
      snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(u));
    else
      snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(u));
    out += QLatin1String(escape);
  }
  return out.toStdString();
}

std::string IsoTimeNow() {
  const QDateTime now = QDateTime::currentDateTime();
  // Qt writes no offset for plain local time; converting to a fixed offset makes it appear, as in
  // +02:00.
  return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs).toStdString();
}
