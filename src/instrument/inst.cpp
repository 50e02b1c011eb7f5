#include "instrument/inst.h"

#include <cstring>

#include "app/messages.h"
#include "links/esc8832.h"
#include "links/tcpip.h"
#include "settings/preferences.h"

int vekInst::live_count = 0;

vekInst::vekInst(vekInstDialog* owner_window)
    : separator(static_cast<char>(prefs.inst_separator)),
      terminator(static_cast<char>(prefs.inst_terminator)),
      timeout(prefs.inst_timeout),
      owner(owner_window) {
  if (prefs.inst_logfile_enable) LogFile(nullptr);
  live_count++;
  if (prefs.tcpip_enable) {
    tcp = std::make_unique<tcpip>();
    tcp->pause_ms = pause_ms;
  } else if (prefs.esc8832_enable) {
    esc = std::make_unique<esc8832>();
    esc->timeout_ms = static_cast<int>(timeout);
    esc->pause_ms = pause_ms;
    esc->SetLogger(prefs.esc8832_ip_addr);
  }
}

vekInst::~vekInst() {
  // Out of the service before anything of the topic goes.
  UnregisterTopic();
  if (log_open) LogFile(nullptr);
  live_count--;
}

bool vekInst::IsAsciiResponse(bool use_main) {
  return !IsBinaryType(static_cast<uint8_t>(ResponseBuffer(use_main)[0]));
}

int vekInst::ResponseLength(bool use_main) {
  const char* buffer = ResponseBuffer(use_main);
  if (IsAsciiResponse(use_main)) return static_cast<int>(strnlen(buffer, kReplySize));
  // Never more than the buffer holds, whatever the length field says.
  unsigned length = BinaryLengthField(buffer);
  return static_cast<int>(length < kReplySize ? length : kReplySize - 1);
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
