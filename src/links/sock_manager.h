// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <netinet/in.h>

#include <cstddef>
#include <string>

// Socket error codes the links report, as the instrument protocol has always named them.
inline constexpr int kSockWouldBlock = 10035;
inline constexpr int kSockTimedOut = 10060;
inline constexpr int kSockRefused = 10061;
inline constexpr int kSockReset = 10054;

// errno → one of the codes above; any other errno is passed through unchanged.
int MapSocketError(int err);

// The one manager of the TCP/IP instrument links; Init marks it ready and cannot fail.
class vekSockManager {
 public:
  virtual ~vekSockManager() = default;
  int Init();
  bool ready = false;
};

extern vekSockManager* sock_manager;

// A non-blocking IPv4 stream socket. Every call returns at once except the waits, which
// sleep in poll() for at most the time they are given.
class vekStreamSocket {
 public:
  vekStreamSocket() = default;
  ~vekStreamSocket();
  vekStreamSocket(const vekStreamSocket&) = delete;
  vekStreamSocket& operator=(const vekStreamSocket&) = delete;

  // A fresh socket (any previous one is closed). 0 or -1 with LastError.
  int CreateSocket();
  // Connects, waiting at most timeout_ms for the peer; 0 or -1 with LastError
  // (kSockTimedOut when the peer did not answer in time).
  int Connect(const sockaddr_in& peer, int timeout_ms);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Takes over a connected stream (made non-blocking), closing any previous one.
  void Attach(int fd);

  // Bytes waiting to be read, 0 when none, -1 on failure.
  int BytesWaiting();
  // Waits until there is something to read (data or the peer's end); false on time-out.
  bool WaitReadable(int timeout_ms);
  // Reads up to n bytes without waiting. True with count (0 when the peer has closed);
  // false with LastError (kSockWouldBlock when nothing is there).
  bool Read(void* buffer, size_t n, size_t& count);
  // Writes all n bytes, waiting for room while the peer is slow (10 s without progress is a
  // failure). True when all went out.
  bool Write(const void* buffer, size_t n);
  int LastError() const { return last_error_; }

  // Recorded only: the stream's buffers keep the system's sizes.
  void SetMaxReadBufferSize(int size) { max_read_buffer = size; }
  void SetMaxWriteBufferSize(int size) { max_write_buffer = size; }
  int max_read_buffer = 0;
  int max_write_buffer = 0;

 private:
  int fd_ = -1;
  int last_error_ = 0;
};

// Resolves a host text (dotted address or name) to an IPv4 address; false when it cannot.
bool ResolveHost(const std::string& host, in_addr& address);
// Dotted text of an address.
std::string DottedAddress(const sockaddr_in& address);

