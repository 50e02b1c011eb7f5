/*
 * Keeps one process-wide running flag: Start sets it and logs, Stop clears it and logs only if
 * set.
 */
#include "instrument/dde_server.h"

#include "base/messages.h"

namespace {
bool running = false;
}

void TDDEServer::Start() {
  running = true;
  DebugMsg("TDDEServer started: service \"VEK\", topic \"System\"");
}

void TDDEServer::Stop() {
  if (!running) return;
  running = false;
  DebugMsg("TDDEServer stopped");
}

bool TDDEServer::Running() { return running; }
