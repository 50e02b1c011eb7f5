// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instrument_commands.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "app/commands.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "base/display_text.h"
#include "base/messages.h"
#include "base/user_questions.h"
#include "base/work_dir.h"
#include "base/window_thread.h"
#include "instrument/inst.h"
#include "instrument/models.h"
#include "instwindow/inst_dialog.h"
#include "ui/graph_export.h"
#include "instwindow/record_commands.h"
#include "ui/rec_input_dialog.h"
#include "links/tcpip.h"
#include "session/exchange_queue.h"
#include "settings/preferences.h"

namespace {
// The active instrument window, or null after the request's error when the console is active.
vekInstDialog* Target(vekMainFrame* frame, const char* error) {
  vekMDIChild* active = frame->Client()->ActiveChild();
  if (active && active->IsInstrument()) return active->InstWindow();
  ErrorMsg("%s", error);
  return nullptr;
}
}  // namespace

// The accepted number goes to two places: the shared preference, which CmResize reads again for
// the window it opens, and the timer of the active window. A cancelled dialog changes neither.
void CmSetTimer(vekMainFrame* frame) {
  DebugMsg("vekApp::CmInstrumentSetTimer()");
  vekInstDialog* w = Target(frame, "Can't send SET_TIMER message to console.");
  if (!w) return;
  std::string text = std::to_string(prefs.inst_refresh_interval);
  // An empty result accepts the typed text; any other result is the complaint to show.
  const auto check = [](const std::string& typed) -> std::string {
    const std::string t = typed.substr(0, 31);
    char* end = nullptr;
    errno = 0;
    const long v = strtol(t.c_str(), &end, 10);
    // strtol alone would be too lenient: it stops quietly at the first stray character, skips
    // leading blanks and takes a sign. So the end pointer must have reached the end of the text,
    // errno must show no overflow, and '+', '-' and ' ' are refused. "0", "5" and "60000" pass;
    // "4", "12x" and "-5" do not.
    const bool number = !t.empty() && end && *end == '\0' && errno == 0 && t.find_first_of("+- ") == std::string::npos;
    if (number && (v == 0 || (v >= 5 && v <= 60000))) return {};
    return "The refresh interval must be 0 or a number from 5 to 60000 (sec).";
  };
  if (!Ask().InputCheckedLine("Instrument Refresh Time",
                              "Enter a refresh interval (5-60000 sec), or 0 to disable for the current instrument.",
                              text, check))
    return;
  // The same cut to 31 characters as in the check, so the number converted here is the one that
  // was approved.
  const long interval = strtol(text.substr(0, 31).c_str(), nullptr, 10);
  DebugMsg("new_refresh_interval: %ld", interval);
  prefs.inst_refresh_interval = static_cast<uint32_t>(interval);
  w->EnableRefreshTimer(static_cast<uint32_t>(interval));
}

void CmRefresh(vekMainFrame* frame) {
  if (vekInstDialog* w = Target(frame, "Can't send UPDATE message to console.")) w->Refresh();
}

void CmInstLogFile(vekMainFrame* frame) {
  if (vekInstDialog* w = Target(frame, "Can't send INSTRUMENT_LOGFILE message to console.")) w->ToggleLogFile();
}

// Replaces the active window by one of another size. A job on an exchange queue talks to the
// instrument and gathers what the new window shows; only then does a second step on the window
// thread close the old window and open the new one.
void CmResize(vekMainFrame* frame, int command) {
  static const char* const kNames[] = {"small", "medium", "large", "full"};
  // The size commands are numbered in a row, so the difference gives 0 for small up to 3 for full.
  // It also subscripts kNames, so command must lie between CM_SIZESMALL and CM_SIZEFULL.
  const int index = command - CM_SIZESMALL;
  vekMDIChild* active = frame->Client()->ActiveChild();
  if (active && active->Console()) {
    ErrorMsg("Can't send INSTRUMENT RESIZE (%s) message to console.", kNames[index]);
    return;
  }
  if (!active || !active->IsInstrument()) return;
  vekInstDialog* old = active->InstWindow();
  // Full has a variant of its own for windows with a Family(). It is settled before the comparison
  // below, so choosing Full again on such a window is recognised as no change.
  const int size = index == 3 && old->Family() ? vekFamilyFull : index;
  if (size == old->Size()) return;
  // Copied out now because the old window may be closed while the job waits or runs; the job must
  // not reach into it.
  const int address = old->Address();
  const std::string ip = old->IpAddress();
  const bool tcp = old->OnTcpip();
  // The old window stays until the instrument has answered for the new one: a size change on a
  // line that is away, or an instrument that does not answer, costs no window.
  QPointer<vekMDIChild> old_frame(active);
  const std::string caption = old->Caption();

  vekInst::Setup setup = vekInst::SetupFromPreferences();
  if (tcp) setup.link = vekInst::Setup::Link::kTcpip;
  // Guarded pointers turn null when their window is deleted. The job only carries them along; they
  // are tested and used on the window thread.
  QPointer<vekMainFrame> f(frame);
  const bool screen_enable = prefs.screen_enable != 0;
  auto job = [f, old_frame, caption, setup, address, ip, size, screen_enable](const JobContext&) {
    auto inst = std::make_shared<vekInst>(setup);
    inst->address = address;
    if (inst->tcp) {
      inst->ip_address = ip;
      std::string host;
      const uint16_t port = inst->tcp->SplitPort(ip, &host);
      inst->tcp->SetAddress(host, port);
    }
    // Identification comes first, so a silent instrument ends the job before anything has touched
    // the old window.
    if (IdentifyProgram(*inst, true) == kNoAnswer) {
      RunOnWindowThread([caption] {
        WarningMsg("%s did not answer: its window keeps its size.  Change the size again when it answers.",
                   caption.c_str());
      });
      return;
    }
    // Both exchanges run here, before inst is moved into the result: the move leaves the local
    // pointer null.
    auto found = std::make_shared<FoundInstrument>();
    found->interrogation = Interrogate(*inst);
    found->screen = Update(*inst, false, screen_enable);
    found->inst = std::move(inst);
    RunOnWindowThread([f, old_frame, found, size] {
      // Without a frame there is nowhere to open a window. If only the old window has gone
      // meanwhile, the new one still opens.
      if (!f) return;
      if (old_frame) old_frame->CloseWindow(2);
      vekMDIChild* child = f->Client()->OpenInstrumentWindow(false, "Resize", size, std::move(*found));
      vekInstDialog* w = child->InstWindow();
      w->Init("Initializing");
      w->ShowTitles();
      w->EnableRefreshTimer(prefs.inst_refresh_interval);
      w->StartTimers();
    });
  };
  // A serial instrument uses the shared serial queue, so the job takes its turn with the other
  // exchanges posted there. Otherwise the job gets a queue of its own, whose ownership passes to
  // Retire as soon as the job is posted.
  if (!tcp && setup.link == vekInst::Setup::Link::kSerial && serial_queue) {
    serial_queue->Post(job);
  } else {
    auto queue = std::make_unique<ExchangeQueue>("resize");
    queue->Post(job);
    ExchangeQueue::Retire(std::move(queue));
  }
}

void CmSaveGraph(vekMainFrame* frame) {
  vekInstDialog* w = Target(frame, "The console has no graph to save.");
  if (!w) return;
  if (!w->Graph()) {
    ErrorMsg("Only a full-size instrument window has a graph: choose Instrument | Size | Full first.");
    return;
  }
  // The choice is filled with proposals and read back after the dialog: the path and the filter
  // picked there together decide the final name, and its ending the picture format.
  FileChoice choice;
  choice.save = true;
  choice.caption = "Save Graph";
  choice.filters = {"PNG picture (*.png)", "SVG drawing (*.svg)"};
  choice.filter = choice.filters[0];
  // Where Print to PDF starts too: the working directory, beside the data files.
  choice.directory = tavox_path;
  // The name is appended directly, so tavox_path has to end with its own separator.
  choice.path = tavox_path + "graph.png";
  if (!Ask().ChooseFile(choice)) return;
  const std::string path = WithChosenEnding(choice.path, choice.filter);
  const std::string heading = BytesFromDisplay(frame->Client()->ActiveChild()->windowTitle());
  if (SaveGraphImage(*w->Graph(), path, heading) == 0) StatusMsg("Graph saved as %s", path.c_str());
}

// The result tells CmOpenDataFolder whether the folder was handed over; on false it shows the path
// in a message box instead.
bool (*open_data_folder)(const QUrl& folder) = [](const QUrl& folder) { return QDesktopServices::openUrl(folder); };

// The working directory, where every file the program writes by a bare name goes.
static void CmOpenDataFolder() {
  if (open_data_folder(QUrl::fromLocalFile(QString::fromStdString(tavox_path)))) {
    StatusMsg("Data folder: %s", tavox_path.c_str());
    return;
  }
  InfoMsg("Data folder: %s", tavox_path.c_str());
  Ask().MessageBox("Tavox keeps its data files in\n\n" + tavox_path +
                       "\n\nNo file manager could be started to show this folder.",
                   "Data Folder", MB_OK, MB_ICONINFORMATION);
}

// The handlers keep the bare frame pointer. They are stored in that same frame, so they do not
// outlive it.
void ConnectInstrumentCommands(vekMainFrame* f) {
  f->SetHandler(CM_OPENDATAFOLDER, [] { CmOpenDataFolder(); });
  f->SetHandler(CM_SAVEGRAPH, [f] { CmSaveGraph(f); });
  f->SetHandler(CM_SETTIMER, [f] { CmSetTimer(f); });
  f->SetHandler(CM_REFRESH, [f] { CmRefresh(f); });
  f->SetHandler(CM_INSTLOGFILE, [f] { CmInstLogFile(f); });
  f->SetHandler(CM_LOADRECORDS, [f] { CmLoadRecords(f); });
  f->SetHandler(CM_AUTOLREC, [f] { CmAutoLoadRecords(f); });
  // Each handler captures its own copy of c; a reference would refer to a loop variable that is
  // gone when the command runs.
  for (int c = CM_SIZESMALL; c <= CM_SIZEFULL; c++) f->SetHandler(c, [f, c] { CmResize(f, c); });
}

// --- Load Records.

namespace {
// Remembered between uses in this run.
RecInputValues& Remembered() {
  // Built once, on the first call; later calls return the same object, so changes made through the
  // reference last. The number of records back and the start time stay empty here and get their
  // defaults in CmLoadRecords.
  static RecInputValues values = [] {
    RecInputValues v;
    v.count = "all";
    v.filename = "unk.dat";
    return v;
  }();
  return values;
}

// Text without leading digits gives 0, which the callers then refuse or raise to 1.
long Number(const std::string& text) { return strtol(text.c_str(), nullptr, 10); }

// The record count arrives through a callback, so the values are copied into it and the window is
// tested again before use. The typed range is checked against that count before the download
// starts.
void RunFilterRecords(vekInstDialog* w, const RecInputValues& v) {
  QPointer<vekInstDialog> window(w);
  vekRecordCommands::Of(w)->AskFRecCount([window, v](int n) {
    if (!window) return;
    if (n < 0) {
      ErrorMsg("Unable to retrieve number of FRecs on instrument.");
      return;
    }
    long count = n, start = 1;
    if (strcasecmp(v.count.c_str(), "all") != 0) {
      count = Number(v.count);
      // For filter records this field is a record number counted from 1, not a distance back from
      // the newest.
      start = Number(v.records_back);
      if (count < 1) {
        ErrorMsg("Number of records to fetch cannot be < 1.");
        return;
      }
      if (start < 1) {
        ErrorMsg("Starting record cannot be < 1.");
        return;
      }
      if (start > n) {
        ErrorMsg("Starting record out of range.");
        return;
      }
      // Both ends count: with 100 records and a start of 91, 100 - 91 + 1 = 10 remain, so a count
      // of 10 passes and 11 is refused.
      if (n - start + 1 < count) {
        ErrorMsg("Number of records out of range.");
        return;
      }
    }
    vekRecordCommands::Of(window)->FRecDownload(static_cast<int>(start), static_cast<int>(count), v.filename);
  });
}
}  // namespace

std::string DataFileName(const std::string& inst_name, const struct tm& when) {
  char text[160];
  // tm_mon starts at 0 and tm_year counts from 1900, hence the + 1 and the % 100: 5 March 2024,
  // 14:07 gives "NAME 030524 1407.dat".
  snprintf(text, sizeof text, "%s %02d%02d%02d %02d%02d.dat", inst_name.c_str(), when.tm_mon + 1, when.tm_mday,
           when.tm_year % 100, when.tm_hour, when.tm_min);
  std::string name;
  for (const char* p = text; *p; ++p)
    if (!strchr("@/\\|~!#$%^&*()+={}[],<>?\"`:;'", *p)) name += *p;
  return name.substr(0, 127);
}

void CmLoadRecords(vekMainFrame* frame) {
  vekInstDialog* w = Target(frame, "Can't send LREC message to console.");
  if (!w) return;
  QPointer<vekInstDialog> window(w);
  QPointer<vekMainFrame> f(frame);
  vekRecordCommands::Of(w)->AskIdentity([window, f](const std::string& inst_name, bool has_layouts) {
    if (!window) return;
    const bool older = !has_layouts;
    RecInputValues& v = Remembered();
    const time_t now = time(nullptr);
    struct tm local{};
    localtime_r(&now, &local);
    // Defaults fill only empty fields, so earlier choices survive; the file name below is made
    // anew each time.
    if (v.records_back.empty()) v.records_back = "100";
    if (v.start_time.empty()) {
      char text[32];
      snprintf(text, sizeof text, "%02d:%02d %02d-%02d-%02d", local.tm_hour, local.tm_min, local.tm_mon + 1,
               local.tm_mday, local.tm_year % 100);
      v.start_time = text;
    }
    if (v.count.empty()) v.count = "all";
    v.filename = DataFileName(inst_name, local);
    vekRecInputDialog dialog(f, v, !older, window->Model());
    // The window is tested again because it can be closed while the dialog is open.
    if (dialog.Execute() != 1 || !window) return;
    if (v.filter_recs && HasFilterRecords(window->Model())) {
      RunFilterRecords(window, v);
      return;
    }
    vekRecordCommands* records = vekRecordCommands::Of(window);
    const std::optional<std::string> file = v.filename.empty() ? std::nullopt : std::optional(v.filename);
    // Called for ordinary downloads too, with v.realtime false. A real-time recording needs
    // nothing further, so the method ends after it.
    records->RealtimeLog(v.realtime, v.save, file);
    if (v.realtime) return;
    const RecordSet* copy = window->RecordsCopy(!v.short_recs);
    // The limit comes from the window's copy of the records; the fixed numbers, one for short and
    // one for long records, serve only while there is no copy.
    const long max_recs = copy ? copy->max_recs : (v.short_recs ? 4094 : 1790);
    const bool by_time = v.start_at_time && !older;
    long start = std::clamp<long>(Number(v.records_back), 1, max_recs);
    long count;
    if (strcasecmp(v.count.c_str(), "all") != 0) count = std::max(1L, Number(v.count));
    else count = by_time ? max_recs : start + (older ? 1 : 0);
    count = std::min(count, max_recs);
    LoadRequest request;
    // -1 marks a start by time, and only then is start_time filled in.
    request.start_rec = by_time ? -1 : static_cast<int>(start);
    if (by_time) request.start_time = v.start_time;
    request.length = static_cast<unsigned>(count);
    request.long_recs = v.long_recs;
    request.short_recs = v.short_recs;
    request.save = v.save;
    request.filename = file;
    request.csv = v.csv;
    records->LoadRecords(request);
  });
}

void CmAutoLoadRecords(vekMainFrame* frame) {
  vekInstDialog* w = Target(frame, "Can't send auto LREC messages to console.");
  if (!w) return;
  // No dialog here: the choices of the last Load Records apply, or the initial ones, such as
  // "unk.dat", if there was none in this run.
  const RecInputValues& v = Remembered();
  vekRecordCommands::Of(w)->LoadAllLongRecords(v.save, v.filename, v.csv);
}
