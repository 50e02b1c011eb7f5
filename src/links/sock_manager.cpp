// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/sock_manager.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/waits.h"

// Wraps a non-blocking IPv4 stream socket and turns errno values into the fixed codes the links
// report. A vekStreamSocket owns its descriptor in fd_, where -1 means closed, and gives up the
// old one before it takes another. CreateSocket, Connect, BytesWaiting, Read and Write put the
// cause of a failure in last_error_; a later success does not clear it, so it means something only
// right after a failure. WaitReadable records nothing. Two helpers turn host texts into addresses
// and back.
int MapSocketError(int err) {
  switch (err) {
    case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
    case EINPROGRESS:
    case EALREADY: return kSockWouldBlock;
    case ETIMEDOUT:
    case EHOSTUNREACH: return kSockTimedOut;
    case ECONNREFUSED: return kSockRefused;
    case ECONNRESET:
    case EPIPE: return kSockReset;
    default: return err;
  }
}

int vekSockManager::Init() {
  ready = true;
  return 0;
}

vekStreamSocket::~vekStreamSocket() { Close(); }

int vekStreamSocket::CreateSocket() {
  Close();
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    last_error_ = MapSocketError(errno);
    return -1;
  }
  return 0;
}

int vekStreamSocket::Connect(const sockaddr_in& peer, int timeout_ms) {
  if (fd_ < 0 && CreateSocket() != 0) return -1;
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return 0;
  // EINTR does not stop a connect: the attempt goes on in the background as with EINPROGRESS, so
  // both go on to the wait.
  if (errno != EINPROGRESS && errno != EINTR) {
    last_error_ = MapSocketError(errno);
    return -1;
  }
  // The connection completes in the background: wait for it instead of asking again.
  int ready = PollOne(fd_, POLLOUT, timeout_ms);
  if (ready == 0) {
    last_error_ = kSockTimedOut;
    return -1;
  }
  // A writable socket only says that the attempt has ended; SO_ERROR tells how, with 0 for a
  // connection made. If the wait or getsockopt itself fails, its errno is used instead.
  int err = 0;
  socklen_t len = sizeof err;
  if (ready < 0 || getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
  if (err != 0) {
    last_error_ = MapSocketError(err);
    return -1;
  }
  return 0;
}

void vekStreamSocket::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void vekStreamSocket::Attach(int fd) {
  Close();
  fd_ = fd;
  if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

// FIONREAD counts bytes only, so 0 also comes when the peer has closed; Read tells the two cases
// apart.
int vekStreamSocket::BytesWaiting() {
  int n = 0;
  if (fd_ < 0 || ioctl(fd_, FIONREAD, &n) != 0) {
    last_error_ = fd_ < 0 ? EBADF : MapSocketError(errno);
    return -1;
  }
  return n;
}

bool vekStreamSocket::WaitReadable(int timeout_ms) {
  if (fd_ < 0) return false;
  return PollOne(fd_, POLLIN, timeout_ms) > 0;
}

bool vekStreamSocket::Read(void* buffer, size_t n, size_t& count) {
  count = 0;
  if (fd_ < 0) {
    last_error_ = EBADF;
    return false;
  }
  // Without this, recv would give 0 for an empty request, which callers take as the peer's end.
  if (n == 0) return true;
  ssize_t got;
  do {
    got = recv(fd_, buffer, n, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    last_error_ = MapSocketError(errno);
    return false;
  }
  count = static_cast<size_t>(got);
  return true;
}

bool vekStreamSocket::Write(const void* buffer, size_t n) {
  if (fd_ < 0) {
    last_error_ = EBADF;
    return false;
  }
  const char* p = static_cast<const char*>(buffer);
  while (n > 0) {
    ssize_t sent = send(fd_, p, n, MSG_NOSIGNAL);
    if (sent > 0) {
      p += sent;
      n -= static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      last_error_ = MapSocketError(errno);
      return false;
    }
    // The 10 s start afresh at each wait, so a long write to a slow peer may take longer in all.
    // After a failure part of the data may already be out, and how much is not reported.
    int ready = PollOne(fd_, POLLOUT, 10000);
    if (ready <= 0) {
      last_error_ = ready == 0 ? kSockTimedOut : MapSocketError(errno);
      return false;
    }
  }
  return true;
}

bool ResolveHost(const std::string& host, in_addr& address) {
  if (host.empty()) return false;
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  // The first address found is taken, and copied before freeaddrinfo releases the list that holds
  // it.
  address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

std::string DottedAddress(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

