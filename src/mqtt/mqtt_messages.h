// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <string>
#include <vector>

#include "instrument/record_set.h"

class vekInst;

// The texts the bridge publishes, as JSON in UTF-8. Instrument texts are the program's bytes
// (Windows-1252); the font bytes 2, 3, 4 and 5 go out as "2", "3", "x" and "t", as the data
// service's texts carry them.

// An instrument's name as one level of a topic: no "/", "+", "#" or control characters, which
// would move it elsewhere in the broker's tree or make it a wildcard; "unnamed" when empty.
std::string TopicSegment(const std::string& inst_bytes);

// A moment as RFC 3339 with its offset from UTC, "+00:00" in UTC too: "2026-12-16T09:33:00+01:00".
QString IsoTime(const QDateTime& when);
// The local time of a minute count (minutes since 1950-01-01 00:00 of the instrument's clock).
QDateTime MinuteTime(uint32_t minutes);

// The values an instrument window shows, from the data service's "ERecFields" and "ERec" texts
// (tab-separated, in the same order) and the items' kinds (vekItemTexts::ItemKinds; empty when
// not known): {"time": ..., "values": {title: {"text": ..., "number": ...}}}, "number" only for
// a number item whose text is one. Headings are left out and name the group of the items below
// them; a title several items share is keyed "group / title", an item without a title goes by
// the title above it, and keys still the same get " (2)", " (3)" ...
QByteArray ValuesMessage(const std::string& names, const std::string& values, const QDateTime& when,
                         const std::string& kinds = {});
// The same from the last row of the extended-record store, for a window that shows no items.
QByteArray ERecValuesMessage(const RecordSet& erec, bool layout_capable, const QDateTime& when);

// One message per row first .. first + n - 1 of a record store: {"time": ..., "flags": ...,
// "columns": {title: number}}; the columns are those the data service's rows carry, a title
// repeated getting " (2)", " (3)" ...
std::vector<QByteArray> RecordMessages(const RecordSet& recs, unsigned first, unsigned n, bool layout_capable);
// The same for the rows listed (rows the store does not hold are left out).
std::vector<QByteArray> RecordMessages(const RecordSet& recs, const std::vector<unsigned>& rows, bool layout_capable);

// What the retained status of an instrument says.
struct InstStatus {
  std::string name;     // program bytes
  int model = 0;
  std::string program;  // the firmware's program code
  std::string version;  // "1.2.3"
  std::string link;     // "serial address 3", "tcpip 10.0.0.5:9880", "esc8832 address 3"
};
InstStatus InstStatusOf(const vekInst& inst);
QByteArray StatusMessage(const InstStatus& status, bool online);
