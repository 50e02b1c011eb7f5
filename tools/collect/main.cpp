// SPDX-License-Identifier: GPL-3.0-or-later
// tavox-collect: fetches every configured instrument's new records, on a schedule or once,
// into its data file and CSV copy, with no window.
#include <getopt.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "base/stderr_questions.h"
#include "base/version_table.h"
#include "base/work_dir.h"
#include "collect_config.h"
#include "collect_files.h"
#include "collect_line.h"
#include "collect_log.h"
#include "collect_mqtt.h"
#include "collect_round.h"
#include "instrument/data_file.h"
#include "mqtt/mqtt_service.h"
#include "settings/directory.h"
#include "settings/preferences.h"

namespace {
// Runs the collector from the command line: main parses the options, settles the working directory
// and tavox.ini, turns the [Collect] section into targets, and then either prints their saved
// state or runs rounds over them. One listener thread hears the stop signals and shares `stop` and
// `terminated` with the round loop. The signals must be blocked before that thread and the MQTT
// bridge are created. At the end the listener is joined, then the bridge hands over its records,
// and the exit status follows the last round unless SIGTERM or SIGINT ended the run.
const char kUsage[] =
    "Usage: tavox-collect [--once | --status] [options]\n"
    "Fetches the new records of every instrument that the [Collect] section of tavox.ini names\n"
    "and appends them to each instrument's data file and CSV copy in the working directory\n"
    "($TAVOX, else the current directory). Without --once it repeats every `interval` minutes.\n"
    "\n"
    "  -1, --once      one round, then exit\n"
    "  -s, --status    print each instrument's last record fetched and last error, then exit\n"
    "  -v, --verbose   show the protocol's debug trace too\n"
    "  -h, --help      show this help\n"
    "      --version   show the version\n"
    "\n"
    "Exit status: 0 every instrument's round went well (or SIGTERM ended the run); 1 an\n"
    "instrument's last round failed; 2 bad options or a bad [Collect] entry; 3 the working\n"
    "directory or tavox.ini cannot be used.\n";

constexpr int kExitFailed = 1, kExitConfig = 2, kExitSetup = 3;

// Requested by the listener thread; the round loop passes it to CollectRound, tests it after a
// round and sleeps on it between rounds.
CollectStop stop;
std::atomic<bool> terminated{false};  // SIGTERM or SIGINT came

int PrintStatus(const std::vector<CollectTarget>& targets, const CollectConfig& config) {
  for (const CollectTarget& t : targets)
    for (const bool is_long : {true, false}) {
      // A record kind that the configuration leaves out gets no line, so a target prints two, one
      // or no lines.
      if (is_long ? !config.long_recs : !config.short_recs) continue;
      const CollectState s = ReadCollectState(DataFilePath(StateFileName(t, is_long)));
      printf("%s\t%s\tlast record: %s\tlast error: %s\tlast round: %s\n", t.name.c_str(), is_long ? "long" : "short",
             s.last_record.empty() ? "none" : s.last_record.c_str(), s.last_error.empty() ? "none" : s.last_error.c_str(),
             s.last_round.empty() ? "never" : s.last_round.c_str());
    }
  return 0;
}

// `ok` tells whether the file could be opened, so an existing but empty tavox.ini gives true and
// an empty text and is judged later by the section parser.
std::string ReadText(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

int main(int argc, char** argv) {
  // --version maps to 'V', which is absent from the short option string, so a plain -V lands in
  // the default case and exits with 2.
  static const option kOptions[] = {{"once", no_argument, nullptr, '1'},    {"status", no_argument, nullptr, 's'},
                                    {"verbose", no_argument, nullptr, 'v'}, {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'}, {nullptr, 0, nullptr, 0}};
  bool once = false, status = false, verbose = false;
  for (int c; (c = getopt_long(argc, argv, "1svh", kOptions, nullptr)) != -1;) {
    switch (c) {
      case '1': once = true; break;
      case 's': status = true; break;
      case 'v': verbose = true; break;
      case 'h': fputs(kUsage, stdout); return 0;
      case 'V': puts("tavox-collect " TAVOX_VERSION_TEXT); return 0;
      default: fputs(kUsage, stderr); return kExitConfig;
    }
  }
  if (optind < argc || (once && status)) {
    fputs(kUsage, stderr);
    return kExitConfig;
  }

  StderrQuestions questions;
  SetUserQuestions(&questions);
  SetMainWindowGone(true);
  InitWorkingDirectory();
  if (const std::string problem = WorkingDirectoryProblem(); !problem.empty()) {
    CollectLog(LogLevel::kError, "", "%s", problem.c_str());
    return kExitSetup;
  }
  const std::string ini = WorkPath("tavox.ini");
  bool readable = false;
  const std::string ini_text = ReadText(ini, &readable);
  if (!readable) {
    CollectLog(LogLevel::kError, "", "%s: cannot be read; it names the instruments to collect", ini.c_str());
    return kExitSetup;
  }
  LoadPreferences("tavox.ini", false);
  // Set after the preferences are loaded, so the command line decides whatever the loading left in
  // the flag.
  prefs.debug_flag = verbose ? 1 : 0;

  CollectConfig config;
  std::vector<CollectTarget> targets;
  // The steps from here to the broker settings run only while `problem` is empty, so the first
  // problem found is the one logged, and all of them exit with 2.
  std::string problem = ParseCollectSection(ini_text, config);
  // Without a directory the program would write its default one: the collector never writes
  // tavox.ini, so it reads a directory only where there is one.
  if (problem.empty() && (config.all_locations || !config.locations.empty())) {
    if (HasSection(ini_text, "directory")) LoadDirectory("tavox.ini", false);
    else ClearDirectory();
  }
  if (problem.empty()) problem = CollectTargets(config, targets);
  if (problem.empty() && targets.empty()) problem = "tavox.ini [Collect]: names no instrument (locations=, tcpip=, logger=)";
  MqttConfig mqtt;
  const bool to_broker = problem.empty() && CollectMqttConfig(config, mqtt, &problem);
  if (!problem.empty()) {
    CollectLog(LogLevel::kError, "", "%s", problem.c_str());
    return kExitConfig;
  }
  // Answered before any thread or bridge exists: the status comes from the state files alone.
  if (status) return PrintStatus(targets, config);

  // SIGTERM and SIGINT end the run after the exchange in progress; a thread of its own hears them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // SIGUSR1 is main's own way to wake the listener when the run ends without a stop signal.
  sigaddset(&stop_signals, SIGUSR1);
  // Threads inherit the mask of their creator. Blocking after the listener or the bridge started
  // would leave a thread in which SIGTERM kills the process at once.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  std::thread listener([stop_signals] {
    int sig = 0;
    // sigwait takes a blocked signal as an ordinary return value, so the code after it may log and
    // lock, which a signal handler must not do.
    sigwait(&stop_signals, &sig);
    if (sig != SIGUSR1) {
      terminated = true;
      CollectLog(LogLevel::kInfo, "", "stopping after the exchanges in progress");
    }
    stop.Request();
  });

  CollectLog(LogLevel::kInfo, "", "%zu instruments, %s", targets.size(),
             once ? "one round" : ("every " + std::to_string(config.interval_minutes) + " min").c_str());
  if (to_broker) SetMqttBridge(std::make_unique<MqttBridge>(mqtt));
  unsigned failed = 0;
  for (;;) {
    const auto start = std::chrono::steady_clock::now();
    // Overwritten in each round: an instrument that failed earlier but went well in the last round
    // does not affect the exit status.
    failed = CollectRound(targets, config, stop);
    CollectLog(failed ? LogLevel::kWarning : LogLevel::kInfo, "", "round done: %zu instruments, %u failed",
               targets.size(), failed);
    if (once || stop.Requested()) break;
    // The pause counts from the start of the round, so rounds keep their spacing: with an interval
    // of 10 minutes, a round of 3 leaves a pause of 7. The steady clock keeps changes of the
    // system time out of it.
    if (!stop.Pause(start + std::chrono::minutes(config.interval_minutes) - std::chrono::steady_clock::now())) break;
  }
  // Wakes a listener still in sigwait. If it has already taken a signal and returned, its handle
  // stays valid until the join below.
  pthread_kill(listener.native_handle(), SIGUSR1);
  listener.join();
  if (const std::shared_ptr<MqttBridge> bridge = CurrentMqttBridge()) {
    // Stopping hands over what the broker still takes; what is left is lost with this run, and
    // is still in the data files.
    bridge->Stop();
    // Counted after Stop, when the bridge has had its last chance to publish, and before
    // StopMqttBridge.
    if (const size_t waiting = bridge->RecordsWaiting())
      CollectLog(LogLevel::kWarning, "", "MQTT: %zu records were not published: the broker at %s:%d did not take them",
                 waiting, mqtt.host.c_str(), mqtt.port);
    StopMqttBridge();
  }
  SetUserQuestions(nullptr);
  // A stop by SIGTERM or SIGINT counts as success even when the last round had failures.
  if (terminated.load()) return 0;
  return failed ? kExitFailed : 0;
}
