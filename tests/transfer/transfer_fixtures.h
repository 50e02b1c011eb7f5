// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared pieces of the transfer tests: quick pauses, image files, and a vekInst on a NetPeer.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "instrument/inst.h"
#include "links/tcpip.h"
#include "net_peer.h"
#include "settings/preferences.h"
#include "test_support.h"
#include "transfer/transfer_job.h"

// The instruments' pauses, shortened so the tests stay quick.
inline TransferPauses QuickPauses() {
  TransferPauses p;
  p.program_ms = 0;
  p.image_start_ms = 0;
  p.reconnect_ms = 0;
  p.config_retry_ms = 10;
  p.serial_settle_ms = 20;
  p.command_ms = 5;
  p.ack_ms = 3000;
  p.reply_ms = 1000;
  p.config_ack_polls = 30;
  return p;
}

inline std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// A file of `size` bytes (a hole, read as zeros) with `marker` written at `at`.
inline void WriteImage(const std::string& path, long size, long at = -1, const std::string& marker = "") {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, size), 0);
  if (at >= 0) {
    ASSERT_EQ(pwrite(fd, marker.data(), marker.size(), at), static_cast<ssize_t>(marker.size()));
  }
  close(fd);
}

// Progress reports as they came.
// Read `steps` once the transfer has ended; Said() while it runs on another thread.
struct ProgressLog {
  struct Step {
    int block, blocks;
    std::string status;
  };
  std::vector<Step> steps;
  TransferProgress Callback() {
    return [this](int block, int blocks, const std::string& status) {
      std::lock_guard lock(mutex);
      steps.push_back({block, blocks, status});
    };
  }
  bool Said(const std::string& status) {
    std::lock_guard lock(mutex);
    for (const Step& s : steps)
      if (s.status == status) return true;
    return false;
  }
  std::mutex mutex;
};

// A family instrument reached over TCP/IP at a NetPeer.
inline std::unique_ptr<vekInst> InstOnPeer(NetPeer& peer) {
  prefs.tcpip_enable = 1;
  auto inst = std::make_unique<vekInst>();
  inst->address = -1;
  inst->family_flag = 1;
  inst->ip_address = peer.Host();
  inst->pause_ms = 5;
  inst->tcp->pause_ms = 5;
  inst->tcp->reply_wait_ms = 1000;
  inst->tcp->completion_ms = 1000;
  EXPECT_EQ(inst->tcp->SetAddress("127.0.0.1", peer.port), 0);
  EXPECT_EQ(inst->tcp->Connect(), 0);
  return inst;
}

// A binary reply block: type, 16-bit little-endian length of the whole block, payload.
inline std::string BinaryBlock(int type, const std::string& payload) {
  const size_t length = payload.size() + 3;
  std::string b;
  b += static_cast<char>(type);
  b += static_cast<char>(length & 0xFF);
  b += static_cast<char>(length >> 8 & 0xFF);
  return b + payload;
}
