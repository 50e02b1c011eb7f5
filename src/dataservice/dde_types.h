// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The vocabulary of the data service, as its transactions name it. A string handle stands for a
// text (topic, item, service name); a conversation is one client's connection to one topic.
using HSZ = uint32_t;    // 0: no string
using HCONV = uint64_t;  // 0: no conversation

// The one clipboard format served: text.
inline constexpr unsigned CF_TEXT = 1;

// Transaction types the transport hands to TDDEServer::Callback.
enum TDDETransaction : unsigned {
  XTYP_CONNECT = 1,
  XTYP_WILDCONNECT,
  XTYP_REQUEST,
  XTYP_ADVSTART,
  XTYP_ADVREQ,
  XTYP_ADVSTOP,
  XTYP_POKE,
  XTYP_EXECUTE,
  XTYP_XACT_COMPLETE,
  XTYP_ERROR,
  XTYP_REGISTER,
  XTYP_UNREGISTER,
  XTYP_DISCONNECT,
  XTYP_CONNECT_CONFIRM,
  XTYP_MONITOR,
};

// What a transaction answers: a number (accept flag or result) and, for requests and advise
// requests, the data (none when the item has no data).
struct TDDEReply {
  uint32_t value = 0;
  std::optional<std::string> data;
};
