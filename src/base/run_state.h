#pragma once
#include <atomic>
#include <cstdint>

// Long operations in progress, and the one-byte cancel request their close questions set. A
// run on a link's thread reads what the window thread sets, so they are atomic.
extern std::atomic<bool> polling_flag;
extern std::atomic<bool> dialing_flag;
extern std::atomic<uint8_t> cancel_request;
