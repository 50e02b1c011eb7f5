// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The part of JSON Schema the help's MQTT schema uses, checked with Qt's JSON classes: $ref
// into "#/$defs", type, enum, required, properties, additionalProperties, propertyNames,
// pattern, minLength, minimum and anyOf. A keyword it does not know is an error, so a schema
// that grows beyond it fails instead of passing unchecked.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class JsonSchema {
 public:
  // Reads the schema file; Error() says why when it cannot.
  explicit JsonSchema(const QString& path);
  const QString& Error() const { return error_; }

  // What in `value` breaks the definition `def` ("values", "record", "status"), or the whole
  // schema with an empty `def`; empty when it fits.
  QStringList Check(const QJsonValue& value, const QString& def = {}) const;

 private:
  void Walk(const QJsonValue& value, const QJsonObject& schema, const QString& where, QStringList& faults) const;

  QJsonObject root_;
  QString error_;
};

// The definition of the schema a message on `topic` is one of: values, record or status; empty
// for other topics.
QString MqttSchemaDefinition(const std::string& topic);
