// SPDX-License-Identifier: GPL-3.0-or-later
#include "collect_round.h"

#include <cstring>
#include <ctime>
#include <memory>

#include "base/user_file.h"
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
constexpr unsigned kUnbounded = 1u << 30;  // a load by time ends at the instrument's newest record

std::string NowText() { return CtimeText(time(nullptr)); }

// One growing file (data file or CSV copy) and the newest record it holds.
struct GrowingFile {
  UserFile file;
  std::optional<uint32_t> newest;
  std::string error;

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
  bool needs_header = false;
  unsigned appended = 0;  // record lines this round
};

std::string StoreWord(bool long_recs) { return long_recs ? "long records" : "short records"; }

// The rows of `copy` newer than what `out` holds, appended in time order; *first is the first
// of them, *n how many.
bool AppendNewer(GrowingFile& out, const RecordSet& sorted, const std::function<std::string(unsigned, unsigned)>& rows,
                 unsigned* first_row = nullptr, unsigned* n = nullptr) {
  unsigned first = 0;
  while (first < sorted.count && out.newest && sorted.minutes[first] <= *out.newest) ++first;
  if (first_row) *first_row = first;
  if (n) *n = 0;
  if (first >= sorted.count) return true;
  if (!out.Write(rows(first, sorted.count - first))) return false;
  if (n) *n = sorted.count - first;
  out.newest = sorted.minutes[sorted.count - 1];
  out.appended += sorted.count - first;
  return true;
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

  LoadRequest request;
  request.long_recs = is_long;
  request.short_recs = !is_long;
  // The older of the two files decides where the load starts; each takes only what it lacks.
  std::optional<uint32_t> from = data.newest;
  if (csv.newest && (!from || *csv.newest < *from)) from = csv.newest;

  RecordHooks hooks;
  hooks.cancelled = [&] { return stop.load() || !data.error.empty() || !csv.error.empty(); };
  hooks.show = [&](std::shared_ptr<const RecordSet> copy, int) {
    if (!copy || copy->count == 0) return;
    RecordSet sorted = *copy;
    SortRecs(sorted);
    RemoveDuplicateRecs(sorted);
    // The data file first: a CSV copy is never ahead of it. The broker gets what the data file
    // got, so it sees every record once too.
    unsigned first = 0, added = 0;
    if (!AppendNewer(data, sorted, [&](unsigned a, unsigned n) { return DataFileRows(inst, sorted, a, n); }, &first,
                     &added))
      return;
    PublishCollected(target, inst, sorted, is_long, first, added);
    AppendNewer(csv, sorted, [&](unsigned a, unsigned n) { return CsvRows(inst, sorted, a, n); });
  };
  int result = 0;
  if (!from) {
    // A new instrument's files begin with the record first_records back, asked for by number
    // once; the rest comes by time, which records arriving meanwhile cannot shift.
    request.start_rec = static_cast<int>(config.first_records) - 1;
    request.length = 1;
    result = LRec(inst, state, recs, request, false, hooks);
    from = data.newest;
  }
  if (result == 0 && from && !hooks.cancelled()) {
    request.start_rec = -1;
    request.start_time = MinuteText(*from);
    request.length = kUnbounded;
    result = LRec(inst, state, recs, request, false, hooks);
  }

  std::string error = data.error.empty() ? csv.error : data.error;
  if (!data.file.Commit() && error.empty()) error = data.file.error();
  if (!csv.file.Commit() && error.empty()) error = csv.file.error();
  *fetched = data.appended;

  CollectState saved;
  saved.last_record = data.newest ? IsoDateTime(*data.newest) : "";
  if (error.empty() && result != 0) error = "the download of " + StoreWord(is_long) + " broke off";
  if (error.empty() && stop.load()) error = "stopped before the download ended";
  saved.last_error = error;
  saved.last_round = NowText();
  std::string why;
  if (!WriteCollectState(DataFilePath(StateFileName(target, is_long)), saved, &why) && error.empty()) error = why;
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
  if (target.kind == CollectTarget::Kind::kLogger) setup.logger = target.host.substr(0, colon);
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
