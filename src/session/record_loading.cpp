// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/record_loading.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/messages.h"
#include "instrument/data_file.h"
#include "instrument/inst.h"
#include "instrument/layout_feign.h"
#include "instrument/rec_layout.h"
#include "instrument/record_csv.h"
#include "settings/preferences.h"

RecordState::~RecordState() {
  // RealtimeLog resets the pointer after its own commit, so a log is committed here only when the
  // state goes away while logging is still on.
  if (!realtime_file) return;
  if (realtime_file->Commit())
    InfoMsg("Real-time log saved in %s", realtime_file->path().c_str());
  else
    ErrorMsg("Unable to write \"%s\": %s.", realtime_file->path().c_str(), strerror(realtime_file->error_number()));
}

namespace {
// The most records asked for in one command. ByTime and ByNumber let neighbouring chunks share a
// record; FRecDownload does not.
constexpr unsigned kChunk = 10;
constexpr size_t kLastReplySize = 256;

const char* OrNull(const std::optional<std::string>& s) { return s ? s->c_str() : "(null)"; }
const char* OrDash(const std::optional<std::string>& s) { return s ? s->c_str() : "-"; }

// The hooks are optional: without a cancelled hook a load counts as not cancelled, and without a
// gauge hook progress goes nowhere.
bool Cancelled(const RecordHooks& hooks) { return hooks.cancelled && hooks.cancelled(); }
void Gauge(const RecordHooks& hooks, int percent) {
  if (hooks.gauge) hooks.gauge(percent);
}

// The window's copy of the store, taken under the stores' lock.
void Show(vekInst& inst, const RecordSet& recs, int mode, const RecordHooks& hooks) {
  // The window gets its own constant copy, so the link thread can go on changing the store.
  // Without a show hook the cost of copying is saved. Mode 0 goes with a plain load or a first
  // pass, 1 with a real-time fetch and 2 with the refining passes.
  if (!hooks.show) return;
  std::shared_ptr<const RecordSet> copy;
  {
    copy = std::make_shared<const RecordSet>(recs);
  }
  hooks.show(std::move(copy), mode);
}

int Exchange(vekInst& inst, RecordState& state, const char* command, bool retry, bool report, bool use_main,
             bool check) {
  // Counted before sending, so failed exchanges are in the number too.
  ++state.exchanges;
  return inst.SendCommandAndRead(command, retry, report, use_main, check);
}

// The rows the last step added, as one piece: a failure later keeps them, and a piece that does
// not fit leaves no part of itself.
bool Append(UserFile* file, const std::string& text) {
  // No file and no text both count as success, so callers can pass their rows on without asking
  // whether the load is being saved.
  if (!file || text.empty()) return true;
  if (!file->Write(text))
    return ErrorMsg("Unable to write \"%s\": %s.", file->path().c_str(), strerror(file->error_number())) == 0;
  return true;
}

// A download's data file. Replacing (Create), the records go to a file beside it that takes the
// old one's place only when the download has ended well; appending, each chunk is added whole.
struct DataSink {
  UserFile file;
  std::string name;

  bool Open(const std::string& file_name, const char* what, bool create) {
    name = file_name;
    if (file.Open(DataFilePath(file_name), create ? UserFile::Mode::kReplace : UserFile::Mode::kAppend)) return true;
    ErrorMsg("Unable to open \"%s\" for %s log file.", file_name.c_str(), what);
    ErrorMsg("%s.", file.error().c_str());
    return false;
  }

  // Ends the file: kept when `whole` or when appending, reported with what the store holds.
  void Finish(vekInst& inst, const RecordSet& recs, bool whole) {
    // Does nothing for a load without a file, or once the file has been given up for the real-time
    // log, so LRec can call it in each case.
    if (!file.is_open()) return;
    const bool replacing = file.mode() == UserFile::Mode::kReplace;
    // Only a replacing download is thrown away on failure. When appending, the chunks already
    // added stay and are committed below.
    if (!whole && replacing) {
      file.Abandon();
      WarningMsg("The download did not finish: \"%s\" was left as it was.", file.path().c_str());
      return;
    }
    if (!file.Commit()) {
      ErrorMsg("Unable to write \"%s\": %s.", file.path().c_str(), strerror(file.error_number()));
      if (replacing) WarningMsg("\"%s\" was left as it was.", file.path().c_str());
      return;
    }
    ReportSaved(inst, recs, file.path());
  }

  static void ReportSaved(vekInst& inst, const RecordSet& recs, const std::string& path) {
    // An empty store has no first or last record to name, and count - 1 would wrap around.
    if (recs.count == 0) {
      InfoMsg("No records saved in %s", path.c_str());
      return;
    }
    InfoMsg("%u records (%s %s to %s %s) saved in %s", recs.count, recs.TimeAt(0).c_str(), recs.DateAt(0).c_str(),
            recs.TimeAt(recs.count - 1).c_str(), recs.DateAt(recs.count - 1).c_str(), path.c_str());
  }
};

bool DataFilesCreate() { return prefs.inst_datafile_create != 0; }

void WriteCsvCopy(vekInst& inst, const RecordSet& recs, const std::string& data_name) {
  WriteRecordsCsv(inst, recs, CsvFileName(data_name));
}

// An older instrument's record format, switched to the terse form for the download.
struct OlderFormat {
  // Stays false unless the instrument told its format; RestoreFormat then sends nothing.
  bool read = false;
  int a = 0, b = 0;
};

bool IsOlder(const vekInst& inst) { return !inst.layout_capable && !inst.family_flag; }

// An older instrument's records in the format the parser reads (long 2, short 0), remembering
// the format it had.
OlderFormat SwitchFormat(vekInst& inst, RecordState& state, const RecordSet& recs, bool use_main) {
  OlderFormat format;
  if (!IsOlder(inst)) return format;
  const bool is_long = recs.name == "LRec";
  // The result is not looked at: the format query that follows decides whether the switch goes on.
  Exchange(inst, state, "Set Format 01", false, true, true, true);
  const std::string query = recs.name + " Format";
  if (Exchange(inst, state, query.c_str(), true, true, use_main, true) != 0) {
    // Without the instrument's numbers there is nothing sound to switch to or back to.
    DebugMsg("\"%s\" failed: the record format stays as it is", query.c_str());
    return format;
  }
  ScanFormatReply(inst.ResponseBuffer(use_main), format.a, format.b);
  format.read = true;
  const int wanted = is_long ? 2 : 0;
  // For long records, a reply of 1 and 0 leads to "Set LRec Format 01 02", and RestoreFormat later
  // sends "Set LRec Format 01 00". The first number is passed back unchanged.
  if (format.b != wanted) {
    char command[64];
    snprintf(command, sizeof command, "Set %s Format %02d %02d", recs.name.c_str(), format.a, wanted);
    Exchange(inst, state, command, true, true, use_main, true);
  }
  return format;
}

void RestoreFormat(vekInst& inst, RecordState& state, const RecordSet& recs, const OlderFormat& format,
                   bool use_main) {
  if (!format.read || format.b == 2) return;
  char command[64];
  snprintf(command, sizeof command, "Set %s Format %02d %02d", recs.name.c_str(), format.a, format.b);
  Exchange(inst, state, command, true, true, use_main, true);
}

bool HasFirstTitle(vekInst& inst, const RecordSet& recs) {
  // HasTitle(0) is asked first, so titles[0] is read only when there is one.
  return recs.HasTitle(0) && !recs.titles[0].empty();
}

int ResetCount(vekInst& inst, RecordSet& recs) {
  // Only the count drops to zero. Changed goes before the edit, as it does where the other
  // functions here empty a store.
  inst.Changed(recs);
  recs.count = 0;
  return 0;
}

// The data file opened for a download, before anything is sent.
bool OpenForSave(DataSink& sink, const std::optional<std::string>& filename, const char* what) {
  // Runs before the first exchange, so a missing name or a file that won't open ends the load with
  // the instrument untouched.
  if (!filename) {
    ErrorMsg("NULL filename for %s log file.", what);
    return false;
  }
  return sink.Open(*filename, what, DataFilesCreate());
}

// The state of one chunked load, shared by both ways of walking the records. It holds references
// and a borrowed file pointer, so it must not outlive the LRec call that builds it. LRec fills the
// members by position: changing their order here means changing it there.
struct Chunked {
  vekInst& inst;
  RecordState& state;
  RecordSet& recs;
  const LoadRequest& request;
  bool realtime;
  const RecordHooks& hooks;
  bool use_main;
  bool save;
  UserFile* file;
  char letter;
  // ByTime lowers this to the requested length; ByNumber leaves it open.
  unsigned limit = ~0u;  // the most rows the store takes in this load

  int ByTime();
  int ByNumber();
  // Parses the reply into the store, drops duplicates and writes what is new → records in the
  // reply, or -1.
  int Take(const char* value, unsigned n, bool wrap);
};

int Chunked::Take(const char* value, unsigned n, bool wrap) {
  unsigned before;
  {
    before = recs.count;
  }
  const int parsed = inst.ParseRecResponse(recs, value, n, wrap);
  DebugMsg("parse_result: %d", parsed);
  // Leaves before anything is written, so a reply that cannot be parsed adds no rows to the file.
  if (parsed < 0) return -1;
  std::string rows;
  {
    inst.Changed(recs);
    // Duplicates must go before the new rows are counted. With 10 rows held and a reply of 10
    // whose first repeats the last one held, the store goes to 20 and back to 19: added is 9, and
    // the rows from index 10 on are written.
    const int duplicates = RemoveDuplicateRecs(recs);
    if (duplicates > 0) DebugMsg("Dup records %d", duplicates);
    if (recs.count > limit) recs.count = limit;
    // The overlap with the step before goes; what remains past the old rows is new.
    const unsigned added = recs.count > before ? recs.count - before : 0;
    if (save && added > 0) rows = DataFileRows(inst, recs, recs.count - added, added);
  }
  if (!Append(file, rows)) return -1;
  // This is the number in the reply, with repeated records included, because ByTime compares it
  // with the number it asked for.
  return parsed;
}

int Chunked::ByTime() {
  DebugMsg("Loading records by time");
  // LRec comes here only with start_rec -1, and has then already made sure that start_time is set.
  std::string time_text = request.start_time->substr(0, 19);
  if (!state.has_layouts) {
    ErrorMsg("Sorry, this feature is not supported for older ROMs.");
    ErrorMsg("Please report this error, with the console log, to the instrument's service.");
    return -1;
  }
  if (!realtime) ResetCount(inst, recs);
  int result = 0;
  const unsigned length = request.length;
  // Each chunk after the first starts at the last record already held, which comes again and
  // is dropped: it asks for one more, so the load ends with `length` distinct records.
  unsigned have = 0;
  // Caps the store in case the overlapping record did not come back as a duplicate and the last
  // chunk brought one too many.
  limit = length;
  while (have < length) {
    if (Cancelled(hooks)) break;
    const unsigned overlap = have > 0 ? 1 : 0;
    // For a length of 25 the requests are 10, 10 and 7 records. The last two each repeat one
    // record, so the store holds 10, 19 and then 25, and the gauge shows 40, 76 and 100.
    const unsigned n = std::min(kChunk, length - have + overlap);
    // Worked out in 64 bits, since the product with 100 could overflow an unsigned for a large
    // length. The overlap is taken off so the repeated record is not counted as progress.
    Gauge(hooks, static_cast<int>(uint64_t{have + n - overlap} * 100 / length));
    char command[64];
    snprintf(command, sizeof command, "%cR12 %s %u", letter, time_text.c_str(), n);
    DebugMsg("record Time '%s'", time_text.c_str());
    if (Exchange(inst, state, command, true, false, use_main, true) != 0) {
      WarningMsg("Aborting record loading due to error in communications.");
      result = -1;
      break;
    }
    const int parsed = Take(inst.ResponseValue(use_main), n, true);
    if (parsed < 0) {
      result = -1;
      break;
    }
    unsigned now;
    {
      now = recs.count;
      // The next request starts from the last row of the store, so the newest record reached has
      // to be the last one. The text is put together as time, then date.
      if (recs.count > 0) time_text = recs.TimeAt(recs.count - 1) + " " + recs.DateAt(recs.count - 1);
    }
    // A short reply is the end of the instrument's memory; a chunk with nothing new would only
    // come back the same.
    if (static_cast<unsigned>(parsed) < n || now <= have) break;
    have = now;
    Show(inst, recs, 0, hooks);
  }
  // Needed for the exits that skip the Show in the loop, such as a short last chunk or a cancel.
  // The window also learns of an empty result this way.
  if (result == 0) Show(inst, recs, 0, hooks);
  return result;
}

int Chunked::ByNumber() {
  DebugMsg("Loading records by record number");
  const int start_rec = request.start_rec;
  // The numbers run down from start_rec to 0, so start_rec + 1 records is the most there can be:
  // from 4, a request for 100 becomes 5. The sum is made in 64 bits so it cannot overflow.
  unsigned length = std::min<uint64_t>(request.length, uint64_t(start_rec) + 1);
  // Record 0 is fetched even if the request asked for a length of 0.
  if (start_rec == 0) length = 1;
  if (!realtime) ResetCount(inst, recs);
  int result = 0;
  // The step is one less than the chunk, so neighbouring chunks share a record, which Take drops.
  // From record 100 with length 20 the commands ask for 10 from 100, 10 from 91 and 2 from 82.
  for (unsigned i = 0; i < length; i += kChunk - 1) {
    if (Cancelled(hooks)) break;
    const unsigned n = std::min(kChunk, length - i);
    if (!realtime) Gauge(hooks, static_cast<int>(uint64_t{i + n} * 100 / length));
    char command[64];
    // Cannot fall below 0, because i stays under length and length is at most start_rec + 1.
    const int first = start_rec - static_cast<int>(i);
    if (state.has_layouts)
      snprintf(command, sizeof command, "%cR12 %d %u", letter, first, n);
    else
      snprintf(command, sizeof command, "%s %d %u", recs.name.c_str(), first, n);
    DebugMsg("rec command is '%s', i=%d", command, static_cast<int>(i));
    if (Exchange(inst, state, command, true, true, use_main, true) != 0) {
      WarningMsg("Aborting S/LREC transactions due to error in communications.");
      result = -1;
      break;
    }
    const char* value = inst.ResponseValue(use_main);
    // A plain load takes each reply. A real-time fetch takes only a reply that differs from the
    // one before, or the same record would be parsed at each fetch.
    bool fresh = !realtime;
    if (realtime) {
      // A new record shows in the reply's beginning (its time and date), or for older
      // instruments anywhere in its text.
      std::string reply;
      // At most 8 bytes are compared, and fewer when the value starts close to the end of the
      // reply buffer, so the read stays inside it.
      if (state.has_layouts)
        reply.assign(value, std::min<size_t>(8, static_cast<size_t>(inst.ResponseBuffer(use_main) + kReplySize - value)));
      else
        reply.assign(value, strnlen(value, kLastReplySize));
      // RealtimeLog clears the remembered reply when it switches on, so the first record is taken
      // even if it was seen before.
      fresh = reply != state.last_record_reply;
      if (fresh) {
        DebugMsg("new rec");
        state.last_record_reply = reply;
      } else {
        DebugMsg("old s/lrec");
      }
    }
    if (fresh && Take(value, n, true) < 0) {
      result = -1;
      break;
    }
    // Runs for an old record too, so in real-time mode the window is called after each fetch that
    // succeeds.
    Show(inst, recs, realtime ? 1 : 0, hooks);
  }
  return result;
}
}  // namespace

std::vector<unsigned> ProgressiveResolutions(unsigned max_recs) {
  std::vector<unsigned> table;
  // Sixteen powers of two, from 1 to 32768.
  for (unsigned r = 1; r <= 32768; r *= 2) table.push_back(r);
  size_t index = 0;
  while (index < table.size() && table[index] <= max_recs) ++index;
  if (index == table.size()) index = table.size() - 1;  // a memory past the table starts at its top
  // Starts three steps finer than the first power above max_recs. For 1000 that power is 1024, so
  // the passes are 128, 64, 32, 16, 8, 4 and 2. For 5 it is 8, at index 3, which stays: 8, 4 and
  // 2.
  if (index > 3) index -= 3;
  std::vector<unsigned> passes;
  // Stops before 1, so a max_recs of 0 gives an empty list and LoadAllLongRecords fetches nothing.
  for (unsigned r = table[index]; r > 1; r /= 2) passes.push_back(r);
  return passes;
}

int ReadRecordLayout(vekInst& inst, RecordState& state, RecordSet& recs, bool cancelled) {
  const bool is_long = recs.name == "LRec";
  std::vector<std::string>& sources = is_long ? state.lrec_sources : state.srec_sources;
  if (state.has_layouts) {
    const std::string command = recs.name + " Layout";
    // A failed query is not an error here. Control falls through to the made-up layout below, as
    // for an instrument without layouts.
    if (Exchange(inst, state, command.c_str(), true, false, true, true) == 0) {
      const std::string value = inst.ResponseValue(true);
      inst.Changed(recs);
      return is_long ? ParseLRecLayoutResponse(recs, value, inst.separator, inst.inst_name, sources)
                     : ParseSRecLayoutResponse(recs, value, inst.separator, inst.inst_name, sources);
    }
  }
  // Holds the cancel state as it was when the caller asked. A cancel that comes later is not seen
  // by the layout functions.
  const std::atomic<bool> cancel{cancelled};
  if (is_long) FeignLRecLayoutResponse(inst, sources, cancel);
  else FeignSRecLayoutResponse(inst, sources, cancel);
  return 0;
}

int LRec(vekInst& inst, RecordState& state, RecordSet& recs, const LoadRequest& request, bool realtime,
         const RecordHooks& hooks) {
  // One function serves both stores; the store's name decides the commands and the layout.
  const bool is_long = recs.name == "LRec";
  DebugMsg("%s", recs.name.c_str());
  // A start_rec of -1 means "by time", so a start time must then be there. ByTime reads it without
  // asking again.
  if (request.start_rec == -1 && !request.start_time) {
    if (is_long) return ErrorMsg("vekInstDialog::LRec() both start_record and start_time missing!");
    return ErrorMsg("InstDialog::LRec() both start_record and start_time missing!");
  }
  DebugMsg("***Rec %d %s %d %d %d %s %d\n", request.start_rec, OrDash(request.start_time),
           static_cast<int>(request.length), realtime ? 1 : 0, request.save ? 1 : 0, OrDash(request.filename),
           request.automatic ? 1 : 0);

  // A file that cannot be written is reported before the instrument hears anything.
  DataSink sink;
  if (request.save) {
    if (!OpenForSave(sink, request.filename, "S/LREC")) return -1;
    state.data_filename = request.filename->substr(0, 128);
  }
  UserFile* file = sink.file.is_open() ? &sink.file : nullptr;
  inst.year_asked = false;
  // The titles must be known before the title line of the file is written below.
  if (!HasFirstTitle(inst, recs)) ReadRecordLayout(inst, state, recs, Cancelled(hooks));
  if (file) {
    std::string header = DataFileHeader(*request.filename, inst, false, time(nullptr));
    {
      header += DataFileTitleLine(inst, recs);
    }
    if (!Append(file, header)) return -1;
  }
  bool save = request.save;
  // While a real-time log is open, its file takes the rows of each load that comes through here,
  // the user's own included, and save is forced on even if the request did not ask for it.
  if (state.realtime_enable && state.realtime_file) {
    // Rows go to the real-time log; a file opened for this load is given up unwritten.
    sink.file.Abandon();
    file = state.realtime_file.get();
    save = true;
  }

  // An automatic load reads into the other reply buffer. The same flag has to go to each exchange
  // and to each read of its reply, or an old reply would be parsed.
  const bool use_main = !request.automatic;
  const OlderFormat format = SwitchFormat(inst, state, recs, use_main);
  if (!realtime) Gauge(hooks, 0);

  // The store's first letter makes the command word: "LR12" for LRec, "SR12" for SRec.
  Chunked load{inst, state, recs, request, realtime, hooks, use_main, save, file, recs.name.empty() ? 'L' : recs.name[0]};
  const int result = request.start_rec == -1 ? load.ByTime() : load.ByNumber();

  // Runs after a failed load as well, so an older instrument is not left in the download format. A
  // new early return between SwitchFormat and this line would skip it.
  RestoreFormat(inst, state, recs, format, use_main);
  sink.Finish(inst, recs, result == 0);
  // The -1 tells the gauge that the load is over.
  if (!realtime && !state.realtime_enable) Gauge(hooks, -1);
  return result;
}

int LoadRecords(vekInst& inst, RecordState& state, const LoadRequest& request, const RecordHooks& hooks) {
  DebugMsg(
      "LoadRecords(start_rec: %d  start_time: %s  length: %u  long_recs: %d  short_recs: %d  both_recs: %d  save: %d  "
      "filename: %s  automatic: %d)",
      request.start_rec, OrNull(request.start_time), request.length, request.long_recs ? 1 : 0,
      request.short_recs ? 1 : 0, request.both_recs ? 1 : 0, request.save ? 1 : 0, OrNull(request.filename),
      request.automatic ? 1 : 0);
  // With no type chosen the long records are loaded, and long also wins when both the long and the
  // short flag are set.
  const bool none = !request.long_recs && !request.short_recs && !request.both_recs;
  RecordSet* recs = nullptr;
  if (request.long_recs || none) recs = &inst.lrec;
  else if (request.short_recs) recs = &inst.srec;
  if (!recs) return -1;
  const int result = LRec(inst, state, *recs, request, false, hooks);
  // The copy is made from the store, not from the data file, so after appending it holds this
  // load's records only.
  if (request.save && request.csv && request.filename) WriteCsvCopy(inst, *recs, *request.filename);
  if (result == -1) return -1;
  Show(inst, *recs, 0, hooks);
  return 0;
}

int LoadAllLongRecords(vekInst& inst, RecordState& state, bool save, const std::optional<std::string>& filename,
                       bool csv, const RecordHooks& hooks) {
  RecordSet& lrec = inst.lrec;
  DataSink sink;
  if (save) {
    if (!OpenForSave(sink, filename, "LREC")) return -1;
    state.data_filename = filename->substr(0, 128);
  }
  UserFile* file = sink.file.is_open() ? &sink.file : nullptr;
  inst.year_asked = false;
  if (state.lrec_sources.empty()) ReadRecordLayout(inst, state, lrec, Cancelled(hooks));
  if (file && !Append(file, DataFileHeader(*filename, inst, false, time(nullptr)))) return -1;
  const bool use_main = true;
  const OlderFormat format = SwitchFormat(inst, state, lrec, use_main);

  unsigned max_recs;
  {
    inst.Changed(lrec);
    // The size of the memory, not the number of rows held: the passes are planned from it, and the
    // store is emptied beside it.
    max_recs = lrec.max_recs;
    lrec.count = 0;
  }
  const std::vector<unsigned> passes = ProgressiveResolutions(max_recs);
  // Every fetch of every pass, for the gauge: the finest pass ends it at 100.
  unsigned planned = 0;
  // The first pass visits each multiple of its step, the later ones only the odd multiples, about
  // half. For 1000 records that is 8 + 8 + 16 + 31 + 62 + 125 + 250 = 500 fetches.
  for (size_t k = 0; k < passes.size(); ++k) {
    const unsigned positions = (max_recs + passes[k] - 1) / passes[k];
    planned += k == 0 ? positions : positions / 2;
  }
  const char* word = state.has_layouts ? "LR12" : "LRec";
  int result = 0;
  unsigned fetches = 0;
  bool stop = false;
  Gauge(hooks, 0);
  for (size_t k = 0; k < passes.size() && !stop; ++k) {
    const unsigned r = passes[k];
    const int mode = k == 0 ? 0 : 2;
    DebugMsg("resolution: %u", r);
    if (Cancelled(hooks)) break;
    int adjustment = 0;
    // Even multiples of this step are multiples of the coarser step before and have been fetched
    // already: 2 x 64 is 1 x 128. So later passes start at 1 and go up by 2.
    for (unsigned p = k == 0 ? 0 : 1; uint64_t{p} * r < max_recs; p += k == 0 ? 1 : 2) {
      if (Cancelled(hooks)) {
        stop = true;
        break;
      }
      // Counts down from the highest record number: with 1000 records and a step of 128 it gives
      // 999, 871, 743 and so on. Each duplicate found in this pass has moved the numbers after it
      // down by one. Signed 64-bit arithmetic lets the result fall below 0, where it is skipped
      // instead of wrapping.
      const int64_t number = int64_t{adjustment} + max_recs - int64_t{p} * r - 1;
      if (number < 0) continue;
      char command[64];
      snprintf(command, sizeof command, "%s %u %u", word, static_cast<unsigned>(number), 1u);
      const int sent = Exchange(inst, state, command, true, true, use_main, true);
      if (sent == -1) break;  // refused: the pass ends, the next one goes on
      // Any other failure is taken as a lost link and ends all the passes, unlike the refusal
      // above.
      if (sent != 0) {
        WarningMsg("Aborting record loading due to error in communications.");
        result = -1;
        stop = true;
        break;
      }
      const char* value = inst.ResponseValue(use_main);
      const bool ascii = inst.IsAsciiResponse(use_main);
      unsigned before;
      {
        before = lrec.count;
      }
      if (inst.ParseRecResponse(lrec, value, 1, false) < 0) {
        result = -1;
        break;
      }
      std::string line;
      {
        // The line has to be made before the sort, while a new row still sits at index before. An
        // ASCII reply is written from its own text, any other from the parsed row. The file
        // therefore keeps the order of fetching, not of time.
        if (file) {
          if (ascii) line = ProgressiveLine(value, inst.separator);
          else if (lrec.count > before) line = DataFileRows(inst, lrec, before, lrec.count - before);
        }
        // Records arrive out of time order in this walk, so the store is put in order after each
        // one and is ready to be shown at any point.
        SortRecs(lrec);
        if (RemoveDuplicateRecs(lrec) > 0) --adjustment;
      }
      if (!Append(file, line)) {
        result = -1;
        stop = true;
        break;
      }
      ++fetches;
      // Capped at 100, and divided by at least 1 in case nothing was planned.
      Gauge(hooks, static_cast<int>(std::min<uint64_t>(100, uint64_t{fetches} * 100 / std::max(1u, planned))));
      // Each Show copies the whole store, so within a pass it is done only at every tenth fetch.
      if (fetches % 10 == 0) Show(inst, lrec, mode, hooks);
    }
    Show(inst, lrec, mode, hooks);
  }
  if (result == 0) Show(inst, lrec, 2, hooks);
  RestoreFormat(inst, state, lrec, format, use_main);
  sink.Finish(inst, lrec, result == 0);
  if (save && csv && filename) WriteCsvCopy(inst, lrec, *filename);
  Gauge(hooks, -1);
  return result;
}

// A reply value without the reply's own line end.
std::string WithoutLineEnd(std::string value, char terminator) {
  // With '\r' as terminator, "1.0\n\r\n" becomes "1.0\n": the line feed that belongs to the data
  // stays.
  if (value.size() >= 2 && value.compare(value.size() - 2, 2, "\r\n") == 0) value.resize(value.size() - 2);
  while (!value.empty() && (value.back() == '\r' || value.back() == terminator)) value.pop_back();
  return value;
}

int FRecDownload(vekInst& inst, RecordState& state, int start, int count, const std::optional<std::string>& filename,
                 const RecordHooks& hooks) {
  if (!filename) return ErrorMsg("No file name provided for FRec download.");
  // Zero and negative counts become 1, which also keeps the gauge's division by count below from
  // dividing by zero.
  if (count < 2) count = 1;
  // Written anew: the old file stays until the new one is whole.
  UserFile file;
  if (!file.Open(DataFilePath(*filename), UserFile::Mode::kReplace)) {
    ErrorMsg("Unable to open file for FRec download.");
    return ErrorMsg("%s.", file.error().c_str());
  }
  // The failures after the file is open leave through here: the new file is dropped, the user is
  // told that the old one stands, and the given result is passed on.
  auto left = [&](int result) {
    file.Abandon();
    WarningMsg("The download did not finish: \"%s\" was left as it was.", file.path().c_str());
    return result;
  };
  // An instrument that does not answer this still gets its download: the header is then written
  // from what the program knows.
  if (Exchange(inst, state, "frec header", false, true, true, true) != 0) {
    state.data_filename = filename->substr(0, 128);
    if (!Append(&file, DataFileHeader(*filename, inst, true, time(nullptr)))) return left(-1);
  } else {
    const std::string value = WithoutLineEnd(inst.ResponseValue(true), inst.terminator);
    if (!file.Write(value)) {
      ErrorMsg("FRec write header to file wrote %d bytes, expected %d bytes.", 0, static_cast<int>(value.size()));
      return left(ErrorMsg("%s.", file.error().c_str()));
    }
    if (!Append(&file, "\n")) return left(-1);
  }
  // After an instrument's own header this second line feed makes an empty line between header and
  // records.
  if (!Append(&file, "\n")) return left(-1);

  // Chunks of ten from `start` until `count` records were asked for.
  int remaining = count;
  int lines = 0;
  Gauge(hooks, 0);
  for (int first = start; remaining > 0; first += static_cast<int>(kChunk)) {
    if (Cancelled(hooks)) break;
    // No overlap here: from 0 with a count of 25 the commands are "frec 0 10", "frec 10 10" and
    // "frec 20 5", and the gauge shows 40, 80 and 100.
    const int n = std::min(remaining, static_cast<int>(kChunk));
    char command[64];
    snprintf(command, sizeof command, "frec %d %d", first, n);
    if (Exchange(inst, state, command, false, true, true, true) != 0) {
      WarningMsg("Aborting record loading due to error in communications.");
      Gauge(hooks, -1);
      return left(-1);
    }
    // Every line ends with a line feed, the last of the reply too.
    std::string value = WithoutLineEnd(inst.ResponseValue(true), inst.terminator);
    // Puts back the line feed that WithoutLineEnd may have taken off; without it the next chunk
    // would start on the same line. An empty reply adds no line.
    if (!value.empty() && value.back() != '\n') value += '\n';
    if (!file.Write(value)) {
      Gauge(hooks, -1);
      ErrorMsg("FRec write to file wrote %d bytes, expected %d bytes.", 0, static_cast<int>(value.size()));
      return left(ErrorMsg("%s.", file.error().c_str()));
    }
    // Counts the lines that really came, which can differ from the number asked for, so the
    // closing message tells what is in the file.
    lines += static_cast<int>(std::count(value.begin(), value.end(), '\n'));
    remaining -= n;
    Gauge(hooks, (count - remaining) * 100 / count);
  }
  Gauge(hooks, -1);
  // Only here does the new file take the old one's place.
  if (!file.Commit()) {
    ErrorMsg("Unable to write \"%s\": %s.", file.path().c_str(), strerror(file.error_number()));
    return left(-1);
  }
  InfoMsg("%d filter records saved in %s", lines, file.path().c_str());
  return 0;
}

bool RealtimeLog(vekInst& inst, RecordState& state, bool on, bool save, const std::optional<std::string>& filename,
                 const RecordHooks& hooks) {
  const bool previous = state.realtime_enable;
  // The log's file: every record went in as it came, so closing it only has to say where.
  auto close_log = [&] {
    if (!state.realtime_file) return;
    if (state.realtime_file->Commit())
      InfoMsg("Real-time log saved in %s", state.realtime_file->path().c_str());
    else
      ErrorMsg("Unable to write \"%s\": %s.", state.realtime_file->path().c_str(),
               strerror(state.realtime_file->error_number()));
    state.realtime_file.reset();
  };
  // Asking for the state already in force changes nothing, with one exception: switching on while
  // a log file is open closes that log and goes on to start afresh.
  if (on == state.realtime_enable) {
    if (!(on && state.realtime_file)) return previous;
    close_log();
  }
  auto clear_stores = [&] {
    inst.Changed(inst.lrec);
    inst.Changed(inst.srec);
    inst.lrec.count = 0;
    inst.srec.count = 0;
  };
  if (!on) {
    // Switched off before the log is closed and the stores are emptied, and hooks.clear then
    // empties the window's view too.
    state.realtime_enable = false;
    close_log();
    clear_stores();
    if (hooks.clear) hooks.clear();
    return previous;
  }
  if (save) {
    if (!filename) {
      ErrorMsg("NULL filename for S/LREC log file.");
      return true;
    }
    // The title line below needs the long records' titles, which an instrument not yet downloaded
    // from may not have.
    if (!HasFirstTitle(inst, inst.lrec)) ReadRecordLayout(inst, state, inst.lrec, false);
    std::string header = DataFileHeader(*filename, inst, false, time(nullptr));
    {
      header += DataFileTitleLine(inst, inst.lrec);
    }
    // A log runs for hours: created anew, its header replaces the old file at once (a whole
    // file), and each record is then added as it comes, so a crash keeps all but the last.
    const std::string path = DataFilePath(*filename);
    std::string why;
    if (DataFilesCreate() && !WriteUserFile(path, header, UserFile::Mode::kReplace, &why)) {
      ErrorMsg("Unable to open \"%s\" for realtime log file.", filename->c_str());
      ErrorMsg("%s.", why.c_str());
      return true;
    }
    auto file = std::make_unique<UserFile>();
    // The two ways share this open. When creating, the header is already in the file from the step
    // above; when appending, it is written now, behind the older contents.
    if (!file->Open(path, UserFile::Mode::kAppend) || (!DataFilesCreate() && !file->Write(header))) {
      ErrorMsg("Unable to open \"%s\" for realtime log file.", filename->c_str());
      ErrorMsg("%s.", file->error().c_str());
      return true;
    }
    state.data_filename = filename->substr(0, 128);
    // The state takes the file only once it is open and has its header, so a failure above leaves
    // no half-made log in the state.
    state.realtime_file = std::move(file);
  }
  clear_stores();
  if (hooks.clear) hooks.clear();
  // The first record after switching on is new to the empty graph.
  state.last_record_reply.clear();
  state.realtime_enable = true;
  return previous;
}

int RealtimeFetch(vekInst& inst, RecordState& state, const RecordHooks& hooks) {
  LoadRequest request;
  // Instruments with layouts are asked for "LR12 1 1", older ones for "LRec 0 1". As start_rec is
  // not -1, LRec goes by number.
  request.start_rec = state.has_layouts ? 1 : 0;
  request.length = 1;
  request.long_recs = true;
  // With realtime true the store is not emptied, so new records gather in it from fetch to fetch,
  // and they go to the log file when one is open.
  return LRec(inst, state, inst.lrec, request, true, hooks);
}
