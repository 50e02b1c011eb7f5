// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/line_return.h"

#include <sys/stat.h>

#include "base/messages.h"
#include "instrument/inst.h"
#include "links/link_loss.h"
#include "links/port.h"
#include "links/transport.h"

int ReopenSerialLine(vekPort& port, LinkLoss& loss) {
  const std::string path = loss.What();
  // Until the device opens, PortInit would report a failure every attempt.
  if (!SerialDeviceOpens(path)) {
    loss.EndAttempt(false);
    return -1;
  }
  const int r = port.PortInit();  // says "open again" itself
  loss.EndAttempt(r == 0);
  return r;
}

int ReconnectNetworkLink(vekInst& inst, LinkLoss& loss) {
  inst.Transport().CloseInst();
  int r = inst.Transport().Connect(false);
  // Connected is not answering: a logger may be there while the instrument behind it is not.
  if (r == 0) r = inst.SendCommandAndRead("Program No", false, false, true, true) == 0 ? 0 : -1;
  loss.EndAttempt(r == 0);
  if (r == 0 && loss.MarkBack()) InfoMsg("Connected to %s again.", loss.What().c_str());
  return r;
}

bool SerialDevicePresent(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0;
}
