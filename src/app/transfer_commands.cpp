// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/transfer_commands.h"

#include <atomic>
#include <memory>

#include "app/commands.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "app/transfer_watch.h"
#include "base/messages.h"
#include "instwindow/inst_dialog.h"
#include "links/port.h"
#include "session/exchange_queue.h"
#include "transfer/config_backup.h"
#include "transfer/config_restore.h"
#include "transfer/flash_serial.h"
#include "transfer/flash_tcpip.h"

namespace {
// The active child's instrument window; when the console or no child is active, the error is
// reported and nullptr tells the handler to stop.
vekInstDialog* Target(vekMainFrame* frame, const char* error) {
  vekMDIChild* active = frame->Client()->ActiveChild();
  if (active && active->IsInstrument()) return active->InstWindow();
  ErrorMsg("%s", error);
  return nullptr;
}

// The status bar's last word on a transfer; the console has said why.
void ShowOutcome(const char* what, int result, const TransferWatch& watch) {
  // The result is looked at before the cancel flag: a Cancel pressed too late to stop the transfer
  // still ends as "done".
  if (result >= 0) StatusMsg("%s: done", what);
  else if (watch.Cancel()) StatusMsg("%s: cancelled", what);
  else StatusMsg("%s: not done, see the console", what);
}

// Runs work as a job on the instrument's own link; work returns a negative number when it fails.
template <typename Work>
void OnInstrument(vekInstDialog* w, const char* title, Work work) {
  auto watch = TransferWatch::Start(w, title);
  // The job shares ownership of the watch, so the watch lives until the job is gone. The title is
  // kept as a bare pointer and must outlive the job, as a string literal does.
  w->PostJob([watch, work, title](vekInst& inst, const JobContext&) {
    const int result = work(inst, watch->Progress(), watch->Cancel());
    watch->Finished();
    ShowOutcome(title, result, *watch);
  });
}
}  // namespace

void ConnectTransferCommands(vekMainFrame* f) {
  f->SetHandler(CM_FIRMWARETCPIP, [f] {
    std::string host;
    // Asked before the watch starts, so a cancelled question leaves no dialog and no running
    // transfer behind.
    if (!AskFirmwareHost(host)) return;
    auto watch = TransferWatch::Start(f, "Update Firmware");
    auto queue = std::make_unique<ExchangeQueue>("firmware");
    queue->Post([host, watch](const JobContext&) {
      const int result = UpdateFirmwareTcpip(host, watch->Progress(), watch->Cancel());
      watch->Finished();
      ShowOutcome("Update Firmware", result, *watch);
    });
    // The queue was made for this one update. Handing it over lets the menu command return at
    // once; vekApp joins retired queues through ReapRetired when it stops the links.
    ExchangeQueue::Retire(std::move(queue));
  });
  f->SetHandler(CM_FIRMWARESERIAL, [f] {
    std::string address;
    // vekApp creates the queue and the port and sets both to null when it is destroyed; without
    // either the command ends silently.
    if (!AskFirmwareAddress(address) || !serial_queue || !the_port) return;
    auto watch = TransferWatch::Start(f, "Update Firmware");
    // Posted to the line's shared queue rather than a new one. The job reads the_port when it
    // runs, so the queue has to be stopped before the port is deleted, as ~vekApp does.
    serial_queue->Post([address, watch](const JobContext&) {
      const int result = UpdateFirmwareSerial(*the_port, address, watch->Progress(), watch->Cancel());
      watch->Finished();
      ShowOutcome("Update Firmware", result, *watch);
    });
  });
  f->SetHandler(CM_BACKUPCONFIG, [f] {
    if (vekInstDialog* w = Target(f, "Can't Backup from console."))
      OnInstrument(w, "Backup Config", [](vekInst& inst, const TransferProgress& progress,
                                          const std::atomic<bool>& cancel) { return Backup(inst, progress, cancel); });
  });
  f->SetHandler(CM_RESTORECONFIG, [f] {
    if (vekInstDialog* w = Target(f, "Can't Restore to console."))
      OnInstrument(w, "Restore Config", [](vekInst& inst, const TransferProgress& progress,
                                           const std::atomic<bool>& cancel) { return Restore(inst, progress, cancel); });
  });
}
