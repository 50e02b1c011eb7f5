// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "transfer/transfer_job.h"

class QProgressDialog;
class QWidget;

// One firmware update or configuration transfer running on a link: its progress dialog (with
// the status bar's "Block n of N" as well), the flag its Cancel button sets, and the count the
// main window's close question looks at. Made on the window thread; the job calls Progress()'s
// function and Finished() from its own thread.
class TransferWatch : public std::enable_shared_from_this<TransferWatch> {
 public:
  static std::shared_ptr<TransferWatch> Start(QWidget* parent, const QString& title);
  ~TransferWatch();

  // The job's progress function: callable from any thread.
  TransferProgress Progress();
  // Set by the dialog's Cancel; the transfer looks at it between blocks.
  const std::atomic<bool>& Cancel() const { return cancel_; }
  // The transfer ended, however it ended: the dialog goes.
  void Finished();

  // Transfers started and not finished (window thread).
  static int Running() { return running_.load(); }
  // Their titles ("Restore Config"), for the close question.
  static std::vector<std::string> RunningTitles();

 private:
  TransferWatch() = default;
  void Show(int block, int blocks, const std::string& status);

  void Ended();

  std::string title_;
  QPointer<QProgressDialog> dialog_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> finished_{false};
  static std::atomic<int> running_;
};
