// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/mqtt_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "base/display_text.h"
#include "instrument/inst.h"
#include "instrument/models.h"
#include "instrument/rec_format.h"
#include "instrument/screen_items.h"
#include "settings/preferences.h"

namespace {
// Program bytes as the outside world reads them.
QString Text(const std::string& bytes) { return DisplayText(PlainSubscripts(bytes.substr(0, bytes.find('\0')))); }

// A value text as a number, where all of it is one ("12.5", "-3", "1e-3"; not "12:30" or "OK").
bool Number(const QString& text, double& number) {
  const std::string t = text.trimmed().toStdString();
  if (t.empty()) return false;
  const char* begin = t.data();
  if (*begin == '+') ++begin;
  const auto r = std::from_chars(begin, t.data() + t.size(), number);
  return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(number);
}

// A column's value as the data service writes it, then read back as a number: a float keeps the
// digits "%g" shows instead of the float's binary tail.
QJsonValue ColumnValue(char type, uint32_t v) {
  switch (type) {
    case 'A':
    case 'C':
    case 'L':
    case 'M':
    case 'N': return static_cast<double>(v);
    case 'E':
    case 'e':
    case 'f': {
      char buf[64];
      char* end = FloatG(buf, std::bit_cast<float>(v));
      double d = 0;
      std::from_chars(buf, end, d);
      return std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
    }
    case 'c':
    case 'l':
    case 'm':
    case 'n': return static_cast<double>(static_cast<int32_t>(v));
    default: return QJsonValue(QJsonValue::Null);  // a type the formatter does not know either
  }
}

bool IsFlags(const std::string& title) { return QString::fromLatin1(title.c_str()).compare("flags", Qt::CaseInsensitive) == 0; }

// The columns the data service's rows show: titled ones up to the first without a title, the
// flags column apart.
struct Columns {
  std::vector<std::pair<unsigned, QString>> shown;
  int flags = -1;
};

Columns ColumnsOf(const RecordSet& recs, bool layout_capable) {
  Columns c;
  const unsigned columns = recs.Columns();
  c.flags = layout_capable && columns > 0 ? 0 : -1;
  for (unsigned i = 0; i < columns && recs.HasTitle(i); ++i) {
    if (IsFlags(recs.titles[i])) {
      if (c.flags < 0) c.flags = static_cast<int>(i);
      continue;
    }
    c.shown.emplace_back(i, Text(recs.titles[i]).trimmed());
  }
  return c;
}

// An entry's title (empty for an unnamed item), the heading of its group, and whether an entry
// of the same group comes right before it.
struct Titled {
  QString title;
  QString group;
  bool follows = false;
};

// Keys for the entries, in their order, none twice: a title two entries share is given its
// group ("Coefficients / NO"); an unnamed entry goes by the key of the entry above it, or by its
// group's heading; what is still the same after that gets " (2)", " (3)" ... in order.
std::vector<QString> UniqueKeys(const std::vector<Titled>& entries) {
  std::map<QString, int> uses;
  for (const Titled& e : entries)
    if (!e.title.isEmpty()) ++uses[e.title];
  std::vector<QString> keys;
  keys.reserve(entries.size());
  std::map<QString, int> taken;
  for (const Titled& e : entries) {
    QString key = e.title;
    if (key.isEmpty())
      key = e.follows && !keys.empty() ? keys.back() : e.group.isEmpty() ? QStringLiteral("Value") : e.group;
    else if (uses[e.title] > 1 && !e.group.isEmpty() && e.group != e.title)
      key = e.group + " / " + e.title;
    keys.push_back(key);
    ++taken[key];
  }
  std::map<QString, int> seen;
  for (QString& key : keys) {
    if (taken[key] < 2) continue;
    const int n = ++seen[key];
    if (n == 1) continue;
    // A key like "NO (2)" may be a title of its own: count on until the key is free.
    QString next;
    int k = n;
    do next = QString("%1 (%2)").arg(key).arg(k++);
    while (taken.contains(next));
    taken[next] = 1;
    key = next;
  }
  return keys;
}

// ISO 8601 times of minute counts; the zone's offset is looked up once an hour of the rows, as
// the lookup costs more than the rest of a record's message.
class MinuteTimes {
 public:
  QString At(uint32_t minutes) {
    const uint32_t hour = minutes / 60;
    if (hour != hour_) {
      hour_ = hour;
      offset_ = MinuteTime(hour * 60).offsetFromUtc();
    }
    const QDate date = QDate(1950, 1, 1).addDays(minutes / 1440);
    const int off = std::abs(offset_) / 60;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02u:%02u:00%c%02d:%02d", date.year(), date.month(), date.day(),
                  minutes / 60 % 24, minutes % 60, offset_ < 0 ? '-' : '+', off / 60, off % 60);
    return QString::fromLatin1(text);
  }

 private:
  uint32_t hour_ = UINT32_MAX;
  int offset_ = 0;
};

uint32_t Cell(const RecordSet& recs, unsigned column, unsigned row) {
  const auto& data = recs.data[column];
  return row < data.size() ? data[row] : 0;
}
}  // namespace

std::string TopicSegment(const std::string& inst_bytes) {
  QString s = Text(inst_bytes).trimmed();
  for (QChar& ch : s)
    if (ch == '/' || ch == '+' || ch == '#' || ch.category() == QChar::Other_Control) ch = '_';
  if (s.isEmpty()) s = "unnamed";
  return s.toStdString();
}

QString IsoTime(const QDateTime& when) {
  // Written with its offset also where local time is UTC: Qt would end those in "Z".
  const int offset = when.offsetFromUtc() / 60;
  const int off = std::abs(offset);
  return when.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
         QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', off / 60, off % 60);
}

QDateTime MinuteTime(uint32_t minutes) {
  const QDate date = QDate(1950, 1, 1).addDays(minutes / 1440);
  const QTime time = QTime(0, 0).addSecs(static_cast<int>(minutes % 1440) * 60);
  return QDateTime(date, time);
}

QByteArray ValuesMessage(const std::string& names, const std::string& values, const QDateTime& when,
                         const std::string& kinds) {
  const QStringList n = Text(names).split('\t');
  const QStringList v = Text(values).split('\t');
  const qsizetype count = std::min(n.size(), v.size());
  const bool known = kinds.size() == static_cast<size_t>(count);
  // Headings name the group of the items under them and carry no value of their own; an item
  // without a name goes by the heading or item above it.
  std::vector<Titled> titles;
  std::vector<QJsonObject> fields;
  QString group;
  bool follows = false;
  for (qsizetype i = 0; i < count; ++i) {
    const QString name = n[i].trimmed();
    const QString text = v[i].trimmed();
    const char kind = known ? kinds[static_cast<size_t>(i)] : text.isEmpty() ? 'h' : '?';
    if (kind == 'h') {
      if (!name.isEmpty()) group = name, follows = false;
      continue;
    }
    QJsonObject field;
    field["text"] = text;
    double number;
    if (kind != 't' && Number(text, number)) field["number"] = number;
    titles.push_back({name, group, follows});
    fields.push_back(field);
    follows = true;
  }
  const std::vector<QString> keys = UniqueKeys(titles);
  QJsonObject values_object;
  for (size_t i = 0; i < keys.size(); ++i) values_object[keys[i]] = fields[i];
  QJsonObject message;
  message["time"] = IsoTime(when);
  message["values"] = values_object;
  return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

QByteArray ERecValuesMessage(const RecordSet& erec, bool layout_capable, const QDateTime& when) {
  QJsonObject fields;
  if (erec.count > 0 && erec.count <= erec.times.size()) {
    const unsigned row = erec.count - 1;
    const Columns columns = ColumnsOf(erec, layout_capable);
    std::vector<Titled> titles;
    for (const auto& shown : columns.shown) titles.push_back({shown.second, {}});
    const std::vector<QString> keys = UniqueKeys(titles);
    for (size_t i = 0; i < keys.size(); ++i) {
      const unsigned index = columns.shown[i].first;
      QJsonObject field;
      const QJsonValue value = ColumnValue(erec.types[index], Cell(erec, index, row));
      field["text"] = value.isDouble() ? QString::number(value.toDouble(), 'g', 10) : QString();
      if (value.isDouble()) field["number"] = value;
      fields[keys[i]] = field;
    }
  }
  QJsonObject message;
  message["time"] = IsoTime(when);
  message["values"] = fields;
  return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

namespace {
// A text as a JSON string, quotes included.
void AppendJsonString(QByteArray& out, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  out += '"';
  for (char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out += c;
    }
  }
  out += '"';
}

// A column's value as a JSON number, written as the data service writes it; null where there
// is none.
void AppendJsonValue(QByteArray& out, char type, uint32_t v) {
  char buf[64];
  char* end = buf;
  switch (type) {
    case 'A':
    case 'C':
    case 'L':
    case 'M':
    case 'N': end = std::to_chars(buf, buf + sizeof buf, v).ptr; break;
    case 'c':
    case 'l':
    case 'm':
    case 'n': end = std::to_chars(buf, buf + sizeof buf, static_cast<int32_t>(v)).ptr; break;
    case 'E':
    case 'e':
    case 'f': {
      const float f = std::bit_cast<float>(v);
      if (!std::isfinite(f)) {
        out += "null";
        return;
      }
      end = FloatG(buf, f);
      break;
    }
    default: out += "null"; return;
  }
  out.append(buf, end - buf);
}
}  // namespace

std::vector<QByteArray> RecordMessages(const RecordSet& recs, unsigned first, unsigned n, bool layout_capable) {
  std::vector<unsigned> rows;
  for (unsigned row = first; row < first + n && row >= first; ++row) rows.push_back(row);
  return RecordMessages(recs, rows, layout_capable);
}

std::vector<QByteArray> RecordMessages(const RecordSet& recs, const std::vector<unsigned>& rows, bool layout_capable) {
  std::vector<QByteArray> out;
  const size_t held = std::min({size_t{recs.count}, recs.times.size(), recs.dates.size(), recs.minutes.size()});
  out.reserve(rows.size());
  // Written by hand: a download's thousands of messages are made on the link's thread.
  const Columns columns = ColumnsOf(recs, layout_capable);
  std::vector<std::pair<unsigned, QByteArray>> keys;
  {
    std::vector<Titled> titles;
    for (const auto& shown : columns.shown) titles.push_back({shown.second, {}});
    const std::vector<QString> unique = UniqueKeys(titles);
    for (size_t i = 0; i < unique.size(); ++i) {
      QByteArray k;
      AppendJsonString(k, unique[i]);
      keys.emplace_back(columns.shown[i].first, k + ':');
    }
  }
  MinuteTimes times;
  for (unsigned row : rows) {
    if (row >= held) continue;
    QByteArray m;
    m.reserve(64 + static_cast<qsizetype>(keys.size()) * 24);
    m += "{\"time\":\"";
    m += times.At(recs.minutes[row]).toLatin1();
    const uint32_t flags = columns.flags >= 0 ? Cell(recs, static_cast<unsigned>(columns.flags), row) : 0;
    m += "\",\"flags\":\"";
    m += FlagSymbols(flags).c_str();
    m += "\",\"flag_bits\":";
    m += QByteArray::number(flags);
    m += ",\"columns\":{";
    bool comma = false;
    for (const auto& [index, key] : keys) {
      if (comma) m += ',';
      comma = true;
      m += key;
      AppendJsonValue(m, recs.types[index], Cell(recs, index, row));
    }
    m += "}}";
    out.push_back(std::move(m));
  }
  return out;
}

InstStatus InstStatusOf(const vekInst& inst) {
  InstStatus s;
  s.name = inst.inst_name;
  s.model = inst.inst_model;
  s.program = inst.program_code;
  s.version = std::to_string(inst.program_version[0]) + "." + std::to_string(inst.program_version[1]) + "." +
              std::to_string(inst.program_version[2]);
  const int address = inst.address & 0x7F;
  if (inst.OnTcpip())
    s.link = "tcpip " + inst.ip_address;
  else if (inst.OnEsc8832())
    s.link = "esc8832 address " + std::to_string(address);
  else
    s.link = inst.address > 0 ? "serial address " + std::to_string(address) : "serial";
  return s;
}

QByteArray StatusMessage(const InstStatus& status, bool online) {
  QJsonObject message;
  message["state"] = online ? "online" : "offline";
  message["name"] = Text(status.name);
  message["model"] = status.model;
  if (const InstModel* m = FindInstModel(status.model)) message["type"] = m->plain;
  message["program"] = Text(status.program);
  message["version"] = QString::fromStdString(status.version);
  message["link"] = Text(status.link);
  message["time"] = IsoTime(QDateTime::currentDateTime());
  return QJsonDocument(message).toJson(QJsonDocument::Compact);
}
