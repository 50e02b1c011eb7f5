// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary instrument replies through the reply checks of every link, the value
// extraction and the identification.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/user_questions.h"
#include "instrument/inst.h"
#include "links/esc8832.h"
#include "links/reply_checks.h"
#include "links/tcpip.h"
#include "settings/preferences.h"

namespace {
// Messages are formatted (that is what is checked) and then dropped.
class Silent : public UserQuestions {
 public:
  int MessageBox(const std::string&, const std::string&, MsgButtons, MsgIcon) override { return IDOK; }
  bool InputLine(const std::string&, const std::string&, std::string&) override { return false; }
  bool ChooseFile(FileChoice&) override { return false; }
};

// A reply delivered as a peer would: written into a socket pair whose far end then closes,
// so the readers never wait.
template <typename Link>
void Deliver(Link& link, const uint8_t* data, size_t size) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
  int buffer = 1 << 20;
  setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  if (size > 0 && write(pair[0], data, size) < 0) {
  }
  close(pair[0]);
  link.socket.Attach(pair[1]);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Silent silent;
  static bool once = [] {
    SetUserQuestions(&silent);
    prefs.debug_flag = 1;
    return true;
  }();
  (void)once;
  if (size < 3) return 0;
  // Three bytes of set-up: which link, the separator, the address.
  const uint8_t mode = data[0] % 4;
  const char separator = static_cast<char>(data[1]);
  const int address = data[2] % 2 ? -1 : data[2];
  data += 3;
  size -= 3;

  // The bare checks, on a buffer of exactly the reply's size.
  std::vector<char> exact(data, data + size);
  bool stale = false;
  CheckAsciiReply(exact.data(), exact.size(), 1 + mode % 2, mode / 2 ? separator : -1, &stale, "stale");
  BinaryStale(exact.data(), exact.size());

  vekInst inst;
  inst.pause_ms = 0;
  inst.separator = separator;
  inst.address = address;
  // The command is the reply's first word, so the echo check passes often enough to go deeper.
  const char* space = static_cast<const char*>(memchr(data, ' ', size < 40 ? size : 40));
  inst.last_command.assign(reinterpret_cast<const char*>(data), space ? space - reinterpret_cast<const char*>(data) : 0);
  inst.last_command = std::string(inst.last_command.c_str());

  char* buffer = inst.ResponseBuffer(true);
  if (mode == 0) {
    tcpip link;
    link.pause_ms = 0;
    link.reply_wait_ms = 0;
    link.completion_ms = 0;
    Deliver(link, data, size);
    link.DoReadResponseReturned(true, buffer, &inst.stale_layout);
  } else if (mode == 1) {
    esc8832 link;
    link.pause_ms = 0;
    link.timeout_ms = 0;
    Deliver(link, data, size);
    link.DoReadResponse(true, buffer, static_cast<uint8_t>(separator), &inst.stale_layout);
  } else {
    // As a serial read leaves it: the reply, cut to the buffer, zero behind.
    memcpy(buffer, data, size < kReplySize - 1 ? size : kReplySize - 1);
  }

  inst.IsAsciiResponse(true);
  inst.ResponseLength(true);
  char* value = inst.ResponseValue(true);
  inst.ParseProgramNo(value);
  inst.LogFileName();
  return 0;
}
