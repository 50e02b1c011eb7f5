// SPDX-License-Identifier: GPL-3.0-or-later
// Real instrument windows on the simulator (its own process, so the CPU counted is the
// program's): the CPU of 16 windows refreshing every 5 s per window-minute, the window thread's
// timer lateness meanwhile, the program's own time per exchange, and one remote-screen refresh
// (unpack and paint).
#include <benchmark/benchmark.h>

#include "cpu_time.h"
#include "timer_lateness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "app/main_frame.h"
#include "app/mdi.h"
#include "app/polling_commands.h"
#include "base/run_state.h"
#include "instrument/inst.h"
#include "instrument/screen_image.h"
#include "instwindow/inst_dialog.h"
#include "links/port.h"
#include "session/exchange_queue.h"
#include "session/polling.h"
#include "settings/preferences.h"
#include "ui/static_bitmap.h"

namespace {
constexpr const char* kPoolThread = "Thread (pooled)";  // Qt's painting helpers

// Runs the event loop for `ms`, sleeping while nothing happens.
void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the event loop until `done` holds (looked at every 50 ms) or `limit_ms` has passed.
bool RunUntil(const std::function<bool()>& done, int limit_ms) {
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  look.start(50);
  QTimer::singleShot(limit_ms, &loop, &QEventLoop::quit);
  if (!done()) loop.exec();
  return done();
}

// A 10 ms timer on the window thread for `seconds`: its lateness in `late` (sorted).
void TimeTimer(int seconds, std::vector<double>& late) {
  TickLateness ticks;
  RunFor(seconds * 1000);
  late = ticks.Stop();
}

// The simulator with a serial line of `list`; the line's device path, or empty.
std::string StartSim(QProcess& sim, const QString& list, const QStringList& extra = {}) {
  sim.start(TAVOX_SIM_BINARY, QStringList{"--serial", list} + extra);
  if (!sim.waitForReadyRead(10000)) return {};
  const QJsonObject ready = QJsonDocument::fromJson(sim.readLine()).object();
  return ready["serial"].toArray().at(0).toObject()["path"].toString().toStdString();
}

void BM_SixteenWindowsRefreshingEvery5s(benchmark::State& state) {
  const char* types[] = {"hcl", "nh3", "co2", "nox", "so2", "n2o", "co", "o3"};
  QString list;
  for (int i = 0; i < 16; i++)
    list += QString("%1%2%3:%4").arg(i ? "," : "").arg(types[i % 8]).arg(i % 2 ? "-family" : "").arg(i + 1);
  QProcess sim;
  const std::string path = StartSim(sim, list);
  if (path.empty()) {
    state.SkipWithError("tavox-sim did not start");
    return;
  }
  ExchangeQueue queue("serial line");
  serial_queue = &queue;
  vekPort port(1, 9600);
  port.device_path = path;
  the_port = &port;
  prefs.inst_refresh_interval = 5;
  prefs.inst_dialog_size = static_cast<uint8_t>(state.range(0));
  if (port.PortInit() != 0) {
    state.SkipWithError("cannot open the simulated line");
    return;
  }
  {
    vekMainFrame frame(true);
    frame.resize(1600, 1000);
    frame.show();
    // The floor: the timer and the empty frame alone. Its CPU is taken off the windows' figure.
    constexpr int kFloorSeconds = 10;
    std::vector<double> idle;
    double cpu0 = CpuMs();
    TimeTimer(kFloorSeconds, idle);
    const double floor_per_minute = (CpuMs() - cpu0) * 60.0 / kFloorSeconds;

    std::vector<int> addresses;
    for (int i = 1; i <= 16; i++) addresses.push_back(i);
    addresses.push_back(-1);
    RunPolling(&frame, addresses);
    RunUntil([] { return !polling_flag; }, 60000);
    const size_t windows = frame.Client()->InstrumentWindows().size();
    RunFor(3000);  // first layouts and values

    for (auto _ : state) {
      const int seconds = 60;
      std::vector<double> late;
      cpu0 = CpuMs();
      const double window0 = ThreadCpuMs(), pool0 = NamedThreadsCpuMs(kPoolThread);
      TimeTimer(seconds, late);
      const double minutes = seconds / 60.0;
      const double cpu = CpuMs() - cpu0, window_thread = ThreadCpuMs() - window0;
      const double pool = NamedThreadsCpuMs(kPoolThread) - pool0;
      const double own = std::max(0.0, cpu - floor_per_minute * minutes);
      const double per = windows ? 1.0 / windows / minutes : 0;
      state.counters["windows"] = static_cast<double>(windows);
      state.counters["cpu_ms_per_window_minute"] = own * per;
      state.counters["raw_cpu_ms_per_window_minute"] = cpu * per;
      state.counters["floor_cpu_ms_per_minute"] = floor_per_minute;
      state.counters["window_thread_cpu_ms_per_window_minute"] = window_thread * per;
      state.counters["pool_cpu_ms_per_window_minute"] = pool * per;
      state.counters["timer_late_max_ms"] = late.empty() ? 0 : late.back();
      state.counters["timer_late_p99_ms"] = late.empty() ? 0 : late[late.size() * 99 / 100];
    }
    frame.close();
  }
  queue.Stop();
  ExchangeQueue::ReapRetired(true);
  serial_queue = nullptr;
  the_port = nullptr;
  sim.terminate();
  sim.waitForFinished(3000);
}
BENCHMARK(BM_SixteenWindowsRefreshingEvery5s)->Arg(vekMedium)->Arg(vekFull)->ArgName("size")->Iterations(1)->Unit(benchmark::kSecond);

// The program's own CPU per exchange: 100 "Program No" exchanges with an instrument that answers
// at once, against the wall time the protocol's pauses take anyway.
void BM_OwnTimePerExchange(benchmark::State& state) {
  QProcess sim;
  const std::string path = StartSim(sim, "nox:1");
  if (path.empty()) {
    state.SkipWithError("tavox-sim did not start");
    return;
  }
  vekPort port(1, 9600);
  port.device_path = path;
  the_port = &port;
  if (port.PortInit() != 0) {
    state.SkipWithError("cannot open the simulated line");
    return;
  }
  vekInst inst(vekInst::Setup{});
  inst.address = 0x81;
  for (auto _ : state) {
    const double cpu0 = CpuMs();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < 100; i++) inst.SendCommandAndRead("Program No", true, false, true, true);
    const double cpu = CpuMs() - cpu0;
    state.counters["own_cpu_ms_per_exchange"] = cpu / 100;
    state.counters["wall_ms_per_exchange"] = wall.elapsed() / 100.0;
    state.counters["pauses_ms_per_exchange"] = 2.0 * inst.pause_ms;
  }
  the_port = nullptr;
  sim.terminate();
  sim.waitForFinished(3000);
}
BENCHMARK(BM_OwnTimePerExchange)->Iterations(1)->Unit(benchmark::kSecond);

// One refresh of the remote screen: a packed 320 x 240 picture unpacked and made ready at twice
// its size (the link thread's share), then drawn (the window thread's). The CPU time the
// benchmark reports is this thread's; the process's, Qt's painting helpers included, is beside.
void BM_RemoteScreenUnpackAndPaint(benchmark::State& state) {
  std::mt19937 random(7);
  std::vector<uint8_t> packed(kScreenWidth * kScreenHeight / 4);
  for (auto& b : packed) b = static_cast<uint8_t>(random());
  StaticBitmap bitmap(nullptr, 150);
  bitmap.resize(kScreenWidth * 2, kScreenHeight * 2);
  QImage target(bitmap.size(), QImage::Format_RGB32);
  ScreenImage image{};
  const double cpu0 = CpuMs(), pool0 = NamedThreadsCpuMs(kPoolThread);
  for (auto _ : state) {
    UnpackScreen(packed.data(), packed.size(), image);
    bitmap.ShowReady(ScreenPicture(image, bitmap.Scale(kScreenWidth, kScreenHeight), 1.0), kScreenWidth, kScreenHeight);
    bitmap.render(&target);
    benchmark::DoNotOptimize(target.bits());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["process_cpu_ms"] = (CpuMs() - cpu0) / n;
  state.counters["pool_cpu_ms"] = (NamedThreadsCpuMs(kPoolThread) - pool0) / n;
}
BENCHMARK(BM_RemoteScreenUnpackAndPaint)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  prefs.debug_flag = 0;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
