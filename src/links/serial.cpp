#include "links/serial.h"

#include <chrono>

#include "base/messages.h"

vekSerial::vekSerial(SerialDevice& device) : SerialLink(device) { DebugMsg("Entered vekSerial constructor"); }

int vekSerial::DoGetString(char* buffer, int count, int terminator, long timeout_ms) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  const int stop = terminator & 0xFF;
  int n = 0;
  while (n < count) {
    long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    int c = ReadByte(left > 0 ? left : 0);
    if (c == GCPP_TIMEOUT) {
      buffer[n] = '\0';
      DebugMsg("DoGetString returning GCPP_TIMEOUT on character %d", n);
      return GCPP_TIMEOUT;
    }
    if (c < 0) {
      buffer[n] = '\0';
      return c;
    }
    buffer[n++] = static_cast<char>(c);
    if (c == stop) break;
  }
  buffer[n] = '\0';
  return n;
}

void vekSerial::OnLineLost(int code) {
  ErrorMsg("%s: the serial line %s has closed or gone away. Comm|Connect opens it again.", LinkErrorText(code),
           device().path().c_str());
}
