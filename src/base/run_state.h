#pragma once
#include <cstdint>

// Long operations in progress, and the one-byte cancel request their close questions set.
extern bool polling_flag;
extern bool dialing_flag;
extern uint8_t cancel_request;
