// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

struct mosquitto;

// Where and as whom the bridge publishes. The password is only held here, in memory.
struct MqttConfig {
  std::string host = "localhost";
  int port = 1883;
  std::string client_id;
  std::string prefix;  // topics begin "<prefix>/"
  bool tls = false;
  std::string ca_file;  // empty with TLS: the system's certificates
  std::string user;     // empty: no login
  std::string password;
  size_t record_limit = 10000;  // records waiting per instrument; then the oldest go
  int max_backoff_s = 60;       // the longest pause between two tries
  // Where the instrument status topics this program has left retained on a broker are
  // remembered, so a later run clears those it no longer publishes (a killed run leaves them
  // saying "online"); empty: not remembered.
  std::string status_file;
  // The program's own retained "online"/"offline" topic; empty: "<prefix>/status". A second
  // program publishing under the same prefix names its own.
  std::string status_topic;

  std::string StatusTopic() const { return status_topic.empty() ? prefix + "/status" : status_topic; }
};

// The publishing end of the MQTT bridge: one connection to a broker, served by a thread of its
// own (libmosquitto driven by poll, woken when work arrives). Every Publish call only queues
// and returns; the window and link threads never wait for the broker. While the broker is away
// records wait in memory (up to record_limit per instrument) and go out in order once it is
// back; values, which are only current while they are new, are not kept. The bridge
// subscribes to nothing: nothing from the broker reaches the program.
//
// Topics: "<prefix>/status" ("online", retained; its last will "offline"), and per instrument
// "<prefix>/<instrument>/values" (QoS 0), "/lrec" and "/srec" (QoS 1), "/status" (retained).
// "<prefix>/status" is the authority: an instrument's status holds only while it says "online"
// (a killed program cannot take back its instruments' statuses; its last will covers this one
// topic). On its first connection a bridge clears the retained statuses that earlier runs left
// and this one does not publish.
class MqttBridge {
 public:
  explicit MqttBridge(MqttConfig config);
  ~MqttBridge();  // Stop()
  MqttBridge(const MqttBridge&) = delete;
  MqttBridge& operator=(const MqttBridge&) = delete;

  void Start();
  // Says "offline", sends what is waiting while the broker takes it (two seconds at most), and
  // ends the connection and the thread.
  void Stop();

  // `instrument` is a topic level (see TopicSegment). Safe from any thread.
  void PublishValues(const std::string& instrument, QByteArray json);
  void PublishRecord(const std::string& instrument, const char* store, QByteArray json);
  // Retained; the latest of each instrument is sent again whenever the connection is made anew.
  void PublishStatus(const std::string& instrument, QByteArray json);

  const MqttConfig& Config() const { return config_; }
  // For tests and the benchmark: the connection is up (CONNACK accepted).
  bool Connected() const { return connected_; }
  // Records the broker has acknowledged; records waiting (queued or not yet acknowledged).
  uint64_t RecordsDelivered() const { return delivered_; }
  size_t RecordsWaiting() const;
  uint64_t RecordsDropped() const { return dropped_; }
  // Messages handed to the broker's socket, of any kind.
  uint64_t MessagesSent() const { return sent_; }

  // One try to reach and log in to a broker, within `limit_ms` → 0, or -1 with `why` set.
  static int TestConnection(const MqttConfig& config, int limit_ms, std::string& why);

 private:
  struct Record {
    uint64_t seq;
    std::string topic;
    QByteArray payload;
  };
  struct Queue {
    std::deque<Record> records;
    bool overflow_told = false;
  };

  void Run();
  mosquitto* NewClient();
  bool Serve(mosquitto* m);
  void Feed(mosquitto* m);
  void Requeue();
  void Flush(mosquitto* m);
  void WaitBeforeRetry(int seconds);
  void Wake();
  void TellDown(const std::string& why);
  std::string Where() const;
  // The status topics left by earlier runs, and keeping the file up to date (bridge thread).
  void LoadStatusTopics();
  void ClearStaleStatuses(mosquitto* m, const std::set<std::string>& current);

  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnDisconnect(mosquitto*, void* self, int rc);
  static void OnPublish(mosquitto*, void* self, int mid);

  const MqttConfig config_;
  std::thread thread_;
  int wake_fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> connected_{false};
  std::atomic<uint64_t> delivered_{0};
  std::atomic<uint64_t> dropped_{0};
  std::atomic<uint64_t> sent_{0};

  // Shared with the publishing threads.
  mutable std::mutex mutex_;
  std::condition_variable retry_wait_;
  std::map<std::string, Queue> queues_;            // records per instrument
  std::deque<std::pair<std::string, QByteArray>> values_;
  std::map<std::string, QByteArray> statuses_;     // the latest per instrument
  std::set<std::string> statuses_due_;
  uint64_t next_seq_ = 0;
  size_t inflight_count_ = 0;

  // The bridge's thread only.
  std::map<int, Record> inflight_;  // by message id, until the broker acknowledges
  bool refused_ = false;            // the broker answered the login with a refusal
  bool lost_ = false;
  bool told_down_ = false;          // the one message about an absent broker was given
  std::string refusal_;
  std::set<std::string> stale_statuses_;       // topics earlier runs left, to be cleared
  std::set<std::string> remembered_statuses_;  // what the status file holds
};
