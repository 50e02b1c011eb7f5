// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/mqtt_settings.h"

#include <unistd.h>

// Holds the MQTT settings record and fills in for empty fields from the host name at each call,
// leaving the record unchanged.
MqttSettings mqtt_settings;

std::string HostName() {
  char name[256] = {};
  // The byte held back stays zero and ends a name that was cut.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return "localhost";
  return name;
}

std::string MqttSettings::ClientId() const { return client_id.empty() ? HostName() : client_id; }

std::string MqttSettings::TopicPrefix() const {
  std::string prefix = topic_prefix.empty() ? "tavox/" + HostName() : topic_prefix;
  while (prefix.ends_with('/')) prefix.pop_back();
  return prefix;
}
