// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/mqtt_bridge.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/messages.h"
#include "base/user_file.h"
#include "mqtt/tls_problem.h"

namespace {
constexpr int kKeepAliveS = 30;
constexpr size_t kWindow = 200;        // records handed to the broker and not yet acknowledged
constexpr size_t kValuesLimit = 1000;  // values waiting for the socket
constexpr int kLoginLimitMs = 15000;   // a server that takes the connection but never answers
constexpr int kFlushLimitMs = 2000;
constexpr const char kOnline[] = "online";
constexpr const char kOffline[] = "offline";

using Clock = std::chrono::steady_clock;

// Both the bridge's thread and a caller of TestConnection get here through MakeClient, so the
// library's one-time setup is guarded against two threads arriving together.
void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

// Why a call of libmosquitto failed, errno included.
std::string Why(int rc) {
  // errno is read here, so Why has to be called before anything else can overwrite it.
  if (rc == MOSQ_ERR_ERRNO) return strerror(errno);
  return mosquitto_strerror(rc);
}

// Reading SO_ERROR also clears it, so a second call for the same failure gives the general text at
// the end.
std::string SocketError(int sock) {
  int error = 0;
  socklen_t size = sizeof error;
  if (sock >= 0 && getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error != 0) return strerror(error);
  return "the connection was closed";
}

// Why a TLS connection never came up, by what is wrong with the broker's certificate where that
// is the cause: libmosquitto says only "A TLS error occurred".
std::string WithTlsProblem(const MqttConfig& config, const std::string& why) {
  if (!config.tls) return why;
  const std::string problem = TlsCertificateProblem(config.host, config.port, config.ca_file, 5000);
  return problem.empty() ? why : "its TLS certificate is refused: " + problem;
}

// A client with the login, TLS and last will of `config`; nullptr with `why` set.
mosquitto* MakeClient(const MqttConfig& config, const std::string& client_id, void* self, std::string& why) {
  InitLibrary();
  // Without an id the library makes up a random one, which it accepts only together with a clean
  // session (the `true`). `self` is the pointer each callback gets back.
  mosquitto* m = mosquitto_new(client_id.empty() ? nullptr : client_id.c_str(), true, self);
  if (!m) {
    why = "no MQTT client could be made";
    return nullptr;
  }
  mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  // 0 lifts the library's own limit on unacknowledged messages; Feed keeps the window instead, by
  // inflight_count_.
  mosquitto_max_inflight_messages_set(m, 0);
  const std::string will = config.StatusTopic();
  // The will travels inside the login, so it has to be set before connecting. From here on `rc`
  // keeps the first failure: each later step runs only while all went well.
  int rc = mosquitto_will_set(m, will.c_str(), static_cast<int>(strlen(kOffline)), kOffline, 1, true);
  if (rc == MOSQ_ERR_SUCCESS && !config.user.empty())
    rc = mosquitto_username_pw_set(m, config.user.c_str(), config.password.c_str());
  if (rc == MOSQ_ERR_SUCCESS && config.tls) {
    const char* ca_file = config.ca_file.empty() ? nullptr : config.ca_file.c_str();
    rc = mosquitto_tls_set(m, ca_file, ca_file ? nullptr : "/etc/ssl/certs", nullptr, nullptr, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
      why = "the CA file \"" + config.ca_file + "\" cannot be used (" + Why(rc) + ")";
      mosquitto_destroy(m);
      return nullptr;
    }
  }
  if (rc != MOSQ_ERR_SUCCESS) {
    why = Why(rc);
    mosquitto_destroy(m);
    return nullptr;
  }
  return m;
}

// One round of the socket's work; false with `why` set when the connection ended.
bool Step(mosquitto* m, int wake_fd, int timeout_ms, std::string& why) {
  const int sock = mosquitto_socket(m);
  if (sock < 0) {
    why = "the connection was closed";
    return false;
  }
  // POLLOUT is asked for only while something waits to be written. A socket is writable nearly all
  // the time, so asking always would make poll return at once and the loop spin.
  pollfd fds[2] = {{sock, static_cast<short>(POLLIN | (mosquitto_want_write(m) ? POLLOUT : 0)), 0}, {wake_fd, POLLIN, 0}};
  // Without a wake descriptor only the socket is polled, as Flush and TestConnection want it.
  // After EINTR the round goes on with `revents` still zero, so only the housekeeping below is
  // done.
  if (poll(fds, wake_fd >= 0 ? 2 : 1, timeout_ms) < 0 && errno != EINTR) {
    why = strerror(errno);
    return false;
  }
  if (wake_fd >= 0 && (fds[1].revents & POLLIN)) {
    // One read sets the eventfd back to zero, however many Wake calls were made. Left unread, it
    // would end every later poll at once.
    uint64_t count;
    (void)!read(wake_fd, &count, sizeof count);
  }
  const short ev = fds[0].revents;
  // A hang-up with data still to read is not the end yet: the broker's last bytes, such as a
  // refusal of the login, are read first.
  if ((ev & (POLLERR | POLLNVAL)) || ((ev & POLLHUP) && !(ev & POLLIN))) {
    why = SocketError(sock);
    return false;
  }
  int rc = MOSQ_ERR_SUCCESS;
  if (ev & POLLIN) rc = mosquitto_loop_read(m, 1);
  // Asked afresh, since the read may have closed the socket, or its callbacks may have queued
  // messages that can go out in this same round.
  if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(m) >= 0 && mosquitto_want_write(m)) rc = mosquitto_loop_write(m, 1);
  // Needed in quiet rounds too: this is where the library sends its keepalive pings and notices a
  // broker that no longer answers them.
  if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(m);
  if (rc != MOSQ_ERR_SUCCESS) {
    why = rc == MOSQ_ERR_ERRNO || rc == MOSQ_ERR_CONN_LOST ? SocketError(sock) : Why(rc);
    if (rc == MOSQ_ERR_ERRNO && why == "the connection was closed") why = Why(rc);
    return false;
  }
  return true;
}
}  // namespace

MqttBridge::MqttBridge(MqttConfig config) : config_(std::move(config)) {
  // Non-blocking, so neither Wake nor the read in Step can hang. Should it fail, wake_fd_ is -1:
  // Wake does nothing and queued work waits until poll ends by itself.
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

MqttBridge::~MqttBridge() {
  // The thread has to be joined before the descriptor it polls is closed.
  Stop();
  if (wake_fd_ >= 0) close(wake_fd_);
}

void MqttBridge::Start() {
  // A second Start does nothing while the thread exists; after Stop the bridge can be started
  // again.
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
}

void MqttBridge::Stop() {
  if (!thread_.joinable()) return;
  {
    // stopping_ is atomic, yet it is set under the mutex: otherwise the notification could fall
    // between the check and the sleep in WaitBeforeRetry, and Stop would sit out the whole pause.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // The thread may be in either of two waits: the pause between tries, ended by this, or the poll
  // in Step, ended by Wake.
  retry_wait_.notify_all();
  Wake();
  thread_.join();
}

void MqttBridge::Wake() {
  const uint64_t one = 1;
  if (wake_fd_ >= 0) (void)!write(wake_fd_, &one, sizeof one);
}

std::string MqttBridge::Where() const { return config_.host + ":" + std::to_string(config_.port); }

void MqttBridge::PublishValues(const std::string& instrument, QByteArray json) {
  // Values are only worth sending while they are current.
  if (!connected_) return;
  {
    std::lock_guard lock(mutex_);
    if (values_.size() >= kValuesLimit) values_.pop_front();
    values_.emplace_back(config_.prefix + "/" + instrument + "/values", std::move(json));
  }
  Wake();
}

void MqttBridge::PublishRecord(const std::string& instrument, const char* store, QByteArray json) {
  {
    std::lock_guard lock(mutex_);
    Queue& q = queues_[instrument];
    // Only queued records count here, not those already in flight. With a limit of 10000, the
    // 10001st waiting record pushes out the oldest of its own instrument and leaves the others
    // alone.
    if (q.records.size() >= config_.record_limit) {
      q.records.pop_front();
      ++dropped_;
      if (!q.overflow_told) {
        q.overflow_told = true;
        WarningMsg("MQTT: more than %zu records of %s are waiting for the broker at %s; the oldest are dropped.",
                   config_.record_limit, instrument.c_str(), Where().c_str());
      }
    }
    // Numbered under the lock, so the numbers follow queue order; Requeue relies on them to put
    // records back in their places.
    q.records.push_back(Record{next_seq_++, config_.prefix + "/" + instrument + "/" + store, std::move(json)});
  }
  Wake();
}

void MqttBridge::PublishStatus(const std::string& instrument, QByteArray json) {
  {
    std::lock_guard lock(mutex_);
    // Statuses set in quick succession collapse into the latest. It stays here after sending, so
    // that Requeue can mark it due for the next connection.
    statuses_[instrument] = std::move(json);
    statuses_due_.insert(instrument);
  }
  Wake();
}

size_t MqttBridge::RecordsWaiting() const {
  std::lock_guard lock(mutex_);
  // The count is used rather than the size of inflight_, which belongs to the bridge's thread and
  // has no lock. 3 in flight and 5 queued give 8.
  size_t n = inflight_count_;
  for (const auto& [name, q] : queues_) n += q.records.size();
  return n;
}

void MqttBridge::TellDown(const std::string& why) {
  // One message per outage: the flag stays set through all further tries until OnConnect clears
  // it.
  if (told_down_) return;
  told_down_ = true;
  if (refused_)
    ErrorMsg("MQTT: the broker at %s refused the connection: %s. Tavox tries again in the background.",
             Where().c_str(), why.c_str());
  else
    WarningMsg("MQTT: the broker at %s cannot be reached (%s). Tavox keeps the records and tries again in the background.",
               Where().c_str(), why.c_str());
}

mosquitto* MqttBridge::NewClient() {
  std::string why;
  mosquitto* m = MakeClient(config_, config_.client_id, this, why);
  if (!m) {
    TellDown(why);
    return nullptr;
  }
  // No library thread is started, so these callbacks run inside calls made by the bridge's own
  // thread. That is why they may touch inflight_ and the flags without the lock. The caller
  // destroys the client.
  mosquitto_connect_callback_set(m, &MqttBridge::OnConnect);
  mosquitto_disconnect_callback_set(m, &MqttBridge::OnDisconnect);
  mosquitto_publish_callback_set(m, &MqttBridge::OnPublish);
  return m;
}

void MqttBridge::LoadStatusTopics() {
  if (config_.status_file.empty()) return;
  std::ifstream in(config_.status_file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) stale_statuses_.insert(line);
  // A copy of what the file holds, so ClearStaleStatuses rewrites it only when the set differs. A
  // missing file simply reads as no topics.
  remembered_statuses_ = stale_statuses_;
}

void MqttBridge::ClearStaleStatuses(mosquitto* m, const std::set<std::string>& current) {
  if (config_.status_file.empty()) return;
  // What the file shall hold afterwards: this run's topics and those that could not be cleared. If
  // the file names the statuses of x and y and this run has y and z, x is cleared on the broker, y
  // is just struck from the stale list, and the file becomes y and z.
  std::set<std::string> keep = current;
  for (auto it = stale_statuses_.begin(); it != stale_statuses_.end();) {
    if (current.count(*it)) {
      it = stale_statuses_.erase(it);
      continue;
    }
    // An empty retained message takes the broker's retained one away.
    if (mosquitto_publish(m, nullptr, it->c_str(), 0, nullptr, 1, true) != MOSQ_ERR_SUCCESS) {
      // The topic stays in stale_statuses_ as well, so the next Feed tries it again.
      keep.insert(*it++);
      continue;
    }
    ++sent_;
    it = stale_statuses_.erase(it);
  }
  // Feed comes through here every round; without this check each one would write the file.
  if (keep == remembered_statuses_) return;
  std::string text;
  for (const std::string& topic : keep) text += topic + "\n";
  std::string why;
  if (!WriteUserFile(config_.status_file, text, UserFile::Mode::kReplace, &why)) {
    WarningMsg("MQTT: cannot remember the instrument statuses published: %s.", why.c_str());
    return;
  }
  remembered_statuses_ = std::move(keep);
}

void MqttBridge::Run() {
  LoadStatusTopics();
  int backoff = 1;
  while (!stopping_) {
    mosquitto* m = NewClient();
    bool was_up = false;
    if (m) {
      was_up = Serve(m);
      // The client goes before Requeue, so no acknowledgement can arrive for a record that is
      // already back in its queue.
      mosquitto_destroy(m);
      connected_ = false;
      Requeue();
    }
    if (stopping_) break;
    if (was_up) backoff = 1;
    WaitBeforeRetry(backoff);
    // The pause doubles after each failed try: with the default limit 1, 2, 4, 8, 16, 32 and then
    // 60 s. A connection that was up starts again at 1, and a limit below 1 counts as 1.
    backoff = std::min(backoff * 2, std::max(config_.max_backoff_s, 1));
  }
}

void MqttBridge::WaitBeforeRetry(int seconds) {
  std::unique_lock lock(mutex_);
  retry_wait_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stopping_.load(); });
}

// Serves one connection from connecting to its end. Returns whether it was ever up, which Run uses
// to reset the pause.
bool MqttBridge::Serve(mosquitto* m) {
  refused_ = lost_ = false;
  refusal_.clear();
  bool was_up = false;
  int rc = mosquitto_connect_async(m, config_.host.c_str(), config_.port, kKeepAliveS);
  if (rc != MOSQ_ERR_SUCCESS) {
    // On loopback the TLS handshake may already have failed here.
    if (!told_down_) TellDown(WithTlsProblem(config_, Why(rc)));
    return false;
  }
  const auto login_until = Clock::now() + std::chrono::milliseconds(kLoginLimitMs);
  std::string why;
  for (;;) {
    if (stopping_) {
      // Only an accepted connection is flushed; otherwise Stop leaves the waiting records unsent.
      if (connected_) Flush(m);
      return was_up;
    }
    if (connected_) {
      was_up = true;
      Feed(m);
    } else if (Clock::now() > login_until) {
      TellDown("no answer to the login");
      return false;
    }
    // Once connected, 5 s leaves ample room within the 30 s keepalive, as new work ends the poll
    // early. Before that, 500 ms lets the login limit be checked about twice a second.
    if (!Step(m, wake_fd_, connected_ ? 5000 : 500, why) || lost_ || refused_) break;
  }
  if (refused_) {
    TellDown(refusal_);
  } else if (was_up) {
    if (!told_down_)
      WarningMsg("MQTT: the connection to the broker at %s was lost (%s). Tavox keeps the records and tries again in the background.",
                 Where().c_str(), why.c_str());
    // Set by hand, since this message replaces the one from TellDown: the failed tries that follow
    // stay quiet.
    told_down_ = true;
  } else {
    // Checked before the call although TellDown checks too, so the extra certificate test is not
    // made on every try of a long outage.
    if (!told_down_) TellDown(WithTlsProblem(config_, why));
  }
  return was_up;
}

// Takes the work out under the lock and publishes it after releasing it, so publishing threads are
// not held up by the library or the socket.
void MqttBridge::Feed(mosquitto* m) {
  std::vector<std::pair<std::string, QByteArray>> values;
  std::vector<std::pair<std::string, QByteArray>> statuses;
  std::vector<Record> records;
  std::set<std::string> current;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [name, json] : statuses_) current.insert(config_.prefix + "/" + name + "/status");
    values.assign(std::make_move_iterator(values_.begin()), std::make_move_iterator(values_.end()));
    values_.clear();
    for (const std::string& name : statuses_due_) statuses.emplace_back(config_.prefix + "/" + name + "/status", statuses_[name]);
    statuses_due_.clear();
    // Instruments take turns, so one long download does not hold back the others.
    bool more = true;
    // Each turn takes one record from every instrument that has any. From an empty window of 200,
    // with 500 records waiting for one and 50 for another, 150 and 50 are taken.
    while (more && inflight_count_ < kWindow) {
      more = false;
      for (auto& [name, q] : queues_) {
        if (q.records.empty() || inflight_count_ >= kWindow) continue;
        records.push_back(std::move(q.records.front()));
        q.records.pop_front();
        // Counted as soon as it leaves the queue, under the same lock, so RecordsWaiting never
        // misses a record on its way.
        ++inflight_count_;
        if (q.records.empty()) q.overflow_told = false;
        more = more || !q.records.empty();
      }
    }
  }
  // Remembered before they are retained on the broker; the earlier runs' ones go first.
  ClearStaleStatuses(m, current);
  // Their message ids are not kept: a status lost with the connection is covered by Requeue, which
  // makes all of them due again.
  for (const auto& [topic, payload] : statuses)
    if (mosquitto_publish(m, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.constData(), 1, true) == MOSQ_ERR_SUCCESS)
      ++sent_;
  for (const auto& [topic, payload] : values)
    if (mosquitto_publish(m, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.constData(), 0, false) == MOSQ_ERR_SUCCESS)
      ++sent_;
  for (Record& r : records) {
    int mid = 0;
    const int rc = mosquitto_publish(m, &mid, r.topic.c_str(), static_cast<int>(r.payload.size()), r.payload.constData(), 1, false);
    if (rc == MOSQ_ERR_SUCCESS) {
      ++sent_;
      // The acknowledgement is read in a later Step, so the record is in the map before OnPublish
      // looks for it.
      inflight_.emplace(mid, std::move(r));  // kept until acknowledged
    } else if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_NOMEM) {
      // Goes back with the others and out again on the next connection.
      inflight_.emplace(-static_cast<int>(r.seq % 0x7FFFFFFF) - 1, std::move(r));
      // Makes Serve leave its loop after this round, and Run then calls Requeue.
      lost_ = true;
    } else {
      // A topic or message no broker takes would come back for ever: it goes, once said.
      WarningMsg("MQTT: a record for \"%s\" cannot be published (%s) and is dropped.", r.topic.c_str(), Why(rc).c_str());
      ++dropped_;
      std::lock_guard lock(mutex_);
      --inflight_count_;
    }
  }
}

void MqttBridge::Requeue() {
  std::vector<Record> back;
  for (auto& [mid, r] : inflight_) back.push_back(std::move(r));
  inflight_.clear();
  // Newest first, because each is pushed to the front: 9, 8, 7 before a queued 10 gives 7, 8, 9,
  // 10. The map's own order will not do, as message ids start over and unsent records have
  // negative keys. A record whose acknowledgement was lost may reach the broker twice.
  std::sort(back.begin(), back.end(), [](const Record& a, const Record& b) { return a.seq > b.seq; });
  std::lock_guard lock(mutex_);
  const std::string head = config_.prefix + "/";
  for (Record& r : back) {
    // The instrument is the topic level after the prefix.
    const std::string rest = r.topic.substr(head.size());
    // Cut at the last slash: "<prefix>/abc/lrec" leaves "abc/lrec" and then "abc". The prefix may
    // hold slashes itself, as it is removed by length. Records put back can take a queue past
    // record_limit.
    queues_[rest.substr(0, rest.rfind('/'))].records.push_front(std::move(r));
  }
  inflight_count_ = 0;
  // The statuses go out again on the next connection.
  for (const auto& [name, json] : statuses_) statuses_due_.insert(name);
}

void MqttBridge::Flush(mosquitto* m) {
  const std::string topic = config_.StatusTopic();
  // Said outright, because a broker discards the last will when the client disconnects properly.
  mosquitto_publish(m, nullptr, topic.c_str(), static_cast<int>(strlen(kOffline)), kOffline, 1, true);
  const auto until = Clock::now() + std::chrono::milliseconds(kFlushLimitMs);
  std::string why;
  while (Clock::now() < until) {
    Feed(m);
    // An empty queue is not enough: the library may still hold bytes, the "offline" among them,
    // that the socket has not taken.
    if (inflight_.empty() && RecordsWaiting() == 0 && !mosquitto_want_write(m)) break;
    // When the connection breaks here no proper disconnect is sent, so the broker publishes the
    // last will instead.
    if (!Step(m, -1, 50, why) || lost_) return;
  }
  mosquitto_disconnect(m);
  Step(m, -1, 0, why);
}

void MqttBridge::OnConnect(mosquitto* m, void* self, int rc) {
  auto* b = static_cast<MqttBridge*>(self);
  if (rc != 0) {
    b->refused_ = true;
    // The closing full stop is cut off below because the message in TellDown brings its own.
    b->refusal_ = mosquitto_connack_string(rc);
    while (!b->refusal_.empty() && b->refusal_.back() == '.') b->refusal_.pop_back();
    return;
  }
  if (b->told_down_)
    InfoMsg("MQTT: connected to the broker at %s again.", b->Where().c_str());
  else
    InfoMsg("MQTT: publishing to the broker at %s under \"%s/\".", b->Where().c_str(), b->config_.prefix.c_str());
  b->told_down_ = false;
  // From here PublishValues accepts values and Serve begins to call Feed.
  b->connected_ = true;
  const std::string topic = b->config_.StatusTopic();
  // Retained, so it replaces the "offline" that an earlier end or last will left on the topic.
  mosquitto_publish(m, nullptr, topic.c_str(), static_cast<int>(strlen(kOnline)), kOnline, 1, true);
}

void MqttBridge::OnDisconnect(mosquitto*, void* self, int) { static_cast<MqttBridge*>(self)->lost_ = true; }

void MqttBridge::OnPublish(mosquitto*, void* self, int mid) {
  auto* b = static_cast<MqttBridge*>(self);
  // Values, statuses and the "online" message are acknowledged here too but are not in the map;
  // only records count as delivered and free a place in the window.
  if (b->inflight_.erase(mid) == 0) return;
  ++b->delivered_;
  std::lock_guard lock(b->mutex_);
  --b->inflight_count_;
}

// Works on the caller's thread with a client of its own and blocks it until there is an answer, a
// failure or the limit.
int MqttBridge::TestConnection(const MqttConfig& config, int limit_ms, std::string& why) {
  struct Answer {
    int rc = -1;
  } answer;
  // An id of its own, so the test does not push a running bridge off the broker.
  mosquitto* m = MakeClient(config, config.client_id.empty() ? std::string() : config.client_id + "-test", &answer, why);
  if (!m) return -1;
  mosquitto_connect_callback_set(m, [](mosquitto*, void* a, int rc) { static_cast<Answer*>(a)->rc = rc; });
  int rc = mosquitto_connect_async(m, config.host.c_str(), config.port, kKeepAliveS);
  if (rc != MOSQ_ERR_SUCCESS) why = Why(rc);
  const auto until = Clock::now() + std::chrono::milliseconds(limit_ms);
  // -1 means no answer yet; the callback sets 0 for an accepted login or the broker's refusal
  // code. Rounds of 100 ms keep the overrun of the limit small.
  while (rc == MOSQ_ERR_SUCCESS && answer.rc < 0) {
    if (Clock::now() > until) {
      why = "no answer within " + std::to_string(limit_ms / 1000) + " s";
      break;
    }
    if (!Step(m, -1, 100, why)) break;
  }
  if (answer.rc < 0) why = WithTlsProblem(config, why);
  if (answer.rc == 0) {
    // A proper disconnect keeps the broker from publishing this client's last will, which would
    // put "offline" on the status topic of a bridge that is running.
    mosquitto_disconnect(m);
    std::string ignored;
    Step(m, -1, 0, ignored);
  } else if (answer.rc > 0) {
    why = mosquitto_connack_string(answer.rc);
    while (!why.empty() && why.back() == '.') why.pop_back();
  }
  mosquitto_destroy(m);
  return answer.rc == 0 ? 0 : -1;
}
