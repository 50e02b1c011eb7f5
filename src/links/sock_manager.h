#pragma once

// The one manager of the TCP/IP instrument links; Init marks it ready.
class vekSockManager {
 public:
  virtual ~vekSockManager() = default;
  int Init() {
    ready = true;
    return 0;
  }
  bool ready = false;
};

extern vekSockManager* sock_manager;
