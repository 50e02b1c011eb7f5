// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of publishing on MQTT to a local broker (mosquitto, started here on a free loopback
// port). The goals: 16 instruments' values every 5 s, and a download of 4094 short records,
// each at well under 1 % of one core. CPU is the whole process's (the bridge's thread
// included), measured until the broker has taken every message.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "mqtt/mqtt_bridge.h"
#include "instrument/rec_parse.h"
#include "mqtt/mqtt_messages.h"

#include "cpu_time.h"

namespace {
double CpuSeconds() { return CpuMs() / 1e3; }

bool PortAccepts(uint16_t port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

uint16_t FreePort() {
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

// One broker and one connected bridge for all the benchmarks.
struct Setup {
  pid_t broker = -1;
  std::unique_ptr<MqttBridge> bridge;
  std::string dir;
  Setup() {
    dir = std::filesystem::temp_directory_path() / ("tavox-bench-mqtt-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const uint16_t port = FreePort();
    const passwd* me = getpwuid(getuid());
    std::ofstream(dir + "/mosquitto.conf") << "user " << (me ? me->pw_name : "root") << "\nlistener " << port
                                            << " 127.0.0.1\nallow_anonymous true\nlog_dest none\n";
    broker = fork();
    if (broker == 0) {
      const char* exe = std::filesystem::exists("/usr/sbin/mosquitto") ? "/usr/sbin/mosquitto" : "mosquitto";
      execlp(exe, exe, "-c", (dir + "/mosquitto.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 500 && !PortAccepts(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    MqttConfig c;
    c.host = "127.0.0.1";
    c.port = port;
    c.client_id = "bench";
    c.prefix = "tavox/bench";
    bridge = std::make_unique<MqttBridge>(c);
    bridge->Start();
    for (int i = 0; i < 500 && !bridge->Connected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~Setup() {
    bridge.reset();
    if (broker > 0) {
      kill(broker, SIGTERM);
      waitpid(broker, nullptr, 0);
    }
    std::filesystem::remove_all(dir);
  }
};
Setup& TheSetup() {
  static Setup setup;
  return setup;
}

void WaitSent(const MqttBridge& b, uint64_t sent) {
  while (b.MessagesSent() < sent) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// 16 windows' values: the texts of 20 items each, turned into JSON and published.
void BM_ValuesOf16Instruments(benchmark::State& state) {
  MqttBridge& bridge = *TheSetup().bridge;
  if (!bridge.Connected()) {
    state.SkipWithError("no broker");
    return;
  }
  std::string names, values;
  for (int i = 0; i < 20; ++i) {
    names += (i ? "\t" : "") + std::string("NO\x04 ") + std::to_string(i);
    values += (i ? "\t" : "") + std::to_string(12.5 + i);
  }
  double cpu = 0;
  for (auto _ : state) {
    const double start = CpuSeconds();
    const uint64_t sent = bridge.MessagesSent();
    const QDateTime now = QDateTime::currentDateTime();
    for (int inst = 0; inst < 16; ++inst)
      bridge.PublishValues("NOx " + std::to_string(inst), ValuesMessage(names, values, now));
    WaitSent(bridge, sent + 16);
    cpu += CpuSeconds() - start;
  }
  const double per_round = cpu / static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_round"] = per_round * 1e3;
  state.counters["core_percent_every_5s"] = per_round / 5.0 * 100.0;
}
BENCHMARK(BM_ValuesOf16Instruments)->Unit(benchmark::kMillisecond)->UseRealTime();

// A full short-record store of twelve columns.
RecordSet FullStore() {
  RecordSet srec("SRec", 4094);
  InitRecordSet(srec);
  srec.max_data = 12;
  srec.titles = {"flags", "NO", "NO2", "NOx", "Pres", "Temp", "Flow", "PMT", "HV", "Ozon", "Box", "Int"};
  for (unsigned c = 0; c < 12; ++c) srec.types[c] = c == 0 ? 'L' : 'f';
  ReallocRecs(srec, 4094);
  for (unsigned r = 0; r < 4094; ++r) {
    snprintf(srec.times[r].data(), kTimeTextSize, "%02u:%02u", r / 60 % 24, r % 60);
    snprintf(srec.dates[r].data(), kDateTextSize, "12-%02u-26", 1 + r / 1440);
    srec.minutes[r] = MinuteCount(2026, 12, 1 + static_cast<int>(r / 1440), static_cast<int>(r / 60 % 24), static_cast<int>(r % 60));
    for (unsigned c = 1; c < 12; ++c) srec.SetFloat(c, r, 10.0f * c + r * 0.01f);
  }
  srec.count = 4094;
  return srec;
}

// The messages alone, without the broker: what a link's thread spends in a parse.
void BM_MessagesOf4094Records(benchmark::State& state) {
  const RecordSet srec = FullStore();
  for (auto _ : state) benchmark::DoNotOptimize(RecordMessages(srec, 0, srec.count, true));
}
BENCHMARK(BM_MessagesOf4094Records)->Unit(benchmark::kMillisecond);

// A full short-record store: its rows turned into messages and acknowledged by the broker.
void BM_Download4094Records(benchmark::State& state) {
  MqttBridge& bridge = *TheSetup().bridge;
  if (!bridge.Connected()) {
    state.SkipWithError("no broker");
    return;
  }
  const RecordSet srec = FullStore();
  double cpu = 0;
  for (auto _ : state) {
    const double start = CpuSeconds();
    const uint64_t delivered = bridge.RecordsDelivered();
    for (QByteArray& json : RecordMessages(srec, 0, srec.count, true)) bridge.PublishRecord("NOx 1", "srec", std::move(json));
    while (bridge.RecordsDelivered() < delivered + 4094) std::this_thread::sleep_for(std::chrono::microseconds(200));
    cpu += CpuSeconds() - start;
  }
  const double per_download = cpu / static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_download"] = per_download * 1e3;
  // A download of 4094 records takes minutes on a line; against one minute of it:
  state.counters["core_percent_of_a_minute"] = per_download / 60.0 * 100.0;
}
BENCHMARK(BM_Download4094Records)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
