// SPDX-License-Identifier: GPL-3.0-or-later
// tavox-sim: instruments to talk to without hardware.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/version_table.h"
#include "sim_options.h"

int main(int argc, char** argv) {
  sim::Options options;
  std::string error;
  int parsed = sim::ParseOptions(argc, argv, &options, &error);
  if (parsed == 1) {
    fputs(sim::kHelp, stdout);
    return 0;
  }
  if (parsed == 2) {
    puts("tavox-sim " TAVOX_VERSION_TEXT);
    return 0;
  }
  if (parsed < 0) {
    fprintf(stderr, "tavox-sim: %s\n", error.c_str());
    return 2;
  }
  // The links' threads inherit this mask: only the main thread takes the stop signals.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  signal(SIGPIPE, SIG_IGN);

  sim::Simulator simulator;
  if (sim::Apply(options, simulator, &error) != 0) {
    fprintf(stderr, "tavox-sim: %s\n", error.c_str());
    return 2;
  }
  printf("%s\n", simulator.ReadyJson().c_str());
  fflush(stdout);
  int signal_number = 0;
  sigwait(&stops, &signal_number);
  simulator.Stop();
  fprintf(stderr, "tavox-sim: stopped (%s)\n", strsignal(signal_number));
  return 0;
}
