// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/line_jobs.h"

#include <poll.h>

#include "base/clock.h"
#include "base/waits.h"
#include "links/modem.h"
#include "links/port.h"
#include "session/dialing.h"
#include "session/exchange_queue.h"
#include "settings/com_ports.h"
#include "settings/directory.h"

void PostLineSettings() {
  if (!the_port) return;
  LineSettings settings = location_line;
  settings.device_path = ComDevicePath(settings.com_port);
  if (!serial_queue) {
    the_port->Apply(settings);  // tools and tests without a line thread
    return;
  }
  serial_queue->Post([settings](const JobContext&) { the_port->Apply(settings); });
}

LineOpened OpenLine(vekPort& port, vekModem& modem) {
  modem.installed = 0;
  if (port.PortInit() != 0) return LineOpened::kNotConnected;
  if (!port.modem_flag) return LineOpened::kConnected;
  modem.SetResponseWait(2000);
  modem.ModemInit(port);
  return modem.installed ? LineOpened::kModemReady : LineOpened::kModemFailed;
}

int RunDial(vekDialing& dial, const JobContext& job) {
  dial.Open();
  while (dial.IdleAction()) {
    if (job.Cancelled()) {
      dial.Cancel();
      break;
    }
    const int wait = dial.NextTurnMs();
    if (wait < 0) break;
    short revents = 0;
    // A line that has hung up stays readable with nothing to read: sleep the turn out then.
    if (PollOne(dial.WakeFd(), POLLIN, wait, &revents) > 0 && !(revents & POLLIN)) SleepMs(wait);
  }
  return dial.result;
}
