// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/mqtt_service.h"

#include <map>
#include <mutex>

#include "base/work_dir.h"

namespace {
// Keeps one process-wide bridge pointer beside a map from topic level to the latest status JSON. A
// claim inserts a key, publishing overwrites its value and a release erases it, whether or not a
// bridge is set. SetMqttBridge replays the map into a new bridge, so claims and statuses outlast a
// change of bridge. One mutex guards both fields.
struct Hub {
  std::mutex mutex;
  std::shared_ptr<MqttBridge> bridge;
  std::map<std::string, QByteArray> statuses;  // by topic level
};
Hub& TheHub() {
  static Hub hub;
  return hub;
}
}  // namespace

MqttConfig MqttConfigOf(const MqttSettings& s, const std::string& password) {
  MqttConfig c;
  c.host = s.host;
  c.port = static_cast<int>(s.port);
  c.client_id = s.ClientId();
  c.prefix = s.TopicPrefix();
  // A wildcard in a topic would make every message refused.
  for (char& ch : c.prefix)
    if (ch == '+' || ch == '#') ch = '_';
  c.tls = s.tls != 0;
  c.ca_file = s.ca_file;
  c.user = s.user;
  // A password given without a user name is dropped here.
  c.password = s.user.empty() ? std::string() : password;
  c.status_file = WorkPath("tavox-mqtt-statuses");
  return c;
}

void SetMqttBridge(std::unique_ptr<MqttBridge> bridge) {
  Hub& hub = TheHub();
  std::shared_ptr<MqttBridge> old;
  std::shared_ptr<MqttBridge> started(std::move(bridge));
  {
    std::lock_guard lock(hub.mutex);
    // The swap and the replay share one lock, so a status published meanwhile is either in the
    // replayed map or goes straight to the new bridge.
    old = std::move(hub.bridge);
    hub.bridge = started;
    if (started)
      for (const auto& [segment, json] : hub.statuses) started->PublishStatus(segment, json);
  }
  // Both calls run outside the lock, so claims and publishes need not wait for them; the old
  // bridge is stopped before its successor starts.
  if (old) old->Stop();
  if (started) started->Start();
}

std::shared_ptr<MqttBridge> CurrentMqttBridge() {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  return hub.bridge;
}

std::string ClaimMqttTopic(const std::string& inst_name) {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  std::string segment = inst_name;
  // Not "#2" as the data service's topics have it: a "#" is a wildcard, and a broker refuses
  // a message whose topic holds one.
  for (int n = 2; hub.statuses.count(segment); ++n) segment = inst_name + " (" + std::to_string(n) + ")";
  // Indexing inserts an empty status, which reserves the name before anything is published: with
  // "NOx 3" and "NOx 3 (2)" held, the next claim gets "NOx 3 (3)".
  hub.statuses[segment];
  return segment;
}

bool ClaimMqttTopicAs(const std::string& segment) {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  return hub.statuses.emplace(segment, QByteArray()).second;
}

void ReleaseMqttTopic(const std::string& segment) {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  hub.statuses.erase(segment);
}

void PublishMqttStatus(const std::string& segment, QByteArray json) {
  Hub& hub = TheHub();
  std::lock_guard lock(hub.mutex);
  hub.statuses[segment] = json;
  if (hub.bridge) hub.bridge->PublishStatus(segment, std::move(json));
}

std::string MqttPasswordKey(const MqttSettings& s) { return s.user + "@" + s.host + ":" + std::to_string(s.port); }
