// SPDX-License-Identifier: GPL-3.0-or-later
// tavox-cmd: talks to one instrument from the shell, on the serial line, over TCP/IP or through
// an ESC 8832 logger, with the same protocol code as the program.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/stderr_questions.h"
#include "base/version_table.h"
#include "instrument/inst.h"
#include "links/esc8832.h"
#include "links/port.h"
#include "links/tcpip.h"
#include "records.h"
#include "settings/preferences.h"

namespace {
// Runs one session with one instrument: it reads the options, opens the chosen link, then
// optionally identifies the instrument, sends the commands in order and downloads records. The
// records option is taken out of the arguments first, because it has three values and getopt_long
// handles one per option. All three links end in the same vekInst, so everything after connecting
// is common to them. The first failure skips the steps that remain, though records that have
// already arrived are still printed. Option errors return 2, and failures to connect or exchange
// return 1.
const char kUsage[] =
    "Usage: tavox-cmd LINK [options] [COMMAND...]\n"
    "Sends each COMMAND to one instrument, one exchange each, and prints each checked reply's\n"
    "value on its own line (binary replies as hexadecimal).\n"
    "\n"
    "Link, exactly one of:\n"
    "  -s, --serial DEVICE    serial device, e.g. /dev/ttyUSB0\n"
    "  -t, --tcp HOST[:PORT]  the instrument's own TCP/IP connection (port 9880 by default)\n"
    "  -e, --esc8832 HOST[:PORT]\n"
    "                         through an ESC 8832 data logger (port 9883 by default)\n"
    "\n"
    "Options:\n"
    "  -a, --address N        instrument address 1..127 on the serial line or behind the\n"
    "                         logger; 0 (the default) sends no address byte\n"
    "  -b, --baud N           serial speed in bits per second (default 9600; 8 data bits,\n"
    "                         no parity, 1 stop bit)\n"
    "  -w, --timeout MS       how long to wait for a reply, in milliseconds (default 2000)\n"
    "  -i, --identify         send \"Program No\" first and print what identifies the instrument\n"
    "  -r, --records lrec|srec START COUNT\n"
    "                         after the commands, download COUNT long (lrec) or short (srec)\n"
    "                         records by number, from record START back towards the newest\n"
    "                         (record 0 is the newest), and print them sorted by time: a title\n"
    "                         line, then one line per record, a blank between columns. Needs an\n"
    "                         instrument that reports its record layouts (\"LRec Layout\",\n"
    "                         \"SRec Layout\"); records come ten to a request (\"LR12\", \"SR12\")\n"
    "  -v, --verbose          show the debug trace on stderr\n"
    "  -h, --help             show this help\n"
    "      --version          show the version\n"
    "\n"
    "Exit status: 0 when every exchange succeeded, 1 when one failed, 2 for bad options.\n"
    "Examples:\n"
    "  tavox-cmd -s /dev/ttyUSB0 -a 5 \"Set Mode Remote\" \"NO\"\n"
    "  tavox-cmd -t 192.0.2.10:9000 --identify\n"
    "  tavox-cmd -t 192.0.2.10 --records lrec 99 100 > last-100-long-records.txt\n";

// Reply text for a terminal: line end left off, control bytes shown as \xNN.
std::string Printable(const char* text) {
  // Only line ends at the very end are dropped; one inside the text is escaped, so "a\nb\r\n"
  // becomes a\x0Ab and stays on one output line.
  std::string value = text;
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
  std::string out;
  // The bytes must be unsigned: as signed characters, those from 0x80 up would be negative and
  // count as control bytes. As it is, they pass through unchanged.
  for (unsigned char c : value) {
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Takes a length because binary replies may contain zero bytes. The buffer just holds a blank, two
// digits and the terminator, and the cast keeps 0xFF from being widened to FFFFFFFF.
std::string Hex(const char* bytes, int n) {
  std::string out;
  char pair[4];
  for (int i = 0; i < n; i++) {
    snprintf(pair, sizeof pair, i ? " %02X" : "%02X", static_cast<unsigned char>(bytes[i]));
    out += pair;
  }
  return out;
}

// Unpacks two characters from an integer, low byte first, with a blank for a zero byte: 0x4C48
// gives "HL", 0x48 gives "H ".
std::string Letters(int variant) {
  std::string letters;
  letters += static_cast<char>(variant & 0xFF ? variant & 0xFF : ' ');
  letters += static_cast<char>(variant >> 8 & 0xFF ? variant >> 8 & 0xFF : ' ');
  return letters;
}

// Accepts a decimal number only if it fills the whole text and lies within low..high, so "" and
// "12x" fail. The value is written even on failure; callers must use it only after a true result.
bool ParseNumber(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  value = strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= low && value <= high;
}

// What --records asks for.
struct RecordsRequest {
  bool wanted = false;
  bool long_recs = true;
  long start = 0;
  long count = 0;
};

// Takes "--records STORE START COUNT" (or "-r", or "--records=STORE START COUNT") out of the
// arguments, so the option parser sees the rest as usual. → 0, or 2 with the reason on stderr.
int TakeRecordsOption(std::vector<char*>& args, RecordsRequest& request) {
  for (size_t i = 1; i < args.size(); i++) {
    std::string arg = args[i];
    // Whatever follows "--" is a command, even if it reads "-r".
    if (arg == "--") break;
    std::vector<std::string> values;
    size_t taken = 0;
    if (arg == "--records" || arg == "-r") {
      // Counts the words to remove, the option itself included: "-r lrec 5 1" is 4,
      // "--records=lrec 5 1" is 3 because the store is part of the first word.
      taken = 4;
    } else if (arg.rfind("--records=", 0) == 0) {
      values.push_back(arg.substr(10));
      taken = 3;
    } else {
      continue;
    }
    if (request.wanted) {
      fprintf(stderr, "tavox-cmd: --records may be given once\n");
      return 2;
    }
    // The following words are taken as values even when they start with a dash, so "-1" reaches
    // the range check below and gets its message.
    for (size_t k = 1; k < taken; k++) {
      if (i + k >= args.size()) {
        fprintf(stderr, "tavox-cmd: --records needs lrec or srec, the first record number and a count\n");
        return 2;
      }
      values.push_back(args[i + k]);
    }
    if (values[0] == "lrec" || values[0] == "LRec") {
      request.long_recs = true;
    } else if (values[0] == "srec" || values[0] == "SRec") {
      request.long_recs = false;
    } else {
      fprintf(stderr, "tavox-cmd: --records reads lrec or srec, not \"%s\"\n", values[0].c_str());
      return 2;
    }
    // The upper limit keeps the number within an int, to which main converts it.
    if (!ParseNumber(values[1].c_str(), 0, 2147483646, request.start)) {
      fprintf(stderr, "tavox-cmd: the first record number must be 0..2147483646, not \"%s\"\n", values[1].c_str());
      return 2;
    }
    if (!ParseNumber(values[2].c_str(), 1, 2147483647, request.count)) {
      fprintf(stderr, "tavox-cmd: the record count must be 1..2147483647, not \"%s\"\n", values[2].c_str());
      return 2;
    }
    request.wanted = true;
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i + taken));
    // The next argument has slid into position i, so the index steps back to meet the loop's
    // increment. It cannot wrap, as i is at least 1.
    i--;
  }
  return 0;
}

// Returns an exit status: 0 only if the exchange worked and ParseProgramNo recognised the reply.
// The name, family, model and program code are printed even for an unrecognised reply, so the user
// sees what the instrument was taken for.
int Identify(vekInst& inst) {
  if (inst.SendCommand("Program No") < 0 || inst.ReadResponse(true, true, true) < 0) return 1;
  int result = inst.ParseProgramNo(inst.ResponseValue(true));
  printf("inst_name: %s\n", Printable(inst.inst_name.c_str()).c_str());
  printf("family_flag: %d\n", inst.family_flag);
  printf("inst_model: %d\n", inst.inst_model);
  printf("program_code: %s\n", Printable(inst.program_code.c_str()).c_str());
  // The version and C-Link details are printed only after a successful parse with a family flag of
  // zero.
  if (!inst.family_flag && result == 0) {
    printf("inst_variant: %s\n", Letters(inst.inst_variant).c_str());
    printf("program_version: %02d %02d %02d\n", inst.program_version[0], inst.program_version[1],
           inst.program_version[2]);
    printf("clink_model: %d\n", inst.clink_model);
    printf("clink_variant: %s\n", Letters(inst.clink_variant).c_str());
    printf("clink_version: %02d %02d %02d\n", inst.clink_version[0], inst.clink_version[1], inst.clink_version[2]);
    printf("clink_code: %s\n", Printable(inst.clink_code.c_str()).c_str());
  }
  fflush(stdout);
  return result == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  RecordsRequest records;
  if (TakeRecordsOption(args, records) != 0) return 2;
  // The count is taken before the null pointer is added, so argv[argc] is null as in the original
  // array. args must not grow after this, since argv points into its storage.
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();

  static const option kOptions[] = {
      {"serial", required_argument, nullptr, 's'}, {"tcp", required_argument, nullptr, 't'},
      {"esc8832", required_argument, nullptr, 'e'}, {"address", required_argument, nullptr, 'a'},
      {"baud", required_argument, nullptr, 'b'},    {"timeout", required_argument, nullptr, 'w'},
      {"identify", no_argument, nullptr, 'i'},      {"verbose", no_argument, nullptr, 'v'},
      {"help", no_argument, nullptr, 'h'},          {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0}};
  std::string serial, tcp_host, logger;
  long address = 0, baud = 9600, timeout = 2000;
  bool identify = false, verbose = false;
  // Counts how often a link option occurs, not which ones, so giving --serial twice is refused
  // just like mixing two links.
  int links = 0;
  // 'V' is absent from the short options, so the version has only its long form.
  for (int c; (c = getopt_long(argc, argv, "s:t:e:a:b:w:ivh", kOptions, nullptr)) != -1;) {
    switch (c) {
      case 's': serial = optarg, links++; break;
      case 't': tcp_host = optarg, links++; break;
      case 'e': logger = optarg, links++; break;
      case 'a':
        if (!ParseNumber(optarg, 0, 127, address)) {
          fprintf(stderr, "tavox-cmd: the address must be 0..127, not \"%s\"\n", optarg);
          return 2;
        }
        break;
      case 'b':
        if (!ParseNumber(optarg, 50, 4000000, baud)) {
          fprintf(stderr, "tavox-cmd: the speed must be a number of bits per second, not \"%s\"\n", optarg);
          return 2;
        }
        break;
      case 'w':
        if (!ParseNumber(optarg, 1, 600000, timeout)) {
          fprintf(stderr, "tavox-cmd: the time-out must be 1..600000 ms, not \"%s\"\n", optarg);
          return 2;
        }
        break;
      case 'i': identify = true; break;
      case 'v': verbose = true; break;
      case 'h': fputs(kUsage, stdout); return 0;
      case 'V': puts("tavox-cmd " TAVOX_VERSION_TEXT); return 0;
      default: fputs(kUsage, stderr); return 2;
    }
  }
  if (links != 1) {
    fprintf(stderr, "tavox-cmd: name one link: --serial, --tcp or --esc8832 (see --help)\n");
    return 2;
  }
  // optind now marks the first command. Having none is fine if --identify or --records gives the
  // session something to do.
  if (optind >= argc && !identify && !records.wanted) {
    fprintf(stderr, "tavox-cmd: nothing to send: give commands, --identify or --records (see --help)\n");
    return 2;
  }

  StderrQuestions questions;
  SetUserQuestions(&questions);
  prefs.debug_flag = verbose ? 1 : 0;
  vekInst::Setup setup;
  setup.timeout = static_cast<unsigned>(timeout);
  // Just one link option was counted, so the host texts that are not empty decide and serial is
  // what remains.
  setup.link = !tcp_host.empty() ? vekInst::Setup::Link::kTcpip
               : !logger.empty() ? vekInst::Setup::Link::kEsc8832
                                 : vekInst::Setup::Link::kSerial;
  // The logger's address goes in as the program's setting would; a port of its own is applied after.
  uint16_t logger_port = esc8832::kLoggerPort;
  // Splits HOST:PORT at the first colon: "host:9000" leaves "host" in logger and 9000 in
  // logger_port. This must come before setup.logger is filled, which takes the host alone.
  if (!logger.empty()) {
    size_t colon = logger.find(':');
    if (colon != std::string::npos) {
      long number;
      if (!ParseNumber(logger.c_str() + colon + 1, 1, 65535, number)) {
        fprintf(stderr, "tavox-cmd: the logger's port must be 1..65535, not \"%s\"\n", logger.c_str() + colon + 1);
        return 2;
      }
      logger_port = static_cast<uint16_t>(number);
      logger.resize(colon);
    }
  }
  setup.logger = logger;

  // The serial port is COM1, its device given here.
  std::unique_ptr<vekPort> port;
  if (!serial.empty()) {
    port = std::make_unique<vekPort>(1, baud);
    port->device_path = serial;
    // the_port only borrows the port; the unique_ptr keeps it alive until main returns.
    the_port = port.get();
    if (port->PortInit() != 0) return 1;
  }

  vekInst inst(setup);
  if (inst.tcp) {
    inst.address = -1;
    // ip_address gets a text cut to its size limit, while SetAddressText gets all of it, including
    // any port.
    inst.ip_address = tcp_host.substr(0, vekInst::kIpAddressSize - 1);
    if (inst.tcp->SetAddressText(tcp_host) != 0) return 1;
    if (inst.tcp->Connect() != 0) {
      fprintf(stderr, "tavox-cmd: cannot connect to %s\n", tcp_host.c_str());
      return 1;
    }
  } else {
    // An address is sent as a byte with the high bit set, so 5 becomes 0x85; 0 stays 0 and means
    // no address byte.
    inst.address = address ? static_cast<int>(0x80 | address) : 0;
    if (inst.esc) {
      // The logger's address and port must be set before connecting; if setting them fails, no
      // connection is tried. A serial line has no esc and needs nothing more, as PortInit has
      // already run.
      if (inst.esc->SetLogger(logger, logger_port) != 0 || inst.esc->Connect() != 0) return 1;
    }
  }

  int status = 0;
  if (identify) status = Identify(inst);
  // A failed identification leaves status at 1, so no command is sent.
  for (int i = optind; i < argc && status == 0; i++) {
    if (inst.SendCommandAndRead(argv[i], true, true, true, true) != 0) {
      status = 1;
      break;
    }
    // Binary replies are printed with their length, since they cannot be treated as terminated
    // text.
    if (inst.IsAsciiResponse(true))
      printf("%s\n", Printable(inst.ResponseValue(true)).c_str());
    else
      printf("%s\n", Hex(inst.ResponseBuffer(true), inst.ResponseLength(true)).c_str());
    // Each value is handed on before the next exchange, which may wait for its full time-out, even
    // when the output goes to a pipe or file.
    fflush(stdout);
  }
  if (records.wanted && status == 0) {
    // A reference to the instrument's own set, so the rows loaded before a failure are still there
    // to print.
    RecordSet& recs = records.long_recs ? inst.lrec : inst.srec;
    // What arrived before a failure is still shown.
    if (LoadRecordsByNumber(inst, recs, static_cast<int>(records.start), static_cast<unsigned>(records.count)) != 0)
      status = 1;
    // When the layout request fails there are no arrays, and not even a title line is printed.
    if (recs.HasArrays()) PrintRecords(inst, recs, stdout);
  }
  // The link is closed while the_port and the questions are still set. Both globals are then
  // cleared, because the objects they point to are locals that end with main.
  inst.Transport().CloseInst();
  the_port = nullptr;
  SetUserQuestions(nullptr);
  return status;
}
