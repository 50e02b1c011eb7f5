// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/polling.h"

#include "base/clock.h"
#include "base/fixed_text.h"
#include "base/messages.h"
#include "links/transport.h"
#include "links/port.h"
#include "links/tcpip.h"
#include "session/exchange_queue.h"

namespace {
// Interrogation and the first screen of an instrument that answered.
FoundInstrument Examine(std::shared_ptr<vekInst> inst, std::string label) {
  FoundInstrument f;
  // Interrogation goes first because it sets remote mode and the record format. Both exchanges
  // need *inst, so the pointer is moved into the result only after them.
  f.interrogation = Interrogate(*inst);
  f.screen = Update(*inst, false, true);
  f.inst = std::move(inst);
  f.label = std::move(label);
  return f;
}
}  // namespace

int PollAddresses(const std::vector<int>& list, const vekInst::Setup& setup, const JobContext& job,
                  const FoundCallback& found) {
  const bool logger = setup.link == vekInst::Setup::Link::kEsc8832;
  if (!logger && the_port) {
    // Whatever an instrument still had to say is thrown away before the first address.
    the_port->FlushTx();
    // The bare terminator may draw a last reply. The pause gives that reply one time-out to
    // arrive, and the receive flush then drops it, so it cannot pass for the first address's
    // answer.
    the_port->PutChar(static_cast<uint8_t>(setup.terminator));
    SleepMs(setup.timeout);
    the_port->FlushRx();
  }
  int count = 0;
  for (size_t i = 0; i < list.size() && i < 100; i++) {
    if (job.Cancelled()) {
      InfoMsg("Polling aborted!");
      break;
    }
    const int address = list[i];
    if (address == -1) break;
    StatusMsg("Polling %d", address);
    auto inst = std::make_shared<vekInst>(setup);
    // A non-zero address carries the high bit: 5 becomes 0x85. Address 0 stays 0. The messages and
    // the window label keep the plain number.
    inst->address = address != 0 ? (address | 0x80) : 0;
    // Only kNoAnswer passes an address over. An instrument whose reply gives another result still
    // counts as found and is interrogated.
    if (IdentifyProgram(*inst, false) == kNoAnswer) {
      inst->Transport().CloseInst();
      continue;
    }
    StatusMsg("Identified %d", address);
    ++count;
    StatusMsg("Interrogating %d", address);
    found(Examine(std::move(inst), std::to_string(address)));
  }
  return count;
}

std::vector<std::string> SplitAddressList(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') i++;
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    // Trailing blanks leave j equal to i, and nothing is added: "a  b " gives "a" and "b".
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

int ConnectAddresses(const std::string& addresses, const vekInst::Setup& setup, const JobContext& job,
                     const FoundCallback& found) {
  int count = 0;
  for (const std::string& address : SplitAddressList(addresses.substr(0, 255))) {
    if (job.Cancelled()) break;
    StatusMsg("Connecting to %s", address.c_str());
    DebugMsg("IP address: %s\n", address.c_str());
    auto inst = std::make_shared<vekInst>(setup);
    inst->address = -1;
    inst->ip_address = CutText(address, vekInst::kIpAddressSize);
    std::string host;
    const uint16_t port = inst->tcp->SplitPort(address, &host);
    // When the address cannot be set, nothing is sent. Either failure closes the link and goes on
    // to the next address, so one bad entry does not end the run.
    if (inst->tcp->SetAddress(host, port) != 0 || IdentifyProgram(*inst, false) == kNoAnswer) {
      inst->tcp->CloseInst();
      continue;
    }
    StatusMsg("Connected to %s", address.c_str());
    ++count;
    found(Examine(std::move(inst), address));
  }
  return count;
}
