// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/transfer_watch.h"

#include <QProgressDialog>
#include <mutex>
#include <set>

#include "base/display_text.h"
#include "base/messages.h"
#include "base/window_thread.h"

std::atomic<int> TransferWatch::running_{0};

namespace {
std::mutex titles_mutex;
// A multiset, since two transfers with the same title can run at once.
std::multiset<std::string>& Titles() {
  static std::multiset<std::string> titles;
  return titles;
}
}  // namespace

std::vector<std::string> TransferWatch::RunningTitles() {
  std::lock_guard lock(titles_mutex);
  return {Titles().begin(), Titles().end()};
}

void TransferWatch::Ended() {
  running_--;
  std::lock_guard lock(titles_mutex);
  // Erasing by iterator removes one entry; erasing by value would also drop the title of another
  // transfer still running.
  auto it = Titles().find(title_);
  if (it != Titles().end()) Titles().erase(it);
}

std::shared_ptr<TransferWatch> TransferWatch::Start(QWidget* parent, const QString& title) {
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<TransferWatch> watch(new TransferWatch);
  auto* dialog = new QProgressDialog(parent);
  dialog->setWindowTitle(title);
  dialog->setLabelText("Starting . . .");
  dialog->setCancelButtonText("Cancel");
  // The rest of the program stays usable; the dialog appears with the first block.
  dialog->setWindowModality(Qt::NonModal);
  // Otherwise Qt would reset and hide the dialog as soon as the last block is reached, while the
  // job may still be working; Finished() closes it instead.
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  dialog->setMinimumDuration(0);
  dialog->setRange(0, 0);
  dialog->hide();
  // The weak pointer keeps the dialog from holding the watch alive. Cancel just sets the flag, and
  // the transfer stops when it next looks at it.
  QObject::connect(dialog, &QProgressDialog::canceled, dialog, [w = std::weak_ptr<TransferWatch>(watch)] {
    if (auto watch = w.lock()) {
      watch->cancel_ = true;
      StatusMsg("Cancelling the transfer after this block . . .");
    }
  });
  watch->dialog_ = dialog;
  watch->title_ = title.toStdString();
  // Counted before the caller posts the job, so a transfer still waiting in its queue is in the
  // close question too.
  running_++;
  {
    std::lock_guard lock(titles_mutex);
    Titles().insert(watch->title_);
  }
  return watch;
}

TransferWatch::~TransferWatch() {
  // Covers a job dropped before it called Finished(). Whichever of the two sets finished_ first
  // does the counting down, so it happens once.
  if (!finished_.exchange(true)) Ended();
  if (dialog_) dialog_->deleteLater();
}

TransferProgress TransferWatch::Progress() {
  // The function may outlive the watch; a block reported after that still reaches the status bar
  // but no dialog.
  return [w = weak_from_this()](int block, int blocks, const std::string& status) {
    if (!status.empty())
      StatusMsg("%s", status.c_str());
    else if (blocks > 0)
      StatusMsg("Block %d of %d", block, blocks);
    RunOnWindowThread([w, block, blocks, status] {
      if (auto watch = w.lock()) watch->Show(block, blocks, status);
    });
  };
}

void TransferWatch::Show(int block, int blocks, const std::string& status) {
  // A block queued before the end can arrive after it and must not bring the hidden dialog back.
  if (!dialog_ || finished_) return;
  if (blocks > 0) {
    dialog_->setRange(0, blocks);
    // Block 12 of 10 fills the bar at 10.
    dialog_->setValue(std::min(block, blocks));
  }
  if (!status.empty())
    dialog_->setLabelText(DisplayText(status));
  else if (blocks > 0)
    dialog_->setLabelText(QString("Block %1 of %2").arg(block).arg(blocks));
  if (!dialog_->isVisible()) dialog_->show();
}

void TransferWatch::Finished() {
  // The strong pointer keeps the watch alive until the window thread has run this, even if the job
  // lets go of it first.
  RunOnWindowThread([watch = shared_from_this()] {
    if (watch->finished_.exchange(true)) return;
    watch->Ended();
    if (watch->dialog_) {
      watch->dialog_->hide();
      watch->dialog_->deleteLater();
    }
  });
}
