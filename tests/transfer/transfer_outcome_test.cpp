// SPDX-License-Identifier: GPL-3.0-or-later
// How a restore or firmware update ended is said in the console on both links, whatever the
// debug setting: done, failed or cancelled.
#include <gtest/gtest.h>

#include "sim_harness.h"
#include "transfer/backup_file.h"
#include "transfer/config_restore.h"
#include "transfer/flash_serial.h"
#include "transfer/flash_tcpip.h"
#include "transfer_fixtures.h"

namespace {
// Brings restores and firmware updates to their different ends on a simulated instrument, over
// TCP/IP and over the serial line, and looks for the closing message in the console. End tells the
// restore test how to steer a run: leave it alone, silence the instrument, or raise the cancel
// flag. Each pass of a loop starts from ResetGlobals with its own console, target and flag, so a
// message from one run cannot satisfy the check of the next.
enum class End { kDone, kSilent, kCancelled };

std::string Sample() {
  std::string b;
  AppendBackupEntry(b, "calib.cfg", "# restored\ncoef 1.250\n");
  return b;
}
}  // namespace

TEST(TransferOutcome, RestoreOnBothLinks) {
  // Only success is worded differently on the two links; failure and cancelling read the same on
  // both.
  struct Case {
    Via via;
    End end;
    const char* said;
  } cases[] = {
      {Via::kTcp, End::kDone, "Config Update OK"},
      {Via::kSerial, End::kDone, "Restore Config done."},
      {Via::kTcp, End::kSilent, "Restore Config failed"},
      {Via::kSerial, End::kSilent, "Restore Config failed"},
      {Via::kTcp, End::kCancelled, "Restore Config cancelled."},
      {Via::kSerial, End::kCancelled, "Restore Config cancelled."},
  };
  for (const Case& c : cases) {
    ResetGlobals();
    ConsoleCapture console;
    ProgressLog progress;
    std::atomic<bool> cancel{false};
    SimTarget target(c.via, "co-family", {}, 300);
    ASSERT_EQ(target.Identify(), 0);
    target.dir.Write("cal.tbf", Sample());
    // The instrument is silenced only after Identify, which needs its answers.
    if (c.end == End::kSilent) {
      sim::Faults f;
      f.silent = true;
      target.instrument->SetFaults(f);
    }
    if (c.end == End::kCancelled) cancel = true;  // as the Cancel button during the first pause
    const int result = RestoreFrom(*target.inst, target.dir.File("cal.tbf"), progress.Callback(), cancel, QuickPauses());
    // Checks both directions: a finished restore must return 0, and a failed or cancelled one must
    // not.
    EXPECT_EQ(result == 0, c.end == End::kDone) << ViaName(c.via) << " " << console.Text();
    EXPECT_TRUE(console.Has(c.said)) << ViaName(c.via) << " " << c.said << "\n" << console.Text();
    // The messages must have come with debugging still off, not because the run switched it on.
    EXPECT_EQ(prefs.debug_flag, 0);
  }
}

TEST(TransferOutcome, FirmwareCancelledOnBothLinks) {
  for (const Via via : {Via::kTcp, Via::kSerial}) {
    ResetGlobals();
    TempWorkDir dir;
    ConsoleCapture console;
    ScriptedQuestions ask;
    std::atomic<bool> cancel{false};
    SimTarget target(via, "so2-family");
    std::string image = RandomBytes(9000, 5);
    image.replace(100, 27, "Tavox Ostrine 65v 7.0+beta ");
    dir.Write("so2.cramfs", image);
    ask.file_answers = {dir.File("so2.cramfs")};
    TransferProgress stop = [&cancel](int block, int, const std::string&) {
      // Reports before the first block pass. 9000 bytes make three blocks of 4096 or nine of 1024,
      // so on either link there is more to send when the flag goes up.
      if (block >= 1) cancel = true;
    };
    int result;
    if (via == Via::kSerial) {
      result = UpdateFirmwareSerial(*target.port, "0", stop, cancel, QuickPauses());
    } else {
      result = UpdateFirmwareTcpip("127.0.0.1:" + std::to_string(target.tcp_port), stop, cancel, QuickPauses());
    }
    EXPECT_NE(result, 0) << ViaName(via);
    EXPECT_TRUE(console.Has("Update Firmware cancelled.")) << ViaName(via) << "\n" << console.Text();
    EXPECT_FALSE(console.Has("Firmware Update OK")) << ViaName(via);
  }
}
