// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>

namespace sim {

// Reads the simulator's command line into an Options value and then builds the simulator from it.
// ParseOptions checks syntax and ranges without touching the simulator; it returns 0 to go on, 1
// for help, 2 for the version and -1 with a message in error. Apply then opens the log, adds the
// links and sets the faults, which need the instruments to exist already. The ranges and fault
// kinds promised in this text are enforced separately by the parsing code below, so both have to
// change together.
const char kHelp[] =
    "Usage: tavox-sim [options]\n"
    "Plays gas analysers and data loggers for Tavox, with no hardware: on pseudo-terminal serial\n"
    "lines, on TCP/IP ports and behind a simulated ESC 8832 logger. When everything listens it\n"
    "prints one line of JSON with the pty paths and ports, then runs until Ctrl+C, SIGINT or\n"
    "SIGTERM.\n"
    "\n"
    "Instruments are written TYPE[-GENERATION][-VARIANT][:ADDRESS]:\n"
    "  TYPE        hcl, nh3, co2, nox, so2, n2o, co, o3, or the filter samplers pm and pmd;\n"
    "              a model number (61..68, 71, 72) works as well\n"
    "  GENERATION  older   older firmware: \"Program No\" in the older shape, no layout commands\n"
    "              newer   newer firmware (default): layouts, ER12, LR12/SR12, memory sizes\n"
    "              family  Ostrine family: as newer, plus IScreen, Send Dirlist/Send File and\n"
    "                      the configuration (port + 8) and firmware (port + 9) ports on TCP/IP\n"
    "  VARIANT     hl high level, tl trace level, ps primary standard (O3 only)\n"
    "  ADDRESS     1..127 on a shared serial line or behind the logger\n"
    "\n"
    "Links (each may be given several times):\n"
    "  --serial [DEVICE=]LIST   a serial line with the instruments of LIST (comma-separated);\n"
    "                           without DEVICE a new pseudo-terminal, whose path the JSON line\n"
    "                           names; with several instruments each needs its address\n"
    "  --tcp [HOST:]PORT=INST   one instrument listening on HOST (default 127.0.0.1) and PORT;\n"
    "                           port 0 lets the system choose\n"
    "  --logger [HOST:]PORT=LIST  an ESC 8832 logger with the instruments of LIST behind it\n"
    "                           (the program's logger port is 9883)\n"
    "\n"
    "Other options:\n"
    "  --baud N                 speed of serial devices given by path (default 9600)\n"
    "  --checksums              every ASCII reply carries the checksum trailer\n"
    "  --log FILE               append every frame received and every reply sent, raw and\n"
    "                           timestamped, to FILE\n"
    "  --fault TARGET:KIND[=N]  a fault from the start; TARGET is an instrument as written\n"
    "                           above (fields left out match any) or * for all. KIND:\n"
    "                             delay=MS     every reply waits MS milliseconds\n"
    "                             split=N      every reply goes out in N pieces, 50 ms apart\n"
    "                             checksum=N   the next N replies carry a wrong checksum\n"
    "                             stale=N      the next N replies carry the stale mark\n"
    "                             silent       no replies at all (a dead address)\n"
    "                             drop=N       the next N commands drop the TCP connection\n"
    "                             garbage=N    the next N replies are garbage bytes\n"
    "                           TARGET and KIND are separated by the last ':'.\n"
    "  -h, --help               this help\n"
    "      --version            the version\n"
    "\n"
    "Examples:\n"
    "  tavox-sim --serial nox:5,co-older:7,o3-family:9\n"
    "  tavox-sim --tcp 19880=co-family --tcp 19890=so2 --logger 9883=nox:1,o3:2\n"
    "  tavox-sim --serial /dev/ttyUSB1=co --fault co:delay=800 --log frames.log\n"
    "\n"
    "With Tavox: point COMn at the pty with TAVOX_COMn=/dev/pts/N (or [Ports] comN= in\n"
    "tavox.ini), poll the addresses; for TCP/IP connect to 127.0.0.1:PORT; for the logger set\n"
    "its address to 127.0.0.1 with the logger on port 9883.\n"
    "Exit status: 0 after a clean stop, 2 for a bad command line or a link that cannot open.\n";

namespace {
// Accepts text only when strtol consumes all of it, so "80x" and "" fail. errno is cleared
// beforehand because strtol sets it on overflow but does not reset it on success. The value is
// written even when the result is false, so callers use it only after true.
bool Number(const std::string& text, long low, long high, long* value) {
  char* end = nullptr;
  errno = 0;
  *value = strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && errno == 0 && *value >= low && *value <= high;
}

bool InstrumentList(const std::string& list, std::vector<InstrumentChoice>* choices, std::string* error) {
  size_t start = 0;
  // The <= lets an empty item through to the parser: "" is parsed as one empty name, and "nox," as
  // "nox" followed by an empty name. For "a,b" start runs 0, 2, 4 and the loop ends past the size
  // of 3. Items parsed before an error remain in choices.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    InstrumentChoice choice;
    if (!ParseInstrumentChoice(list.substr(start, end - start), &choice, error)) return false;
    choices->push_back(choice);
    start = end + 1;
  }
  return true;
}

bool NetOption(const char* name, const std::string& text, bool list, Options::Net* net, std::string* error) {
  size_t eq = text.find('=');
  if (eq == std::string::npos) {
    *error = std::string("--") + name + " \"" + text + "\": write [HOST:]PORT=" + (list ? "LIST" : "INSTRUMENT");
    return false;
  }
  std::string address = text.substr(0, eq);
  // The last colon separates the port, so a host may contain colons itself: "::1:9883" gives host
  // "::1" and port 9883. Without a colon the host keeps the default from Options::Net.
  size_t colon = address.rfind(':');
  std::string port = colon == std::string::npos ? address : address.substr(colon + 1);
  if (colon != std::string::npos) net->host = address.substr(0, colon);
  long p;
  if (!Number(port, 0, 65535, &p)) {
    *error = std::string("--") + name + " \"" + text + "\": the port must be 0..65535, not \"" + port + "\"";
    return false;
  }
  net->port = static_cast<uint16_t>(p);
  if (!InstrumentList(text.substr(eq + 1), &net->choices, error)) return false;
  // Apply takes choices[0] of each TCP entry and relies on this check for there being exactly one.
  if (!list && net->choices.size() != 1) {
    *error = std::string("--") + name + " \"" + text + "\": one instrument per TCP/IP port";
    return false;
  }
  return true;
}
}  // namespace

int ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  static const option kOptions[] = {{"serial", required_argument, nullptr, 's'}, {"tcp", required_argument, nullptr, 't'},
                                    {"logger", required_argument, nullptr, 'e'}, {"fault", required_argument, nullptr, 'f'},
                                    {"log", required_argument, nullptr, 'l'},    {"baud", required_argument, nullptr, 'b'},
                                    {"checksums", no_argument, nullptr, 'c'},    {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},      {nullptr, 0, nullptr, 0}};
  // getopt keeps its position in globals; starting again at 1 allows more than one parse per
  // process. With opterr at 0 it prints nothing itself, since the messages go back through error.
  optind = 1;
  opterr = 0;
  // Only "h" is a short option; the other letters are just the values kOptions returns for long
  // names. Options are handled in order, so --help or --version ends the parse at once, while an
  // error before it wins.
  for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
    const std::string arg = optarg ? optarg : "";
    switch (c) {
      case 's': {
        Options::Serial s;
        size_t eq = arg.find('=');
        if (eq != std::string::npos) s.device = arg.substr(0, eq);
        if (!InstrumentList(eq == std::string::npos ? arg : arg.substr(eq + 1), &s.choices, error)) return -1;
        options->serial.push_back(s);
        break;
      }
      case 't':
      case 'e': {
        Options::Net n;
        if (!NetOption(c == 't' ? "tcp" : "logger", arg, c == 'e', &n, error)) return -1;
        (c == 't' ? options->tcp : options->logger).push_back(n);
        break;
      }
      case 'f': {
        // The target may hold a colon before its address, so the last one counts:
        // "nox:5:delay=800" splits into target "nox:5", kind "delay" and value 800.
        size_t colon = arg.rfind(':');
        Options::Fault f;
        if (colon == std::string::npos) {
          *error = "--fault \"" + arg + "\": write TARGET:KIND[=N]";
          return -1;
        }
        f.target = arg.substr(0, colon);
        std::string kind = arg.substr(colon + 1);
        size_t eq = kind.find('=');
        f.kind = kind.substr(0, eq);
        // A kind without a number gets 1: "silent" switches silence on, "drop" affects one
        // command. The upper limit of 600000 also keeps the later cast to int within range.
        long v = 1;
        if (eq != std::string::npos && !Number(kind.substr(eq + 1), 0, 600000, &v)) {
          *error = "--fault \"" + arg + "\": the number must be 0..600000";
          return -1;
        }
        f.value = static_cast<int>(v);
        // Has to list the same kinds as the chain in ApplyFault, which ignores a kind it does not
        // know yet still counts the instrument as matched.
        static const char* const kKinds[] = {"delay", "split", "checksum", "stale", "silent", "drop", "garbage"};
        bool known = false;
        for (const char* k : kKinds) known = known || f.kind == k;
        if (!known) {
          *error = "--fault \"" + arg + "\": unknown fault \"" + f.kind + "\" (see --help)";
          return -1;
        }
        // Parsed only to reject a malformed target early; the result is dropped, and ApplyFault
        // matches the text itself. Whether an instrument fits is not known until Apply has added
        // the links.
        InstrumentChoice choice;
        if (f.target != "*" && !ParseInstrumentChoice(f.target, &choice, error)) return -1;
        options->faults.push_back(f);
        break;
      }
      case 'l': options->log_path = arg; break;
      case 'b': {
        long b;
        if (!Number(arg, 50, 4000000, &b)) {
          *error = "--baud \"" + arg + "\": not a speed in bits per second";
          return -1;
        }
        options->baud = b;
        break;
      }
      case 'c': options->checksums = true; break;
      case 'h': return 1;
      case 'V': return 2;
      // getopt_long returns '?' both for an unknown option and for a missing value, hence the
      // joint message. optind has normally moved past the offending word, which is why the one
      // before it is shown.
      default:
        *error = std::string("unknown option or missing value: ") + (optind > 0 && optind <= argc ? argv[optind - 1] : "?");
        return -1;
    }
  }
  // GNU getopt_long moves plain words behind the options, so a stray word anywhere on the line is
  // found here.
  if (optind < argc) {
    *error = std::string("unexpected argument \"") + argv[optind] + "\"";
    return -1;
  }
  if (options->serial.empty() && options->tcp.empty() && options->logger.empty()) {
    *error = "nothing to simulate: give --serial, --tcp or --logger (see --help)";
    return -1;
  }
  return 0;
}

// Stops at the first failure and returns -1 with the message; links added before it stay in the
// simulator. The log and the checksum flag are set before the first link is added.
int Apply(const Options& options, Simulator& sim, std::string* error) {
  if (!options.log_path.empty() && !sim.log().Open(options.log_path)) {
    *error = "cannot open the frame log " + options.log_path;
    return -1;
  }
  sim.checksums = options.checksums;
  for (const Options::Serial& s : options.serial)
    if (!sim.AddSerial(s.choices, s.device, options.baud)) return *error = sim.error(), -1;
  for (const Options::Net& t : options.tcp)
    if (!sim.AddTcp(t.choices[0], t.host, t.port)) return *error = sim.error(), -1;
  for (const Options::Net& l : options.logger)
    if (!sim.AddLogger(l.choices, l.host, l.port)) return *error = sim.error(), -1;
  // Applied in command-line order, so for the same kind on the same instrument the last one holds.
  // A target that fits no instrument is an error rather than being ignored, which catches a
  // mistyped address.
  for (const Options::Fault& f : options.faults)
    if (ApplyFault(sim, f) == 0) return *error = "--fault: no instrument matches \"" + f.target + "\"", -1;
  return 0;
}

// Returns how many instruments matched, so that the caller can tell a fault that reached nothing.
int ApplyFault(Simulator& sim, const Options::Fault& fault) {
  int n = 0;
  for (auto& inst : sim.Instruments()) {
    if (!Matches(*inst, fault.target)) continue;
    // Starting from the current faults keeps the other kinds as they are, so a delay and a split
    // given separately add up on one instrument. A value of 0 turns silent off again.
    Faults f = inst->GetFaults();
    if (fault.kind == "delay") f.delay_ms = fault.value;
    else if (fault.kind == "split") f.split = fault.value;
    else if (fault.kind == "checksum") f.checksum_errors = fault.value;
    else if (fault.kind == "stale") f.stale = fault.value;
    else if (fault.kind == "silent") f.silent = fault.value != 0;
    else if (fault.kind == "drop") f.drop = fault.value;
    else if (fault.kind == "garbage") f.garbage = fault.value;
    inst->SetFaults(f);
    n++;
  }
  return n;
}

}  // namespace sim
