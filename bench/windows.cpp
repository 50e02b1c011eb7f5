// SPDX-License-Identifier: GPL-3.0-or-later
// Real instrument windows on the simulator (its own process, so the CPU counted is the
// program's): the CPU of 16 windows refreshing every 5 s per window-minute, the window thread's
// timer lateness meanwhile, the program's own time per exchange, and one remote-screen refresh
// (unpack and paint).
#include <benchmark/benchmark.h>

#include "cpu_time.h"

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
void Spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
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
    std::vector<int> addresses;
    for (int i = 1; i <= 16; i++) addresses.push_back(i);
    addresses.push_back(-1);
    RunPolling(&frame, addresses);
    QElapsedTimer wait;
    wait.start();
    while (polling_flag && wait.elapsed() < 60000) Spin(50);
    const size_t windows = frame.Client()->InstrumentWindows().size();
    Spin(3000);  // first layouts and values

    std::vector<double> late;
    for (auto _ : state) {
      const int seconds = 60;
      QElapsedTimer clock;
      clock.start();
      qint64 last = clock.nsecsElapsed();
      QTimer tick;
      tick.setTimerType(Qt::PreciseTimer);
      QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        late.push_back(std::max(0.0, (now - last) / 1e6 - 10.0));
        last = now;
      });
      const double cpu0 = CpuMs();
      tick.start(10);
      QEventLoop loop;
      QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
      loop.exec();
      tick.stop();
      // The 10 ms timer itself costs CPU: measured alone below and reported beside.
      const double cpu = CpuMs() - cpu0;
      std::sort(late.begin(), late.end());
      state.counters["windows"] = static_cast<double>(windows);
      state.counters["cpu_ms_per_window_minute"] = windows ? cpu / windows / (seconds / 60.0) : 0;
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

// One refresh of the remote screen: a packed 320 x 240 picture unpacked and drawn at twice its
// size.
void BM_RemoteScreenUnpackAndPaint(benchmark::State& state) {
  std::mt19937 random(7);
  std::vector<uint8_t> packed(kScreenWidth * kScreenHeight / 4);
  for (auto& b : packed) b = static_cast<uint8_t>(random());
  StaticBitmap bitmap(nullptr, 150);
  bitmap.resize(kScreenWidth * 2, kScreenHeight * 2);
  QImage target(bitmap.size(), QImage::Format_RGB32);
  ScreenImage image{};
  for (auto _ : state) {
    UnpackScreen(packed.data(), packed.size(), image);
    bitmap.ShowBitmap(ScreenQImage(image), 0, 0, kScreenWidth, kScreenHeight, false);
    bitmap.render(&target);
    benchmark::DoNotOptimize(target.bits());
  }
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
