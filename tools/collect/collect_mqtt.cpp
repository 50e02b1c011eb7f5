// SPDX-License-Identifier: GPL-3.0-or-later
#include "collect_mqtt.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "collect_config.h"
#include "instrument/inst.h"
#include "mqtt/mqtt_messages.h"
#include "mqtt/mqtt_service.h"
#include "settings/mqtt_settings.h"

namespace {
// A run keeps every record it could not hand over yet; this bounds it only against a broker gone
// for weeks.
constexpr size_t kRecordLimit = 1000000;

std::mutex topics_mutex;
std::map<std::string, std::string> topics;  // by target name

// The first line of a file only its owner can read; "" in *why when it could be read.
std::string ReadSecretFile(const std::string& path, std::string* why) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *why = strerror(errno);
    return "";
  }
  if (st.st_mode & (S_IRWXG | S_IRWXO)) {
    *why = "others can read it; make it the owner's alone (chmod 600)";
    return "";
  }
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) {
    *why = "it cannot be read or is empty";
    return "";
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  why->clear();
  return line;
}
}  // namespace

bool CollectMqttConfig(const CollectConfig& config, MqttConfig& out, std::string* problem) {
  problem->clear();
  if (!mqtt_settings.enable) return false;
  std::string password;
  if (!mqtt_settings.user.empty() && !config.mqtt_password_file.empty()) {
    std::string why;
    password = ReadSecretFile(config.mqtt_password_file, &why);
    if (!why.empty()) {
      *problem = "tavox.ini [Collect] mqtt_password_file=" + config.mqtt_password_file + ": " + why;
      return false;
    }
  }
  out = MqttConfigOf(mqtt_settings, password);
  out.client_id += "-collect";
  out.status_topic = out.prefix + "/tavox-collect";
  // The retained instrument statuses are the window's: the collector publishes none, and so
  // clears none.
  out.status_file.clear();
  out.record_limit = kRecordLimit;
  return true;
}

std::string CollectTopic(const CollectTarget& target, const vekInst& inst, const std::string& remembered) {
  std::lock_guard lock(topics_mutex);
  auto it = topics.find(target.name);
  if (it != topics.end()) return it->second;
  const std::string name = TopicSegment(inst.inst_name);
  const bool of_its_name = remembered == name || remembered.rfind(name + " (", 0) == 0;
  const std::string segment = of_its_name && ClaimMqttTopicAs(remembered) ? remembered : ClaimMqttTopic(name);
  return topics.emplace(target.name, segment).first->second;
}

bool CollectPublishing() { return CurrentMqttBridge() != nullptr; }

std::string CollectTopicOf(const CollectTarget& target) {
  std::lock_guard lock(topics_mutex);
  const auto it = topics.find(target.name);
  return it == topics.end() ? "" : it->second;
}

void PublishCollected(const CollectTarget& target, const vekInst& inst, const RecordSet& recs, bool long_recs,
                      unsigned first, unsigned n) {
  const std::shared_ptr<MqttBridge> bridge = CurrentMqttBridge();
  if (!bridge || n == 0) return;
  const std::string topic = CollectTopic(target, inst);
  const char* store = long_recs ? "lrec" : "srec";
  for (QByteArray& json : RecordMessages(recs, first, n, inst.layout_capable))
    bridge->PublishRecord(topic, store, std::move(json));
}
