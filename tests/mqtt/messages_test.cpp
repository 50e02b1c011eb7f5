// SPDX-License-Identifier: GPL-3.0-or-later
// The values message's keys and times, and the help's schema telling good messages from the
// faults it is there to catch.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTimeZone>

#include "broker.h"
#include "mqtt/mqtt_messages.h"

namespace {
// Feeds tab-separated names, values and kinds to the message builders, parses the JSON back and
// compares keys and fields, so the tests see what a subscriber would. Values() serves the key and
// number tests and holds each message it builds against the "values" definition first, so right
// keys in an ill-formed message still fail. The other tests call IsoTime(), StatusMessage() or the
// schema directly, with hand-written JSON where a message has to be wrong.
QJsonObject Values(const std::string& names, const std::string& values, const std::string& kinds = {}) {
  const QDateTime when(QDate(2026, 12, 16), QTime(9, 33), QTimeZone::utc());
  const QJsonObject message = QJsonDocument::fromJson(ValuesMessage(names, values, when, kinds)).object();
  // EXPECT, not ASSERT: a fatal assertion needs a function returning void, and this one returns
  // the object.
  EXPECT_EQ(MqttSchema().Check(message, "values"), QStringList()) << QJsonDocument(message).toJson().toStdString();
  return message["values"].toObject();
}

TEST(MqttMessages, TimesCarryTheirOffsetAlsoInUtc) {
  const QDate day(2026, 12, 16);
  EXPECT_EQ(IsoTime(QDateTime(day, QTime(9, 33, 5), QTimeZone::utc())), "2026-12-16T09:33:05+00:00");
  EXPECT_EQ(IsoTime(QDateTime(day, QTime(9, 33), QTimeZone(3600))), "2026-12-16T09:33:00+01:00");
  // The offset is -12600 seconds; the sign covers hours and minutes together, giving -03:30 and
  // not -04:30.
  EXPECT_EQ(IsoTime(QDateTime(day, QTime(9, 33), QTimeZone(-(3 * 3600 + 1800)))), "2026-12-16T09:33:00-03:30");
}

TEST(MqttMessages, ValuesAreKeyedByTitlesMadeUniqueByTheirGroup) {
  struct Case {
    const char* what;
    std::string names, values, kinds;
    // In sorted order, as QJsonObject::keys() returns them, not in item order. "Status, blank,
    // Pump, blank" with kinds "httt" makes Status, Pump and Pump (2), but is listed as Pump, Pump
    // (2), Status.
    QStringList keys;
  };
  const Case cases[] = {
      {"headings are left out", "Pressure (torr)\tChamber", " \t12.5", "hn", {"Chamber"}},
      {"a title in two groups", "Pressure (torr)\tChamber\tTemperature (C)\tChamber", " \t12.5\t \t41", "hnhn",
       {"Pressure (torr) / Chamber", "Temperature (C) / Chamber"}},
      {"an unnamed item goes by the title above", "Status\t\tPump\t", " \tok\ton\tidle", "httt",
       {"Pump", "Pump (2)", "Status"}},
      {"and by its group's key", "Gases\tNO\t\tOther\tNO", " \t1\t2\t \t3", "hnnhn",
       {"Gases / NO", "Gases / NO (2)", "Other / NO"}},
      {"the same title twice in no group", "NO\tNO", "1\t2", "nn", {"NO", "NO (2)"}},
      {"a key that is taken already", "NO\tNO\tNO (2)", "1\t2\t3", "nnn", {"NO", "NO (2)", "NO (3)"}},
      {"kinds not known: a blank value is a heading", "Gases\tNO\tNO", " \t1\t2", "", {"Gases / NO", "Gases / NO (2)"}},
  };
  // Compares the keys alone; which value sits under which key is not looked at here.
  for (const Case& c : cases) EXPECT_EQ(Values(c.names, c.values, c.kinds).keys(), c.keys) << c.what;
}

TEST(MqttMessages, OnlyNumberItemsCarryANumber) {
  // The kind decides, not the look of the text: "30112" and "1" are of kind t and stay texts,
  // while "12.5" is of kind n. Comparing whole objects also proves that no "number" member is
  // there.
  const QJsonObject v = Values("Prog\tNO\tMode\tTime", "30112\t12.5\t1\t 12:30", "tntt");
  EXPECT_EQ(v["Prog"].toObject(), QJsonObject({{"text", "30112"}}));
  EXPECT_EQ(v["NO"].toObject(), QJsonObject({{"text", "12.5"}, {"number", 12.5}}));
  EXPECT_EQ(v["Mode"].toObject(), QJsonObject({{"text", "1"}}));
  EXPECT_EQ(v["Time"].toObject(), QJsonObject({{"text", "12:30"}}));
}

TEST(MqttMessages, TheSchemaRefusesWhatTheMessagesMustNotCarry) {
  struct Case {
    const char* what;
    const char* json;
    const char* def;
  };
  const Case faults[] = {
      {"a time in Z", R"({"time":"2026-12-16T09:33:00Z","values":{}})", "values"},
      {"a place number as a key", R"({"time":"2026-12-16T09:33:00+00:00","values":{"#13":{"text":"on"}}})", "values"},
      {"an empty key", R"({"time":"2026-12-16T09:33:00+00:00","values":{"":{"text":"1"}}})", "values"},
      {"a number without its text", R"({"time":"2026-12-16T09:33:00+00:00","values":{"NO":{"number":1}}})", "values"},
      {"a record column that is a text",
       R"({"time":"2026-12-16T09:33:00+01:00","flags":"","flag_bits":0,"columns":{"NO":"1"}})", "record"},
      {"a status without its version",
       R"({"state":"online","name":"N","model":64,"program":"P","link":"serial","time":"2026-12-16T09:33:00+01:00"})",
       "status"},
      {"a state of its own",
       R"({"state":"gone","name":"N","model":64,"program":"P","version":"1.2.3","link":"serial","time":"2026-12-16T09:33:00+01:00"})",
       "status"},
  };
  // Any fault passes, whichever it is, so a row proves its point only while its JSON parses and is
  // right in all other respects.
  for (const Case& c : faults)
    EXPECT_FALSE(MqttSchema().Check(QJsonDocument::fromJson(c.json).object(), c.def).isEmpty()) << c.what;
  // The counterpart to the faults: a column may be null as well as a number.
  const QJsonObject record =
      QJsonDocument::fromJson(R"({"time":"2026-12-16T09:33:00+01:00","flags":"s","flag_bits":2,"columns":{"NO":1.5,"CO":null}})")
          .object();
  EXPECT_EQ(MqttSchema().Check(record, "record"), QStringList());
  // With no definition named, the same record must fit the schema as a whole.
  EXPECT_EQ(MqttSchema().Check(record), QStringList());
}

TEST(MqttMessages, TheStatusFitsTheSchema) {
  InstStatus s;
  s.name = "64C-HL";
  s.model = 64;
  s.program = "64C010203P";
  s.version = "1.2.3";
  s.link = "serial address 3";
  for (bool online : {true, false}) {
    const QJsonObject m = QJsonDocument::fromJson(StatusMessage(s, online)).object();
    EXPECT_EQ(MqttSchema().Check(m, "status"), QStringList());
  }
}
}  // namespace
