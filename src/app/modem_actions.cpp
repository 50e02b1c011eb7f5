// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/modem_actions.h"

#include "base/messages.h"
#include "links/modem.h"
#include "session/exchange_queue.h"

namespace {
bool hang_up_pending = false;
}  // namespace

bool CarrierDetected() { return the_modem && the_modem->carrier_seen; }

void ModemHangUp() {
  if (!the_modem) return;
  if (!serial_queue) {
    the_modem->HangUp();  // no line thread (tests of the frame alone)
    return;
  }
  // Interrupting before posting keeps the hang-up from waiting behind a long exchange. The pending
  // flag belongs to this path only, since the direct call above has finished when it returns.
  serial_queue->Interrupt();
  serial_queue->Post([](const JobContext&) {
    InfoMsg("Hanging up . . .");
    the_modem->HangUp();
  });
  hang_up_pending = true;
}

bool HangUpPending() { return hang_up_pending; }
