// SPDX-License-Identifier: GPL-3.0-or-later
#include "collect_round.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

#include "base/user_file.h"
#include "collect_fetch.h"
#include "collect_files.h"
#include "collect_log.h"
#include "collect_mqtt.h"
#include "instrument/data_file.h"
#include "instrument/inst.h"
#include "instrument/record_csv.h"
#include "links/esc8832.h"
#include "links/tcpip.h"
#include "session/inst_operations.h"
#include "session/record_loading.h"

namespace {
constexpr size_t kTailBytes = 64 * 1024;

std::string NowText() { return CtimeText(time(nullptr)); }

// One growing file (data file or CSV copy) and the newest record it holds.
struct GrowingFile {
  UserFile file;
  std::optional<HeldLine> newest;
  std::string error;
  bool needs_header = false;
  unsigned appended = 0;  // record lines this round
  // A file ahead of where the fetch begins waits among the fetched records for its own last
  // line and takes only what follows it.
  bool waiting = false;
  unsigned next = 0;  // the first of the round's records it has not looked at

  // Opens for appending; `header` goes in when the file is new or empty. A tail that lost its
  // line feed to something else gets one, so our lines stay whole.
  bool Open(const std::string& path, bool csv) {
    bool exists = false;
    const std::string tail = FileTail(path, kTailBytes, &exists);
    newest = csv ? NewestCsvLine(tail) : NewestDataLine(tail);
    if (!file.Open(path, UserFile::Mode::kAppend)) {
      error = file.error();
      return false;
    }
    needs_header = tail.empty();
    if (!tail.empty() && tail.back() != '\n' && !Write("\n")) return false;
    return true;
  }
  bool Write(const std::string& text) {
    if (text.empty() || !error.empty()) return error.empty();
    if (!file.Write(text)) error = file.error();
    return error.empty();
  }

  using Rows = std::function<std::string(const RecordSet&, unsigned first, unsigned n)>;
  // Appends the round's records it has not seen yet → the rows appended as [*first, *first + n).
  unsigned Follow(const RecordSet& fresh, const Rows& rows, unsigned* first) {
    unsigned from = next;
    next = fresh.count;
    if (waiting) {
      while (from < fresh.count && LineText(rows(fresh, from, 1)) != newest->text) ++from;
      if (from == fresh.count) return 0;
      waiting = false;
      ++from;
    }
    *first = from;
    if (from >= fresh.count || !Write(rows(fresh, from, fresh.count - from))) return 0;
    Took(fresh, rows, fresh.count - 1);
    appended += fresh.count - from;
    return fresh.count - from;
  }
  // A file that never met its last line takes the records newer than its time.
  std::vector<unsigned> Remaining(const RecordSet& fresh, const Rows& rows) {
    std::vector<unsigned> taken;
    if (!waiting) return taken;
    waiting = false;
    const uint32_t after = newest->minutes;
    for (unsigned r = 0; r < fresh.count; ++r)
      if (fresh.minutes[r] > after && Write(rows(fresh, r, 1))) {
        Took(fresh, rows, r);
        taken.push_back(r);
      }
    appended += static_cast<unsigned>(taken.size());
    return taken;
  }
  void Took(const RecordSet& fresh, const Rows& rows, unsigned r) {
    newest = HeldLine{fresh.minutes[r], LineText(rows(fresh, r, 1))};
  }
};

std::string StoreWord(bool long_recs) { return long_recs ? "long records" : "short records"; }

// One exchange of a fetch, on the instrument: its records parsed into `into`. An instrument
// that holds no record there says so ("too high", or a binary "can't find record"): no records.
bool AskRecords(vekInst& inst, const std::string& command, unsigned n, RecordSet& into) {
  const int sent = inst.SendCommandAndRead(command.c_str(), true, false, true, true);
  if (sent == -1) {
    const char* reply = inst.ResponseBuffer(true);
    return reply[0] == 3 || strstr(reply, "too high") != nullptr;
  }
  if (sent != 0) return false;
  return inst.ParseRecResponse(into, inst.ResponseValue(true), n, true) >= 0;
}

std::string CollectStore(vekInst& inst, RecordState& state, RecordSet& recs, const CollectTarget& target,
                         const CollectConfig& config, const std::atomic<bool>& stop, unsigned* fetched) {
  const bool is_long = &recs == &inst.lrec;
  const std::string data_name = DataFileName(target, is_long);
  if (!recs.HasTitle(0) || recs.titles[0].empty()) ReadRecordLayout(inst, state, recs, false);

  GrowingFile data, csv;
  if (!data.Open(DataFilePath(data_name), false)) return data.error;
  if (!csv.Open(DataFilePath(CsvFileName(data_name)), true)) return csv.error;
  if (data.needs_header)
    data.Write(DataFileHeader(data_name, inst, false, time(nullptr)) + DataFileTitleLine(inst, recs));
  if (csv.needs_header) csv.Write(CsvHeaderRow(recs));

  const GrowingFile::Rows data_rows = [&](const RecordSet& set, unsigned a, unsigned n) {
    return DataFileRows(inst, set, a, n);
  };
  const GrowingFile::Rows csv_rows = [&](const RecordSet& set, unsigned a, unsigned n) {
    return CsvRows(inst, set, a, n);
  };
  FetchPlan plan;
  plan.letter = is_long ? 'L' : 'S';
  plan.first_back = config.first_records - 1;
  plan.memory = std::max(recs.max_recs, 256u);
  // The fetch begins after the file that is behind: the CSV copy when a break came between the
  // two, else the data file; the other one waits for its own last record.
  const GrowingFile* behind = nullptr;
  if (data.newest) {
    const bool csv_behind = csv.newest && csv.newest->minutes != data.newest->minutes;
    behind = csv_behind ? &csv : &data;
    data.waiting = csv_behind;
  } else {
    csv.waiting = csv.newest.has_value();
  }
  if (behind) {
    const GrowingFile::Rows& rows = behind == &csv ? csv_rows : data_rows;
    plan.held_minutes = behind->newest->minutes;
    plan.is_held = [&, text = behind->newest->text](const RecordSet& set, unsigned row) {
      return LineText(rows(set, row, 1)) == text;
    };
  }
  plan.row_text = [&](const RecordSet& set, unsigned row) { return DataFileRows(inst, set, row, 1); };
  plan.ask = [&](const std::string& command, unsigned n, RecordSet& into) {
    ++state.exchanges;
    return AskRecords(inst, command, n, into);
  };
  plan.cancelled = [&] { return stop.load() || !data.error.empty() || !csv.error.empty(); };
  // The data file first: a CSV copy is never ahead of it. The broker gets what the data file
  // got, so it sees every record once too.
  plan.take = [&](const RecordSet& fresh, unsigned, unsigned) {
    unsigned first = 0;
    const unsigned added = data.Follow(fresh, data_rows, &first);
    PublishCollected(target, inst, fresh, is_long, first, added);
    csv.Follow(fresh, csv_rows, &first);
    return data.error.empty() && csv.error.empty();
  };

  inst.year_asked = false;
  RecordSet fresh = EmptyLike(recs);
  const FetchOutcome outcome = FetchNewer(plan, fresh);
  if (outcome.end == FetchOutcome::End::kDone) {
    for (unsigned r : data.Remaining(fresh, data_rows)) PublishCollected(target, inst, fresh, is_long, r, 1);
    csv.Remaining(fresh, csv_rows);
  }
  if (outcome.searched > 0)
    CollectLog(LogLevel::kWarning, target.name, "%s: the records did not follow on by time; %u searched by number",
               StoreWord(is_long).c_str(), outcome.searched);
  if (!outcome.note.empty()) CollectLog(LogLevel::kWarning, target.name, "%s: %s", StoreWord(is_long).c_str(), outcome.note.c_str());

  std::string error = data.error.empty() ? csv.error : data.error;
  if (!data.file.Commit() && error.empty()) error = data.file.error();
  if (!csv.file.Commit() && error.empty()) error = csv.file.error();
  *fetched = data.appended;

  const std::string state_path = DataFilePath(StateFileName(target, is_long));
  CollectState saved;
  saved.mqtt_topic = CollectTopicOf(target);
  if (saved.mqtt_topic.empty()) saved.mqtt_topic = ReadCollectState(state_path).mqtt_topic;
  saved.last_record = data.newest ? IsoDateTime(data.newest->minutes) : "";
  if (error.empty() && outcome.end == FetchOutcome::End::kBroken)
    error = "the download of " + StoreWord(is_long) + " broke off";
  if (error.empty() && stop.load()) error = "stopped before the download ended";
  saved.last_error = error;
  saved.last_round = NowText();
  std::string why;
  if (!WriteCollectState(state_path, saved, &why) && error.empty()) error = why;
  return error;
}
}  // namespace

std::string DataFileName(const CollectTarget& target, bool long_recs) {
  return target.base + (long_recs ? "-lrec.dat" : "-srec.dat");
}

std::string StateFileName(const CollectTarget& target, bool long_recs) {
  return target.base + (long_recs ? "-lrec.state" : "-srec.state");
}

void NoteFailure(const CollectTarget& target, const CollectConfig& config, const std::string& error) {
  for (const bool is_long : {true, false}) {
    if (is_long ? !config.long_recs : !config.short_recs) continue;
    const std::string path = DataFilePath(StateFileName(target, is_long));
    CollectState state = ReadCollectState(path);
    state.last_error = error;
    state.last_round = NowText();
    std::string why;
    if (!WriteCollectState(path, state, &why)) CollectLog(LogLevel::kError, target.name, "%s", why.c_str());
  }
}

std::string CollectInstrument(const CollectTarget& target, const CollectConfig& config, const std::atomic<bool>& stop,
                              vekPort* line) {
  vekInst::Setup setup = vekInst::SetupFromPreferences();
  setup.link = target.kind == CollectTarget::Kind::kTcpip    ? vekInst::Setup::Link::kTcpip
               : target.kind == CollectTarget::Kind::kLogger ? vekInst::Setup::Link::kEsc8832
                                                             : vekInst::Setup::Link::kSerial;
  const size_t colon = target.host.rfind(':');
  setup.logger.clear();  // set below with its port, and reported once when it does not resolve
  setup.serial_port = line;
  vekInst inst(setup);
  if (inst.tcp) {
    inst.address = -1;
    inst.ip_address = target.host.substr(0, vekInst::kIpAddressSize - 1);
    if (inst.tcp->SetAddressText(target.host) != 0) return "not a usable address: " + target.host;
  } else if (inst.esc) {
    inst.address = 0x80 | target.address;
    const uint16_t port = colon == std::string::npos ? esc8832::kLoggerPort
                                                      : static_cast<uint16_t>(std::stoi(target.host.substr(colon + 1)));
    if (inst.esc->SetLogger(target.host.substr(0, colon), port) != 0) return "not a usable address: " + target.host;
  } else {
    inst.address = target.address ? 0x80 | target.address : 0;
  }
  struct Closer {
    vekInst& inst;
    ~Closer() {
      inst.Transport().CloseInst();
    }
  } closer{inst};

  const int identified = IdentifyProgram(inst, false);
  if (identified == kNoAnswer) return "no answer";
  if (identified < 0) return "the instrument did not identify itself";
  const Interrogation found = Interrogate(inst);
  if (CollectPublishing()) {
    // The topic it was published under before stays its own.
    std::string remembered;
    for (const bool is_long : {true, false})
      if (remembered.empty()) remembered = ReadCollectState(DataFilePath(StateFileName(target, is_long))).mqtt_topic;
    CollectTopic(target, inst, remembered);
  }
  CollectLog(LogLevel::kInfo, target.name, "connected: %s (prog %s)", inst.inst_name.c_str(), inst.program_code.c_str());
  if (!found.has_layouts) return "an older instrument: it cannot send its records by time";

  RecordState state;
  state.has_layouts = true;
  for (const bool is_long : {true, false}) {
    if (is_long ? !config.long_recs : !config.short_recs) continue;
    if (stop.load()) return "stopped";
    unsigned fetched = 0;
    const std::string error = CollectStore(inst, state, is_long ? inst.lrec : inst.srec, target, config, stop, &fetched);
    if (!error.empty()) return StoreWord(is_long) + ": " + error;
    CollectLog(LogLevel::kInfo, target.name, "%u new %s in %s", fetched, StoreWord(is_long).c_str(),
               DataFileName(target, is_long).c_str());
  }
  return "";
}
