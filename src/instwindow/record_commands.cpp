// SPDX-License-Identifier: GPL-3.0-or-later
#include "instwindow/record_commands.h"

#include <QMdiSubWindow>
#include <QPointer>

#include "base/messages.h"
#include "base/window_thread.h"
#include "instrument/inst.h"
#include "instwindow/inst_dialog.h"
#include "session/exchange_queue.h"
#include "ui/graph.h"

namespace {
// Turns the window's record commands into jobs posted on its instrument's link and brings their
// outcome back to the window. A load wraps a session function in a lambda for Download, which
// builds the hooks inside the job; the hooks send gauge, rows and clearing to the window thread
// while the job runs. The count, the identity and the real-time switch post jobs of their own. Job
// and completion share their results through shared pointers: the job writes, the completion
// reads. `state_` is shared by the downloads and the real-time log, so what one leaves there the
// next one finds.
const char kRealtimeSuffix[] = "   (loading realtime)";

// The search starts at the parent, so `w` itself is not tested; null when the window stands in no
// MDI sub-window.
QWidget* FrameOf(QWidget* w) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<QMdiSubWindow*>(p)) return p;
  return nullptr;
}
}  // namespace

vekRecordCommands::vekRecordCommands(vekInstDialog* window) : QObject(window), window_(window) {
  setObjectName("record_commands");
}

// The lookup depends on the object name set in the constructor. A new object gets the window as
// its QObject parent, which deletes it.
vekRecordCommands* vekRecordCommands::Of(vekInstDialog* window) {
  auto* existing = window->findChild<vekRecordCommands*>("record_commands", Qt::FindDirectChildrenOnly);
  return existing ? existing : new vekRecordCommands(window);
}

// `cancelled` keeps a reference to `context`, so the hooks must not outlive the job call they are
// built in. The window hooks test the pointer inside the closure, on the window thread, because
// the window can go between posting and running. With an empty `download`, only the context can
// cancel.
RecordHooks vekRecordCommands::Hooks(QPointer<vekInstDialog> window, const JobContext& context,
                                     const CancelGroup& download) {
  RecordHooks hooks;
  // The close question's Yes for this download, or the window going.
  hooks.cancelled = [&context, download] { return context.Cancelled() || (download && download->Cancelled()); };
  hooks.gauge = [window](int percent) {
    RunOnWindowThread([window, percent] {
      if (window) window->SetGauge(percent);
    });
  };
  hooks.show = [window](std::shared_ptr<const RecordSet> copy, int mode) {
    RunOnWindowThread([window, copy = std::move(copy), mode] {
      if (window) window->ShowRecords(copy, mode);
    });
  };
  hooks.clear = [window] {
    RunOnWindowThread([window] {
      if (window && window->Graph()) window->Graph()->Clear();
    });
  };
  return hooks;
}

void vekRecordCommands::Download(std::function<int(vekInst&, RecordState&, const RecordHooks&)> run, bool realtime) {
  CancelGroup download;
  // A real-time fetch leaves `loading` and the window's cancel group alone, so it neither looks
  // like a download nor replaces the token of one.
  if (!realtime) {
    window_->loading = true;
    download = window_->download_cancel = NewCancelGroup();
  }
  auto result = std::make_shared<int>(0);
  auto state = state_;
  QPointer<vekInstDialog> window(window_);
  window_->PostJob(
      [window, run = std::move(run), state, result, download](vekInst& inst, const JobContext& context) {
        state->has_layouts = inst.layout_capable || inst.family_flag;
        state->exchanges = 0;
        *result = run(inst, *state, Hooks(window, context, download));
      },
      [this, result, realtime] {
        if (!realtime) window_->loading = false;
        else fetch_in_flight_ = false;
        // Only a result of 0 enables the graph keys; a run that must leave them alone returns
        // something else.
        if (*result == 0) window_->EnableGraphKeys(true, false);
      });
}

void vekRecordCommands::LoadRecords(const LoadRequest& request) {
  Download([request](vekInst& inst, RecordState& state, const RecordHooks& hooks) {
    return ::LoadRecords(inst, state, request, hooks);
  });
}

void vekRecordCommands::LoadAllLongRecords(bool save, const std::optional<std::string>& filename, bool csv) {
  Download([save, filename, csv](vekInst& inst, RecordState& state, const RecordHooks& hooks) {
    return ::LoadAllLongRecords(inst, state, save, filename, csv, hooks);
  });
}

// The real result serves the error message alone. Download gets -1 even after a success, so its
// completion does not touch the graph keys.
void vekRecordCommands::FRecDownload(int start, int count, const std::string& filename) {
  auto result = std::make_shared<int>(0);
  Download([start, count, filename, result](vekInst& inst, RecordState& state, const RecordHooks& hooks) {
    *result = ::FRecDownload(inst, state, start, count, filename, hooks);
    if (*result != 0) ErrorMsg("Error attempting to retrieve FRecs from instrument.");
    // The graph keeps what it shows.
    return -1;
  });
}

void vekRecordCommands::AskFRecCount(std::function<void(int)> done) {
  // Starts at -1, so a command that fails and returns early still gives `done` its "no answer"
  // value. A reply without a leading number becomes 0 through strtol.
  auto n = std::make_shared<int>(-1);
  window_->PostJob(
      [n](vekInst& inst, const JobContext&) {
        if (inst.SendCommandAndRead("no of frecs", true, true, true, true) != 0) return;
        *n = static_cast<int>(strtol(inst.ResponseValue(true), nullptr, 10));
      },
      [n, done = std::move(done)] { done(*n); });
}

void vekRecordCommands::AskIdentity(std::function<void(const std::string&, bool)> done) {
  auto name = std::make_shared<std::string>();
  auto layouts = std::make_shared<bool>(false);
  window_->PostJob(
      [name, layouts](vekInst& inst, const JobContext&) {
        *name = inst.inst_name;
        *layouts = inst.layout_capable || inst.family_flag;
      },
      [name, layouts, done = std::move(done)] { done(*name, *layouts); });
}

void vekRecordCommands::RealtimeLog(bool on, bool save, const std::optional<std::string>& filename) {
  auto state = state_;
  auto now_on = std::make_shared<bool>(false);
  auto saved = std::make_shared<bool>(false);
  QPointer<vekInstDialog> window(window_);
  window_->PostJob(
      [window, state, on, save, filename, now_on, saved](vekInst& inst, const JobContext& context) {
        state->has_layouts = inst.layout_capable || inst.family_flag;
        ::RealtimeLog(inst, *state, on, save, filename, Hooks(window, context, {}));
        *now_on = state->realtime_enable;
        *saved = state->realtime_file != nullptr;
      },
      [this, now_on, saved] {
        // The window follows what the state says after the call, not what was asked. The suffix is
        // added when the log goes from off to on and removed whenever it is off; a log that stays
        // on leaves the caption as it is but still restarts the count.
        realtime_saved_ = *saved;
        const bool was = window_->realtime_enable;
        window_->realtime_enable = *now_on;
        if (*now_on != was || !*now_on) SetCaptionSuffix(*now_on);
        if (*now_on) window_->realtime_count = 0;
      });
}

void vekRecordCommands::RealtimeFetch() {
  // Skipped while the line is busy: the next period brings the record.
  const bool line_busy = window_->Busy() || (!window_->OnTcpip() && serial_queue && serial_queue->Busy());
  if (fetch_in_flight_ || line_busy) return;
  // Set before posting and cleared in Download's completion, so timer ticks during a slow fetch do
  // not pile up jobs.
  fetch_in_flight_ = true;
  Download([](vekInst& inst, RecordState& state, const RecordHooks& hooks) { return ::RealtimeFetch(inst, state, hooks); },
           true);
}

void vekRecordCommands::SetCaptionSuffix(bool on) {
  QWidget* frame = FrameOf(window_);
  if (!frame) return;
  QString caption = frame->windowTitle();
  // Removing the suffix first keeps it single when it is switched on twice.
  caption.remove(kRealtimeSuffix);
  if (on) caption += kRealtimeSuffix;
  frame->setWindowTitle(caption);
}
