// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "session/exchange_queue.h"
#include "session/record_loading.h"

class vekInstDialog;

// One instrument window's downloads: each runs as a job on the instrument's link, shows its rows
// in the window's graph and its progress in the gauge as they come, and stops between two
// exchanges when the close question asks it to. A child object of the window.
class vekRecordCommands : public QObject {
  Q_OBJECT
 public:
  // The window's own (made on first use).
  static vekRecordCommands* Of(vekInstDialog* window);

  void LoadRecords(const LoadRequest& request);
  void LoadAllLongRecords(bool save, const std::optional<std::string>& filename, bool csv);
  void FRecDownload(int start, int count, const std::string& filename);
  // The real-time log on or off; the caption says while it is on.
  void RealtimeLog(bool on, bool save, const std::optional<std::string>& filename);
  // The real-time timer's fetch, skipped while the line is busy.
  void RealtimeFetch();
  // Whether the real-time log that is on goes into a file.
  bool RealtimeSaved() const { return realtime_saved_; }
  // Filter records held by the instrument ("no of frecs") → its answer on the window thread:
  // the number, or -1 when it did not answer.
  void AskFRecCount(std::function<void(int)> done);
  // The instrument's name and whether it reports its layouts, on the window thread.
  void AskIdentity(std::function<void(const std::string& inst_name, bool has_layouts)> done);

 private:
  explicit vekRecordCommands(vekInstDialog* window);
  // Runs a download as the window's job with `loading` set for its duration.
  void Download(std::function<int(vekInst&, RecordState&, const RecordHooks&)> run, bool realtime = false);
  // Built inside the job: the window may be gone by then, the pointer knows.
  // `download` is the download's own token; none for the real-time log.
  static RecordHooks Hooks(QPointer<vekInstDialog> window, const JobContext& context, const CancelGroup& download);
  void SetCaptionSuffix(bool on);

  vekInstDialog* window_;
  std::shared_ptr<RecordState> state_ = std::make_shared<RecordState>();
  bool fetch_in_flight_ = false;
  bool realtime_saved_ = false;
};
