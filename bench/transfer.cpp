// SPDX-License-Identifier: GPL-3.0-or-later
// Firmware transfer speed. Over TCP/IP the program's ProgramFlash is set against a minimal client
// that sends the same bytes with the same (here: no) pauses to the simulator's firmware port; the
// ratio of the two is the figure that counts (at most 1.1). Over a pseudo-terminal the XMODEM-1K
// sender's own processor time per 1 KiB block is measured against rx of lrzsz (under 1 ms).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/clock.h"
#include "links/port.h"
#include "sim_simulator.h"
#include "transfer/flash_header.h"
#include "transfer/flash_tcpip.h"
#include "transfer/serial_transfer.h"
#include "transfer/transfer_job.h"

namespace {
using Clock = std::chrono::steady_clock;

// The largest image the firmware port carries: 1000 blocks of 4096 bytes.
constexpr long kImageSize = 1000L * 4096;

// Pauses the instruments need are no part of what is measured: both sides skip them alike.
TransferPauses NoPauses() {
  TransferPauses p;
  p.program_ms = p.image_start_ms = p.reconnect_ms = p.command_ms = 0;
  return p;
}

struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/tavox-bench-XXXXXX";
    path = std::string(mkdtemp(tmpl)) + "/";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

std::string ImageBytes(long size) {
  std::string s(static_cast<size_t>(size), '\0');
  uint32_t x = 2463534242u;
  for (auto& c : s) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

// A family instrument on loopback and a way to see an image of a given size arrive.
struct SimFirmwarePort {
  SimFirmwarePort() {
    sim::InstrumentChoice choice;
    std::string error;
    sim::ParseInstrumentChoice("nox-family", &choice, &error);
    end = simulator.AddTcp(choice);
    inst = simulator.Instruments().at(0);
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(end->port()); }
  bool WaitFor(uint32_t size) {
    auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
      sim::Received r = inst->GetReceived();
      if (r.firmware_ok && r.firmware_size == size) return true;
      SleepMs(1);
    }
    return false;
  }
  sim::Simulator simulator;
  sim::NetEndpoint* end = nullptr;
  std::shared_ptr<sim::Instrument> inst;
};

int ConnectTo(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w, n -= static_cast<size_t>(w);
  }
  return true;
}

// The same exchange with nothing but blocking sockets.
bool MinimalClient(uint16_t port, const std::string& image) {
  int c = ConnectTo(port);
  if (c < 0) return false;
  const char command[] = "set program firmware ethernet\r";
  SendAll(c, command, sizeof command - 1);
  std::string reply;
  char buf[256];
  while (reply.find("\r\n") == std::string::npos) {
    ssize_t r = read(c, buf, sizeof buf);
    if (r <= 0) break;
    reply.append(buf, static_cast<size_t>(r));
  }
  close(c);
  int d = ConnectTo(static_cast<uint16_t>(port + 9));
  if (d < 0) return false;
  FlashHeader h = TcpFlashHeader(static_cast<uint32_t>(image.size()));
  bool ok = SendAll(d, reinterpret_cast<const char*>(h.data()), h.size());
  std::vector<char> block(4096);
  for (size_t at = 0; ok && at < image.size(); at += 4096) {
    size_t n = std::min<size_t>(4096, image.size() - at);
    std::copy(image.data() + at, image.data() + at + n, block.data());
    std::fill(block.begin() + static_cast<long>(n), block.end(), '\0');
    ok = SendAll(d, block.data(), block.size());
  }
  close(d);
  return ok;
}

// Both senders in turn within each iteration, so a machine that is busier at one moment than
// another weighs on both alike. Counters: the mean time of each and their ratio.
void BM_FlashTcp_ProgramAgainstMinimalClient(benchmark::State& state) {
  SimFirmwarePort sim;
  TempDir dir;
  // Two sizes in turn, so each arrival is told from the one before.
  const std::string images[2] = {ImageBytes(kImageSize), ImageBytes(kImageSize).substr(0, kImageSize - 1)};
  for (int k = 0; k < 2; k++) {
    FILE* f = fopen((dir.path + "image" + std::to_string(k) + ".bin").c_str(), "wb");
    fwrite(images[k].data(), 1, images[k].size(), f);
    fclose(f);
  }
  std::atomic<bool> cancel{false};
  const TransferPauses pauses = NoPauses();
  double program = 0, minimal = 0;
  int k = 0;
  for (auto _ : state) {
    const uint32_t size = static_cast<uint32_t>(images[k].size());
    FILE* f = fopen((dir.path + "image" + std::to_string(k) + ".bin").c_str(), "rb");
    auto start = Clock::now();
    bool arrived = ProgramFlash(sim.Host(), f, static_cast<long>(size), nullptr, cancel, pauses) == 0 && sim.WaitFor(size);
    const double p = std::chrono::duration<double>(Clock::now() - start).count();
    fclose(f);
    k ^= 1;
    const uint32_t size2 = static_cast<uint32_t>(images[k].size());
    start = Clock::now();
    arrived = arrived && MinimalClient(sim.end->port(), images[k]) && sim.WaitFor(size2);
    const double m = std::chrono::duration<double>(Clock::now() - start).count();
    k ^= 1;
    if (!arrived) {
      state.SkipWithError("an image did not arrive");
      break;
    }
    program += p;
    minimal += m;
    state.SetIterationTime(p);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["program_ms"] = benchmark::Counter(program / n * 1e3);
  state.counters["minimal_ms"] = benchmark::Counter(minimal / n * 1e3);
  state.counters["ratio"] = benchmark::Counter(minimal > 0 ? program / minimal : 0);
  state.SetBytesProcessed(state.iterations() * kImageSize);
}
BENCHMARK(BM_FlashTcp_ProgramAgainstMinimalClient)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// rx behind socat, which gives it a socket and us a pseudo-terminal by a fixed name.
pid_t StartRx(const std::string& dir, const std::string& link) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, 2);
    const std::string pty = "PTY,raw,echo=0,link=" + link;
    execlp("timeout", "timeout", "60", "socat", pty.c_str(), "EXEC:rx -c -b -q got.bin", static_cast<char*>(nullptr));
    _exit(127);
  }
  struct stat st {};
  for (int i = 0; i < 300 && lstat(link.c_str(), &st) != 0; i++) SleepMs(10);
  return pid;
}

void BM_XmodemSenderPerBlock(benchmark::State& state) {
  TempDir dir;
  const long size = 1024L * 1024;
  {
    const std::string image = ImageBytes(size);
    FILE* f = fopen((dir.path + "image.bin").c_str(), "wb");
    fwrite(image.data(), 1, image.size(), f);
    fclose(f);
  }
  const int blocks = static_cast<int>(size / 1024);
  std::atomic<bool> cancel{false};
  const TransferPauses pauses;
  const TransferProgress progress;
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string link = dir.path + "ttyRx";
    unlink((dir.path + "got.bin").c_str());
    pid_t rx = StartRx(dir.path, link);
    setenv("TAVOX_COM7", link.c_str(), 1);
    vekPort port(7, 115200, 8, 1, 'N', 0);
    if (port.PortInit() != 0) {
      state.SkipWithError("the pseudo-terminal did not open");
      break;
    }
    TransferJob job(progress, cancel, pauses);
    state.ResumeTiming();

    const double c0 = ThreadCpuSeconds();
    const auto w0 = Clock::now();
    int r = SendFileXmodem(port, dir.path + "image.bin", "bench", job);
    cpu += ThreadCpuSeconds() - c0;
    wall += std::chrono::duration<double>(Clock::now() - w0).count();

    state.PauseTiming();
    int status = 0;
    waitpid(rx, &status, 0);
    if (r != 0) state.SkipWithError("the transfer failed");
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations()) * blocks;
  state.counters["own_us_per_block"] = benchmark::Counter(cpu / n * 1e6);
  state.counters["wall_us_per_block"] = benchmark::Counter(wall / n * 1e6);
}
BENCHMARK(BM_XmodemSenderPerBlock)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

BENCHMARK_MAIN();
