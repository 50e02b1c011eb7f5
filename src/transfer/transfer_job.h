// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every transfer takes besides its instrument: where it reports its progress, the flag
// that cancels it, and the pauses the instruments need. Each transfer is one synchronous call
// meant to run as a job on its link's own thread; nothing here touches a window.
#include <atomic>
#include <functional>
#include <string>

// Block `block` of `blocks` is on its way (0 before the first); `status` says what is happening.
using TransferProgress = std::function<void(int block, int blocks, const std::string& status)>;

// The instruments' own timing. The program uses these values; tests and benchmarks shorten them.
struct TransferPauses {
  int program_ms = 3000;        // after switching into programming or restore mode
  int image_start_ms = 5000;    // between the flash header and the first block (TCP/IP)
  int reconnect_ms = 3000;      // before the second try at the firmware port
  int config_retry_ms = 1000;   // between tries at the configuration port
  int serial_settle_ms = 100;   // after the reply to "set program firmware serial"
  int command_ms = 150;         // quiet time around each command
  int ack_ms = 10000;           // for each byte of the serial handshake
  int reply_ms = 1000;          // for the reply to a serial transfer command
  int config_ack_polls = 600;   // 100 ms each, for the restore's acknowledgement
};

// The progress, cancel flag and pauses of one transfer.
class TransferJob {
 public:
  TransferJob(const TransferProgress& progress, const std::atomic<bool>& cancel, const TransferPauses& timing)
      : pauses(timing), progress_(progress), cancel_(cancel) {}

  // The flag is set, or the link's thread is being stopped.
  bool Cancelled() const;
  void Report(int block, int blocks, const std::string& status) const {
    if (progress_) progress_(block, blocks, status);
  }
  // Sleeps ms, waking early when the job is cancelled; false when it was.
  bool Pause(int ms) const;

  const TransferPauses& pauses;

 private:
  const TransferProgress& progress_;
  const std::atomic<bool>& cancel_;
};

// A formatted text for progress reports ("sending block %d").
std::string TransferText(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Says in the console how a restore or firmware update ended, whatever the debug setting: done
// (unless `say_done` is false because the transfer's own message said so), cancelled, or failed
// with the link's reason where there is one → `result`.
int TransferOutcome(const char* what, int result, const TransferJob& job, bool say_done = true);
