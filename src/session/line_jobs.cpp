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
#include "settings/preferences.h"

void PostLineSettings() {
  if (!the_port) return;
  // The settings and command strings are copied here, on the caller's side, so the job applies
  // what was chosen at the time of posting even if the globals have changed by the time it runs.
  LineSettings settings = location_line;
  settings.device_path = ComDevicePath(settings.com_port);
  const ModemCommands commands = modem_commands;
  const auto apply = [settings, commands] {
    the_port->Apply(settings);
    if (the_modem) the_modem->Apply(commands);
  };
  if (!serial_queue) {
    apply();  // tools and tests without a line thread
    return;
  }
  serial_queue->Post([apply](const JobContext&) { apply(); });
}

LineOpened OpenLine(vekPort& port, vekModem& modem) {
  // Cleared before the port is opened, so both early returns leave no flag from an earlier line.
  // After ModemInit the same flag decides between kModemReady and kModemFailed.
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
    // Looked at between a turn and its sleep: a cancel is noticed once the current sleep ends, and
    // dial.result is read after Cancel().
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
