#pragma once
#include <atomic>

// Sets a flag when it goes, however its scope is left (a failed ASSERT too): tells a helper
// thread to end before it is joined, or the test that a helper thread has ended.
class RaiseOnExit {
 public:
  explicit RaiseOnExit(std::atomic<bool>& flag) : flag_(flag) {}
  ~RaiseOnExit() { flag_ = true; }
  RaiseOnExit(const RaiseOnExit&) = delete;
  RaiseOnExit& operator=(const RaiseOnExit&) = delete;

 private:
  std::atomic<bool>& flag_;
};
