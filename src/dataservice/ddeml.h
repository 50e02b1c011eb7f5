// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <memory>

#include "dataservice/dde_types.h"

class TDDEServer;

// What the server needs of the transport that carries its conversations to clients: the part
// of the service that knows the bus. The transport calls TDDEServer::Callback for every
// transaction, on the service's thread (the thread that created the server).
class TDDEML {
 public:
  virtual ~TDDEML() = default;
  // Starts the transport → 0, or an error code shown in the start-up warning.
  virtual int Initialize() = 0;
  // Makes the service reachable under its name → false when the name cannot be had.
  virtual bool RegisterService(HSZ service) = 0;
  virtual void UnregisterService(HSZ service) = 0;
  // Ends the transport: its conversations end, no transaction follows.
  virtual void Uninitialize() = 0;
  // One advise request for every advise loop on (topic, item), each answered by the server's
  // Callback with XTYP_ADVREQ and sent to its client. Runs on the service's thread.
  virtual void PostAdvise(HSZ topic, HSZ item) = 0;
};

// How the program's server gets its transport: start-up installs the bus; tests install their
// own. Without one the server starts without a transport and the service is not available.
using TDDEMLFactory = std::function<std::unique_ptr<TDDEML>(TDDEServer& server)>;
void SetDDEMLFactory(TDDEMLFactory factory);
