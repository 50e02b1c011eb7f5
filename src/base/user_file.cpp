// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {
// Gives "/a" for "/a/b.txt", "/" for "/b.txt" and "." for a bare "b.txt", so the result can always
// be opened as a folder.
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A rename changes the folder, not the file, so it is sure to survive a power cut only once the
// folder itself is flushed. Returns 0 or the errno of the step that failed.
int SyncFolder(const std::string& path) {
  const int dir = open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  int err = 0;
  // Some file systems cannot sync a folder; the rename is then as safe as they make it.
  if (fsync(dir) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  close(dir);
  return err;
}
}  // namespace

// An absolute path comes back untouched, even with ".." in it. A relative one is joined to the
// current directory and tidied as text: "../x" under /home/u gives "/home/x". Symbolic links are
// not resolved, and if the current directory cannot be read the path is returned as given.
std::string FullPath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

UserFile::~UserFile() { Abandon(); }

// Takes the error number by value, because building the text may change errno. It always returns
// false so that callers can fail in one statement.
bool UserFile::Fail(const std::string& path, int err) {
  errno_ = err;
  error_ = FullPath(path) + ": " + strerror(err);
  return false;
}

bool UserFile::Open(const std::string& path, Mode mode) {
  // Must come before path_ and the other fields are overwritten: it closes a file still open from
  // an earlier Open and removes its temporary file.
  Abandon();
  path_ = FullPath(path);
  mode_ = mode;
  written_ = 0;
  error_.clear();
  errno_ = 0;
  if (mode == Mode::kAppend) {
    fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return Fail(path_, errno);
    return true;
  }
  // The temporary file sits beside the target because rename() cannot cross file systems.
  std::string name = path_ + ".tmp-XXXXXX";
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return Fail(path_, errno);
  temp_path_ = name;
  // mkostemp makes the file for its owner only; a replacement gets what the old file had, or
  // what a new file would.
  struct stat old {};
  mode_t perms;
  if (stat(path_.c_str(), &old) == 0) {
    perms = old.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 a new
    // file gets 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    perms = 0666 & ~mask;
  }
  fchmod(fd_, perms);
  return true;
}

bool UserFile::Write(std::string_view bytes) {
  // After a failed Open the first reason is kept; EBADF is reported only when no failure was
  // recorded.
  if (fd_ < 0) return error_.empty() ? Fail(path_, EBADF) : false;
  // Remembers where this piece begins. If the file is 100 bytes long and only 30 of 50 bytes go
  // in, it is cut back to 100. A descriptor that cannot seek gives -1, and then nothing is cut.
  const off_t start = lseek(fd_, 0, SEEK_END);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = write(fd_, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write that takes nothing without an error counts as a full disk; otherwise the loop
      // would never end.
      const int err = w < 0 ? errno : ENOSPC;
      // A piece that did not fit goes again: the file ends with the last whole one.
      if (done > 0 && start >= 0) [[maybe_unused]] const int undone = ftruncate(fd_, start);
      return Fail(path_, err);
    }
    done += static_cast<size_t>(w);
  }
  written_ += bytes.size();
  return true;
}

bool UserFile::Commit() {
  if (fd_ < 0) return error_.empty() ? Fail(path_, EBADF) : false;
  const bool replacing = mode_ == Mode::kReplace;
  int err = 0;
  // EINVAL means that this kind of file cannot be synced, which is not counted as a failure.
  if (fsync(fd_) != 0 && errno != EINVAL) err = errno;
  // close() can still report a delayed write error; an earlier fsync error takes precedence.
  if (close(fd_) != 0 && err == 0) err = errno;
  // Cleared even when close() failed, so that Abandon and the destructor do not close the same
  // number again.
  fd_ = -1;
  if (err != 0) {
    if (replacing) unlink(temp_path_.c_str());
    temp_path_.clear();
    return Fail(path_, err);
  }
  if (!replacing) return true;
  // Only reached once the data is on the disk: renaming earlier could leave the target's name on
  // an incomplete file after a crash.
  if (rename(temp_path_.c_str(), path_.c_str()) != 0) {
    err = errno;
    unlink(temp_path_.c_str());
    temp_path_.clear();
    return Fail(path_, err);
  }
  temp_path_.clear();
  if (int sync_err = SyncFolder(path_); sync_err != 0) return Fail(Folder(path_), sync_err);
  return true;
}

// Does nothing after Commit, which has already reset fd_. In append mode there is no temporary
// file, so pieces already written stay in the target.
void UserFile::Abandon() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  temp_path_.clear();
}

bool WriteUserFile(const std::string& path, std::string_view bytes, UserFile::Mode mode, std::string* why) {
  UserFile file;
  // The first step that fails stops the chain, and the destructor of `file` then clears up
  // whatever is still open.
  if (file.Open(path, mode) && file.Write(bytes) && file.Commit()) return true;
  if (why) *why = file.error();
  return false;
}

std::string UserTempFile(const std::string& target, std::string* why) {
  std::string name = FullPath(target) + ".tmp-XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    if (why) *why = FullPath(target) + ": " + strerror(errno);
    return {};
  }
  // Only the descriptor is closed; the empty file stays and keeps the name reserved for the
  // writer.
  close(fd);
  return name;
}

bool PlaceUserFile(const std::string& temp, const std::string& target, std::string* why) {
  const std::string full = FullPath(target);
  auto fail = [&](const std::string& file, int err) {
    unlink(temp.c_str());
    if (why) *why = file + ": " + strerror(err);
    return false;
  };
  // fsync works on the file rather than on one descriptor, so opening it again read-only is enough
  // to flush what another writer put there.
  const int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(full, errno);
  int err = 0;
  if (fsync(fd) != 0 && errno != EINVAL) err = errno;
  close(fd);
  if (err != 0) return fail(full, err);
  struct stat old {};
  // The permissions are set before the rename, so the target never appears with the owner-only
  // mode that mkostemp gives.
  if (stat(full.c_str(), &old) == 0) chmod(temp.c_str(), old.st_mode & 07777);
  else {
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temp.c_str(), 0666 & ~mask);
  }
  if (rename(temp.c_str(), full.c_str()) != 0) return fail(full, errno);
  if (int sync_err = SyncFolder(full); sync_err != 0) {
    if (why) *why = Folder(full) + ": " + strerror(sync_err);
    return false;
  }
  return true;
}
