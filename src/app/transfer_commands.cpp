#include "app/transfer_commands.h"

#include <atomic>
#include <memory>

#include "app/commands.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "base/messages.h"
#include "instwindow/inst_dialog.h"
#include "links/port.h"
#include "session/exchange_queue.h"
#include "transfer/config_backup.h"
#include "transfer/config_restore.h"
#include "transfer/flash_serial.h"
#include "transfer/flash_tcpip.h"

namespace {
void ShowProgress(int block, int blocks, const std::string& status) {
  if (!status.empty())
    StatusMsg("%s", status.c_str());
  else if (blocks > 0)
    StatusMsg("Block %d of %d", block, blocks);
}

vekInstDialog* Target(vekMainFrame* frame, const char* error) {
  vekMDIChild* active = frame->Client()->ActiveChild();
  if (active && active->IsInstrument()) return active->InstWindow();
  ErrorMsg("%s", error);
  return nullptr;
}

template <typename Work>
void OnInstrument(vekInstDialog* w, Work work) {
  w->PostJob([work](vekInst& inst, const JobContext& job) {
    // A program that ends interrupts the link's waits, which ends the transfer as well.
    std::atomic<bool> cancel{job.Cancelled()};
    work(inst, cancel);
  });
}
}  // namespace

void ConnectTransferCommands(vekMainFrame* f) {
  f->SetHandler(CM_FIRMWARETCPIP, [] {
    std::string host;
    if (!AskFirmwareHost(host)) return;
    auto queue = std::make_unique<ExchangeQueue>("firmware");
    queue->Post([host](const JobContext& job) {
      std::atomic<bool> cancel{job.Cancelled()};
      UpdateFirmwareTcpip(host, ShowProgress, cancel);
    });
    ExchangeQueue::Retire(std::move(queue));
  });
  f->SetHandler(CM_FIRMWARESERIAL, [] {
    std::string address;
    if (!AskFirmwareAddress(address) || !serial_queue || !the_port) return;
    serial_queue->Post([address](const JobContext& job) {
      std::atomic<bool> cancel{job.Cancelled()};
      UpdateFirmwareSerial(*the_port, address, ShowProgress, cancel);
    });
  });
  f->SetHandler(CM_BACKUPCONFIG, [f] {
    if (vekInstDialog* w = Target(f, "Can't Backup from console."))
      OnInstrument(w, [](vekInst& inst, const std::atomic<bool>& cancel) { Backup(inst, ShowProgress, cancel); });
  });
  f->SetHandler(CM_RESTORECONFIG, [f] {
    if (vekInstDialog* w = Target(f, "Can't Restore to console."))
      OnInstrument(w, [](vekInst& inst, const std::atomic<bool>& cancel) { Restore(inst, ShowProgress, cancel); });
  });
}
