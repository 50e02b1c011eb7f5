// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/inst.h"

#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "links/esc8832.h"
#include "links/reply_framing.h"
#include "links/serial_transport.h"
#include "links/tcpip.h"
#include "settings/preferences.h"

int vekInst::default_pause_ms = 150;

vekInst::Setup vekInst::SetupFromPreferences() {
  Setup setup;
  setup.separator = static_cast<char>(prefs.inst_separator);
  setup.terminator = static_cast<char>(prefs.inst_terminator);
  setup.timeout = prefs.inst_timeout;
  setup.log = prefs.inst_logfile_enable != 0;
  setup.link = prefs.tcpip_enable ? Setup::Link::kTcpip
               : prefs.esc8832_enable ? Setup::Link::kEsc8832
                                      : Setup::Link::kSerial;
  setup.logger = prefs.esc8832_ip_addr;
  setup.pause_ms = default_pause_ms;
  return setup;
}

vekInst::vekInst() : vekInst(SetupFromPreferences()) {}

vekInst::vekInst(const Setup& setup)
    : separator(setup.separator), terminator(setup.terminator), timeout(setup.timeout), pause_ms(setup.pause_ms) {
  if (setup.log) LogFile(nullptr);
  if (setup.link == Setup::Link::kTcpip) {
    auto link = std::make_unique<tcpip>();
    link->pause_ms = pause_ms;
    tcp = link.get();
    transport_ = std::move(link);
  } else if (setup.link == Setup::Link::kEsc8832) {
    auto link = std::make_unique<esc8832>();
    link->timeout_ms = static_cast<int>(timeout);
    link->pause_ms = pause_ms;
    // No host yet is no error: the caller points the link at its logger before connecting.
    if (!setup.logger.empty()) link->SetLogger(setup.logger);
    esc = link.get();
    transport_ = std::move(link);
  } else {
    transport_ = std::make_unique<vekSerialTransport>(setup.serial_port);
  }
}

vekInst::~vekInst() {
  // Out of the service before anything of the topic goes.
  UnregisterTopic();
  if (log_open) LogFile(nullptr);
}

bool vekInst::IsAsciiResponse(bool use_main) {
  return !IsBinaryType(static_cast<uint8_t>(ResponseBuffer(use_main)[0]));
}

int vekInst::ResponseLength(bool use_main) {
  const char* buffer = ResponseBuffer(use_main);
  if (IsAsciiResponse(use_main)) return static_cast<int>(strnlen(buffer, kReplySize));
  // The block as its link frames it (ReplyView), never more than the buffer holds, whatever the
  // length field says.
  return static_cast<int>(std::min(ReplyView(buffer).size(), kReplySize - 1));
}

char* vekInst::ResponseValue(bool use_main) {
  char* buffer = ResponseBuffer(use_main);
  if (!IsAsciiResponse(use_main) || last_command.empty()) return buffer;
  char* value = strstr(buffer, last_command.c_str());
  if (!value) return buffer;
  value += last_command.size();
  while (*value == ' ') value++;
  if (*value != '\0' && *value == separator) value++;

  // Without a trailer the value keeps the reply's line end: the tests on the value's last
  // characters look past it.
  size_t length = strlen(value);
  size_t end = length;
  while (end > 0 && (value[end - 1] == '\r' || value[end - 1] == '\n' || value[end - 1] == terminator)) end--;
  if (end >= 10) {
    if (value[end - 1] == '*') {
      memmove(value + end - 1, value + end, length - end + 1);
      end--;
      length--;
    }
    if (end >= 9 && value[end - 9] == separator && memcmp(value + end - 8, "sum ", 4) == 0) {
      size_t cut = end - 9;
      if (cut > 0 && value[cut - 1] == '*') cut--;
      value[cut] = '\0';
    }
  }
  DebugMsg("program no '%s'", value);
  return value;
}
