// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scripted Hayes modem on the far side of a pseudo-terminal, for the modem tests.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "links/line_status.h"
#include "serial_pty.h"

class ModemPeer {
 public:
  // Answer to one received command line (without its CR); may change the lines.
  using Rule = std::function<std::string(const std::string& line, SimulatedLineState& lines)>;

  ModemPeer(PtyPair& pty, std::shared_ptr<SimulatedLineState> lines, Rule rule)
      : pty_(pty), lines_(std::move(lines)), rule_(std::move(rule)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~ModemPeer() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_seen_;
  }
  std::string Raw() {
    std::lock_guard<std::mutex> lock(mutex_);
    return raw_;
  }

  // A modem that says OK to everything, connects on ATD and drops the carrier on ATH.
  static std::string Hayes(const std::string& line, SimulatedLineState& lines) {
    if (line.rfind("ATD", 0) == 0) {
      lines.cd = true;
      return "\r\nCONNECT 9600\r\n";
    }
    if (line.find("ATH") != std::string::npos) lines.cd = false;  // "+++" arrives without a CR
    return "\r\nOK\r\n";
  }

 private:
  void Run() {
    std::string pending;
    while (!stop_) {
      std::string got = pty_.Receive(20);
      if (got.empty()) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        raw_ += got;
      }
      pending += got;
      size_t cr;
      while ((cr = pending.find('\r')) != std::string::npos) {
        std::string line = pending.substr(0, cr);
        pending.erase(0, cr + 1);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          lines_seen_.push_back(line);
        }
        std::string answer = rule_(line, *lines_);
        if (!answer.empty()) pty_.Send(answer);
      }
    }
  }
  PtyPair& pty_;
  std::shared_ptr<SimulatedLineState> lines_;
  Rule rule_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> lines_seen_;
  std::string raw_;
  std::thread thread_;
};
