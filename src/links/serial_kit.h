// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "links/line_status.h"
#include "links/link_errors.h"

// Our serial layer over termios. Results: 0 or a count is success, a negative value is a
// result code of link_errors.h. Every wait sleeps in poll(); nothing spins.


// One open serial device (COM1..COM8), held exclusively: TIOCEXCL keeps other openers out, and an
// advisory lock does the same where TIOCEXCL is ignored (root). Closing lowers DTR and RTS.
class SerialDevice {
 public:
  SerialDevice() = default;
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // Opens COM(index + 1), raises DTR and RTS and puts the line in raw mode. 0 or a code; on
  // failure error_detail says in words what went wrong and how to put it right.
  // COM index+1's device, or `path` when given.
  int Open(int index, int rx_queue, int tx_queue, const std::string& path = {});
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  const std::string& error_detail() const { return error_detail_; }
  ModemLines* lines() const { return lines_.get(); }

  // The device went away under us (the peer closed, the adapter was unplugged): every read and
  // write fails until the port is opened again.
  bool lost = false;
  // Line-error bits gathered and not yet taken by a status query.
  unsigned pending_errors = 0;
  void GatherErrors();

  int rx_queue = 0, tx_queue = 0;

 private:
  int fd_ = -1;
  std::string path_;
  std::string error_detail_;
  std::unique_ptr<ModemLines> lines_;
};

class SerialLink;

// The termios c_cflag bits of a frame (parity letter, data bits, stop bits): 0 or a code.
int FormatFlags(char parity, int data, int stop, unsigned* cflag);

// Baud rate, parity, data bits and stop bits of a link.
class DataFormat {
 public:
  explicit DataFormat(SerialLink& link) : link_(link) {}
  // parity "N", "O", "E", "M" (mark) or "S" (space); data 5..8; stop 1 or 2.
  int SetUp(long baud, char parity, int data, int stop);

 private:
  SerialLink& link_;
};

// A snapshot of the modem lines and of the line errors since the last look.
class LineStatus {
 public:
  explicit LineStatus(SerialLink& link) : link_(link) {}
  int Refresh();  // 0 or a code; the lines read 0 when the device cannot tell them
  bool cd = false, cts = false, dsr = false, dtr = false, rts = false, ri = false;
  unsigned errors = 0;  // LINE_* bits
  bool break_received() const { return errors & LINE_BREAK; }
  // Carrier detect now: 1 or 0, or a code when the device cannot tell.
  int CarrierDetect();

 private:
  SerialLink& link_;
};

// Flow control, each side on its own as the kit names them.
enum class RxHandshake { kNone, kXoff, kRts, kDtr };
enum class TxFlow { kNone, kXon, kCts, kDsr };
enum class KitQueue { kRx, kTx };

// Reading and writing on an open device. Several links may share one device.
class SerialLink {
 public:
  explicit SerialLink(SerialDevice& device);
  virtual ~SerialLink();
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  SerialDevice& device() const { return device_; }
  DataFormat* GetDataFormat() { return &data_format_; }
  LineStatus* GetLineStatus() { return &line_status_; }

  // The code of the last failed operation (0 when the last one worked) and the line-error bits
  // gathered since the previous query, which this clears.
  int Status(unsigned* line_errors = nullptr);

  // DTR/DSR flow control is refused with GCPP_BAD_HANDSHAKE: the kernel has none.
  int SetHandshake(RxHandshake rx, TxFlow tx);
  int SetQueueSize(int rx_size, int xoff_limit);
  int rx_size = 0, xoff_limit = 0, xon_limit = 0;

  int RxCount();  // bytes waiting to be read, or a code
  int TxCount();  // bytes waiting to be sent, or a code

  int ReadByte(long timeout_ms);                         // 0..255 or GCPP_TIMEOUT or a code
  int Read(uint8_t* buffer, int n, long timeout_ms);    // count read (n unless the time ran out) or a code
  // Waits up to timeout_ms for something to read, then takes what is waiting, up to n bytes, in
  // one read: the count (0 when the time ran out) or a code.
  int ReadSome(uint8_t* buffer, int n, long timeout_ms);
  // Puts bytes read too far back in front of what is waiting: the next read takes them first.
  void Unread(const uint8_t* bytes, int n);
  // Waits up to timeout_ms for a byte to read; true when one is there (or the line is gone).
  bool WaitReadable(long timeout_ms);
  int Write(const uint8_t* buffer, int length);          // count written or a code
  int WriteText(const char* text);                       // text then LF; count including the LF
  int WriteByte(uint8_t byte);                           // 0 when sent
  int Discard(KitQueue queue);

  int Dtr(int state);  // 0/1 sets, -1 asks; the previous (or current) state, or a code
  int Rts(int state);
  int Break(int ms = 300);

  bool Lost() const { return device_.lost; }
  // Looks whether the device is still there without reading from it (a device unplugged while
  // the line is idle); false, and the loss reported once, when it is gone.
  bool CheckLine();
  // The system's words for the last failed system call ("Input/output error"), empty when the
  // last failure was none.
  std::string SystemReason() const;

 protected:
  // The device has just been found gone; called once per loss.
  virtual void OnLineLost(int code) { (void)code; }
  int Fail(int code);
  // A failed system call: its errno is kept for SystemReason, and a device that has gone away
  // (EIO, ENODEV, ENXIO) counts as lost.
  int FailSystem(int code);
  int Ok() {
    last_errno_ = 0;
    return last_error_ = 0;
  }

 private:
  friend class DataFormat;
  friend class LineStatus;
  int Lose(int code);
  int ControlLine(ModemLines::Line line, int state);
  int TakePending(uint8_t* buffer, int n);
  SerialDevice& device_;
  std::string pending_;  // read from the device and put back, taken before the device's queue
  DataFormat data_format_;
  LineStatus line_status_;
  int last_error_ = 0;
  int last_errno_ = 0;
};
