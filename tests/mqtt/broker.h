// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real mosquitto broker on a free loopback port, and a subscriber on libmosquitto.
#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "child_process.h"
#include "json_schema.h"
#include "test_support.h"

inline uint16_t FreeLoopbackPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
  close(s);
  return ntohs(a.sin_port);
}

inline bool PortAccepts(uint16_t port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// The broker keeps its sessions and queued messages across a restart (persistence), so a
// subscriber's session outlives a stop and start. With `user` set it asks for a login.
class Broker {
 public:
  explicit Broker(const std::string& dir, const std::string& user = {}, const std::string& password = {})
      : dir_(dir), port_(FreeLoopbackPort()) {
    std::ofstream conf(dir_ + "mosquitto.conf");
    // Run as whoever runs the test (as root it would turn into "mosquitto"), so it can use the
    // test's own directory.
    const passwd* me = getpwuid(getuid());
    conf << "user " << (me ? me->pw_name : "root") << "\n";
    conf << "listener " << port_ << " 127.0.0.1\n"
         << "persistence true\npersistence_location " << dir_ << "\n"
         << "log_dest file " << dir_ << "mosquitto.log\nlog_type all\n";
    if (user.empty()) {
      conf << "allow_anonymous true\n";
    } else {
      conf << "allow_anonymous false\npassword_file " << dir_ << "passwords\n";
      conf.flush();
      QProcess::execute("mosquitto_passwd", {"-b", "-c", QString::fromStdString(dir_ + "passwords"),
                                             QString::fromStdString(user), QString::fromStdString(password)});
    }
  }
  ~Broker() { Stop(); }

  // Before Start: the listener speaks TLS only, with this certificate and key (PEM files).
  void UseTls(const std::string& cert, const std::string& key) {
    std::ofstream conf(dir_ + "mosquitto.conf", std::ios::app);
    conf << "certfile " << cert << "\nkeyfile " << key << "\n";
  }

  bool Start() {
    const QString exe = QStandardPaths::findExecutable("mosquitto").isEmpty()
                            ? QStandardPaths::findExecutable("mosquitto", {"/usr/sbin", "/usr/local/sbin"})
                            : QStandardPaths::findExecutable("mosquitto");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test process that is killed (its time is up) or crashes takes its broker along.
    EndWithTest(process_);
    process_.start(exe, {"-c", QString::fromStdString(dir_ + "mosquitto.conf")});
    if (!process_.waitForStarted(5000)) return false;
    return WaitUntil([&] { return PortAccepts(port_); }, 10000);
  }
  // As a service manager stops it: it saves its sessions and ends.
  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    if (process_.waitForFinished(10000)) return;
    process_.kill();
    process_.waitForFinished(5000);
  }
  uint16_t port() const { return port_; }
  std::string Log() const {
    std::ifstream f(dir_ + "mosquitto.log");
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

 private:
  std::string dir_;
  uint16_t port_;
  QProcess process_;
};

struct Received {
  std::string topic;
  QByteArray payload;
  bool retained;
  int qos;
  QJsonObject Json() const { return QJsonDocument::fromJson(payload).object(); }
};

// The schema of the program's messages, from the help.
inline const JsonSchema& MqttSchema() {
  static const JsonSchema schema(TAVOX_MQTT_SCHEMA);
  return schema;
}

// Whether a subscriber checks every instrument message against the help's schema (the bridge's
// own tests publish stand-ins).
enum class Check { kNone, kSchema };

// Follows `filter` at QoS 1 on its own thread. With `persistent` the broker keeps its session
// (and what arrives for it) while it is away.
class Subscriber {
 public:
  Subscriber(uint16_t port, const std::string& filter, const std::string& id = {}, bool persistent = false,
             Check check = Check::kNone)
      : filter_(filter), check_(check) {
    mosquitto_lib_init();
    m_ = mosquitto_new(id.empty() ? nullptr : id.c_str(), !persistent, this);
    mosquitto_int_option(m_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_reconnect_delay_set(m_, 1, 1, false);
    mosquitto_connect_callback_set(m_, [](mosquitto* m, void* self, int rc) {
      auto* s = static_cast<Subscriber*>(self);
      if (rc == 0) mosquitto_subscribe(m, nullptr, s->filter_.c_str(), 1);
    });
    mosquitto_subscribe_callback_set(m_, [](mosquitto*, void* self, int, int, const int*) {
      auto* s = static_cast<Subscriber*>(self);
      std::lock_guard lock(s->mutex_);
      ++s->subscriptions_;
    });
    mosquitto_message_callback_set(m_, [](mosquitto*, void* self, const mosquitto_message* msg) {
      auto* s = static_cast<Subscriber*>(self);
      std::lock_guard lock(s->mutex_);
      s->messages_.push_back({msg->topic, QByteArray(static_cast<const char*>(msg->payload), msg->payloadlen),
                              msg->retain, msg->qos});
      if (s->check_ == Check::kSchema) s->Validate(s->messages_.back());
    });
    mosquitto_connect(m_, "127.0.0.1", port, 30);
    mosquitto_loop_start(m_);
  }
  ~Subscriber() {
    mosquitto_disconnect(m_);
    mosquitto_loop_stop(m_, false);
    mosquitto_destroy(m_);
    EXPECT_TRUE(faults_.isEmpty()) << "messages that break the schema:\n" << faults_.join('\n').toStdString();
  }
  // Waits until the broker confirmed the subscription.
  bool WaitSubscribed(int times = 1) {
    return WaitUntil([&] {
      std::lock_guard lock(mutex_);
      return subscriptions_ >= times;
    });
  }
  // The messages on topics ending in `suffix` (all with an empty one), once there are `n`.
  std::vector<Received> WaitFor(const std::string& suffix, size_t n, int limit_ms = 15000) {
    std::vector<Received> found;
    WaitUntil(
        [&] {
          found = On(suffix);
          return found.size() >= n;
        },
        limit_ms);
    return found;
  }
  std::vector<Received> On(const std::string& suffix) {
    std::lock_guard lock(mutex_);
    std::vector<Received> found;
    for (const Received& r : messages_)
      if (r.topic.ends_with(suffix)) found.push_back(r);
    return found;
  }

 private:
  // Called with mutex_ held.
  void Validate(const Received& r) {
    const QString def = MqttSchemaDefinition(r.topic);
    if (def.isEmpty()) return;
    // The bridge's own status is the plain word.
    if (def == "status" && (r.payload == "online" || r.payload == "offline")) return;
    const QJsonDocument doc = QJsonDocument::fromJson(r.payload);
    const QStringList faults = doc.isObject() ? MqttSchema().Check(doc.object(), def) : QStringList{"not a JSON object"};
    for (const QString& f : faults)
      faults_ << QString::fromStdString(r.topic) + " " + QString::fromUtf8(r.payload) + ": " + f;
  }

  std::string filter_;
  Check check_;
  QStringList faults_;
  mosquitto* m_;
  std::mutex mutex_;
  int subscriptions_ = 0;
  std::vector<Received> messages_;
};
