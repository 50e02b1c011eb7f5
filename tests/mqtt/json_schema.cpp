// SPDX-License-Identifier: GPL-3.0-or-later
#include "json_schema.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

namespace {
// Checks a JSON value against a schema file, using a subset of JSON Schema, and returns the faults
// as readable lines; an empty list means the value fits. The constructor loads the file and keeps
// any error for Check, which picks the whole schema or one named definition as the starting point.
// From there Walk goes through the keywords and calls itself for nested values and references,
// adding to one shared list. A separate function picks the definition that belongs to an MQTT
// topic.
bool IsType(const QJsonValue& v, const QString& type) {
  if (type == "object") return v.isObject();
  if (type == "array") return v.isArray();
  if (type == "string") return v.isString();
  if (type == "boolean") return v.isBool();
  if (type == "null") return v.isNull();
  if (type == "number") return v.isDouble();
  // JSON has one number type, so 3.0 counts as an integer and 3.5, whose floor is 3, does not.
  if (type == "integer") return v.isDouble() && std::floor(v.toDouble()) == v.toDouble();
  return false;
}

QString Shown(const QJsonValue& v) {
  if (v.isString()) return '"' + v.toString() + '"';
  // The value is wrapped in an array to be written as a document, then the brackets are cut off: 5
  // becomes "[5]" and then "5".
  return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}
}  // namespace

JsonSchema::JsonSchema(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    error_ = path + ": " + f.errorString();
    return;
  }
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parse);
  if (!doc.isObject()) error_ = path + ": " + parse.errorString();
  root_ = doc.object();
}

QStringList JsonSchema::Check(const QJsonValue& value, const QString& def) const {
  QStringList faults;
  // A schema that failed to load makes every check fail, so a missing file cannot pass for a fit.
  if (!error_.isEmpty()) return {error_};
  if (def.isEmpty()) {
    Walk(value, root_, "$", faults);
  } else if (!root_["$defs"].toObject().contains(def)) {
    // Without this case a mistyped name would give an empty schema, which accepts everything.
    faults << "the schema defines no \"" + def + "\"";
  } else {
    Walk(value, root_["$defs"].toObject()[def].toObject(), "$", faults);
  }
  return faults;
}

void JsonSchema::Walk(const QJsonValue& value, const QJsonObject& schema, const QString& where,
                      QStringList& faults) const {
  // These put no condition on the value here; definitions are applied only when a reference or the
  // caller names them.
  static const QStringList kAnnotations = {"$schema", "$id", "$defs", "title", "description", "format"};
  for (auto it = schema.begin(); it != schema.end(); ++it) {
    const QString key = it.key();
    const QJsonValue rule = it.value();
    if (kAnnotations.contains(key)) continue;
    if (key == "$ref") {
      const QString ref = rule.toString();
      // "#/$defs/" has 8 characters, so mid(8) of "#/$defs/record" is "record".
      if (!ref.startsWith("#/$defs/") || !root_["$defs"].toObject().contains(ref.mid(8))) {
        faults << where + ": the schema's reference " + ref + " is not to one of its definitions";
        continue;
      }
      Walk(value, root_["$defs"].toObject()[ref.mid(8)].toObject(), where, faults);
    } else if (key == "type") {
      QStringList types;
      if (rule.isArray())
        for (const QJsonValue& t : rule.toArray()) types << t.toString();
      else
        types << rule.toString();
      bool any = false;
      for (const QString& t : types) any = any || IsType(value, t);
      if (!any) faults << where + ": " + Shown(value) + " is not of type " + types.join(" or ");
    } else if (key == "enum") {
      if (!rule.toArray().contains(value)) faults << where + ": " + Shown(value) + " is not one of " + Shown(rule);
    } else if (key == "required") {
      // Rules for objects say nothing about other values; refusing those is the task of "type".
      if (!value.isObject()) continue;
      for (const QJsonValue& name : rule.toArray())
        if (!value.toObject().contains(name.toString())) faults << where + ": \"" + name.toString() + "\" is missing";
    } else if (key == "properties") {
      if (!value.isObject()) continue;
      const QJsonObject props = rule.toObject();
      for (auto p = props.begin(); p != props.end(); ++p)
        if (value.toObject().contains(p.key()))
          Walk(value.toObject()[p.key()], p.value().toObject(), where + "." + p.key(), faults);
    } else if (key == "additionalProperties") {
      if (!value.isObject()) continue;
      // Only names listed beside this keyword count as known, not those behind a "$ref" or
      // "anyOf".
      const QJsonObject props = schema["properties"].toObject();
      const QJsonObject object = value.toObject();
      for (auto p = object.begin(); p != object.end(); ++p) {
        if (props.contains(p.key())) continue;
        if (rule.isBool()) {
          if (!rule.toBool()) faults << where + ": \"" + p.key() + "\" is not allowed";
        } else {
          // Given as a schema instead of true or false, the rule applies to the value of each
          // extra member.
          Walk(p.value(), rule.toObject(), where + "[\"" + p.key() + "\"]", faults);
        }
      }
    } else if (key == "propertyNames") {
      if (!value.isObject())
        continue;
      // Each name is walked as a string value, so "pattern" or "minLength" can apply to it.
      for (const QString& name : value.toObject().keys()) Walk(name, rule.toObject(), where + " key \"" + name + "\"", faults);
    } else if (key == "pattern") {
      if (!value.isString()) continue;
      const QRegularExpression re(rule.toString());
      if (!re.isValid())
        faults << where + ": the schema's pattern " + rule.toString() + " is no regular expression";
      else if (!re.match(value.toString()).hasMatch())
        faults << where + ": " + Shown(value) + " does not match " + rule.toString();
    } else if (key == "minLength") {
      if (value.isString() && value.toString().size() < rule.toInt())
        faults << where + ": " + Shown(value) + " is shorter than " + QString::number(rule.toInt());
    } else if (key == "minimum") {
      if (value.isDouble() && value.toDouble() < rule.toDouble())
        faults << where + ": " + Shown(value) + " is below " + Shown(rule);
    } else if (key == "anyOf") {
      bool any = false;
      QStringList all;
      for (const QJsonValue& option : rule.toArray()) {
        // Each option gets its own list, so the faults of one that does not fit are dropped when
        // another does.
        QStringList f;
        Walk(value, option.toObject(), where, f);
        any = any || f.isEmpty();
        all << f;
      }
      if (!any) faults << where + ": fits none of anyOf: " + all.join("; ");
    } else {
      // Reported rather than skipped, so a rule added to the schema cannot go unchecked. A new
      // keyword needs a branch above or a place in kAnnotations.
      faults << where + ": the schema uses \"" + key + "\", which this check does not know";
    }
  }
}

// An empty result means that no definition belongs to the topic. Callers must test for it, since
// Check takes an empty name as the whole schema.
QString MqttSchemaDefinition(const std::string& topic) {
  if (topic.ends_with("/values")) return "values";
  if (topic.ends_with("/lrec") || topic.ends_with("/srec")) return "record";
  if (topic.ends_with("/status")) return "status";
  return {};
}
