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
vekInstDialog* Target(vekMainFrame* frame, const char* error) {
  vekMDIChild* active = frame->Client()->ActiveChild();
  if (active && active->IsInstrument()) return active->InstWindow();
  ErrorMsg("%s", error);
  return nullptr;
}

template <typename Work>
void OnInstrument(vekInstDialog* w, const QString& title, Work work) {
  auto watch = TransferWatch::Start(w, title);
  w->PostJob([watch, work](vekInst& inst, const JobContext&) {
    work(inst, watch->Progress(), watch->Cancel());
    watch->Finished();
  });
}
}  // namespace

void ConnectTransferCommands(vekMainFrame* f) {
  f->SetHandler(CM_FIRMWARETCPIP, [f] {
    std::string host;
    if (!AskFirmwareHost(host)) return;
    auto watch = TransferWatch::Start(f, "Update Firmware");
    auto queue = std::make_unique<ExchangeQueue>("firmware");
    queue->Post([host, watch](const JobContext&) {
      UpdateFirmwareTcpip(host, watch->Progress(), watch->Cancel());
      watch->Finished();
    });
    ExchangeQueue::Retire(std::move(queue));
  });
  f->SetHandler(CM_FIRMWARESERIAL, [f] {
    std::string address;
    if (!AskFirmwareAddress(address) || !serial_queue || !the_port) return;
    auto watch = TransferWatch::Start(f, "Update Firmware");
    serial_queue->Post([address, watch](const JobContext&) {
      UpdateFirmwareSerial(*the_port, address, watch->Progress(), watch->Cancel());
      watch->Finished();
    });
  });
  f->SetHandler(CM_BACKUPCONFIG, [f] {
    if (vekInstDialog* w = Target(f, "Can't Backup from console."))
      OnInstrument(w, "Backup Config", [](vekInst& inst, const TransferProgress& progress,
                                          const std::atomic<bool>& cancel) { Backup(inst, progress, cancel); });
  });
  f->SetHandler(CM_RESTORECONFIG, [f] {
    if (vekInstDialog* w = Target(f, "Can't Restore to console."))
      OnInstrument(w, "Restore Config", [](vekInst& inst, const TransferProgress& progress,
                                           const std::atomic<bool>& cancel) { Restore(inst, progress, cancel); });
  });
}
