// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "instrument/inst.h"
#include "session/inst_operations.h"

class JobContext;

// An instrument that answered a polling or connect run, identified and interrogated, with its
// first screen: the window that shows it is made from this.
struct FoundInstrument {
  std::shared_ptr<vekInst> inst;
  Interrogation interrogation;
  ScreenRead screen;
  std::string label;  // the list address or the IP address, for the window's first caption
};
using FoundCallback = std::function<void(FoundInstrument)>;

// The polling run over a list of addresses ended by -1 (at most 100 entries), on the thread of
// the line it polls: clears the line (not through a logger), then identifies each address and
// hands every instrument that answers to `found`. Stops before the next address when the cancel
// request is set ("Polling aborted!"). The number found.
int PollAddresses(const std::vector<int>& list, const vekInst::Setup& setup, const JobContext& job,
                  const FoundCallback& found);

// The TCP/IP connect run over the first 255 characters of an address list: one instrument per
// address ("host" or "host:port"). The number found.
int ConnectAddresses(const std::string& addresses, const vekInst::Setup& setup, const JobContext& job,
                     const FoundCallback& found);

// The addresses of a list text, split at blanks (runs of blanks count once).
std::vector<std::string> SplitAddressList(const std::string& text);
