// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

// The [MQTT] section of tavox.ini: where the bridge publishes the instruments' values and
// records. The password is not here: it lives in the desktop's secret store.
struct MqttSettings {
  uint8_t enable = 0;
  std::string host = "localhost";  // 256
  uint32_t port = 1883;
  std::string client_id;     // 128; empty: the host name
  std::string topic_prefix;  // 256; empty: "tavox/" and the host name
  uint8_t tls = 0;
  std::string ca_file;  // 512; empty with TLS: the system's certificates
  std::string user;     // 128; empty: no login

  // What the empty fields stand for.
  std::string ClientId() const;
  std::string TopicPrefix() const;
};

inline constexpr size_t kMqttHostCap = 256;
inline constexpr size_t kMqttClientIdCap = 128;
inline constexpr size_t kMqttPrefixCap = 256;
inline constexpr size_t kMqttCaFileCap = 512;
inline constexpr size_t kMqttUserCap = 128;

extern MqttSettings mqtt_settings;

// This machine's host name ("localhost" when it has none).
std::string HostName();
