// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The one way a file the user keeps is written (data files, CSV copies, filter records,
// real-time logs, backups, saved graphs, PDFs).
//
// Append opens the file (creating it) and adds to its end; every Write is one whole piece (a
// line or a chunk of lines): one that does not fit is taken back, so the file never ends in a
// torn line. Replace writes `<target>.tmp-XXXXXX` beside the target; Commit flushes it to the
// disk, renames it over the target and flushes the folder, so the target is always either the
// old file or the whole new one. A failure leaves the old file and says which file and why.
class UserFile {
 public:
  enum class Mode { kAppend, kReplace };

  UserFile() = default;
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;
  ~UserFile();  // an open replace that was not committed leaves the target as it was

  // → true, or false with error().
  bool Open(const std::string& path, Mode mode);
  bool Write(std::string_view bytes);
  // Makes what was written durable (and, replacing, puts it in place) and closes → true, or
  // false with error(); the target is then as it was before Open.
  bool Commit();
  // Closes without putting a replacement in place.
  void Abandon();

  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  Mode mode() const { return mode_; }
  // The bytes written since Open.
  uint64_t written() const { return written_; }
  // The last failure: "<full path>: <the system's reason>"; empty when none.
  const std::string& error() const { return error_; }
  int error_number() const { return errno_; }

 private:
  bool Fail(const std::string& path, int err);

  std::string path_, temp_path_, error_;
  Mode mode_ = Mode::kAppend;
  int fd_ = -1;
  int errno_ = 0;
  uint64_t written_ = 0;
};

// Replaces (or, with kAppend, extends) `path` with `bytes` in one go → true, or false with the
// failure text in *why ("<full path>: <reason>").
bool WriteUserFile(const std::string& path, std::string_view bytes, UserFile::Mode mode, std::string* why);

// The full path of `path`: as given when absolute, else under the current directory.
std::string FullPath(const std::string& path);

// For writers that want a file name rather than bytes (the PDF printer): a new empty file beside
// `target` → its path, or empty with *why.
std::string UserTempFile(const std::string& target, std::string* why);
// Puts that file, once written, in the target's place: flushed, renamed, the folder flushed →
// true, or false with *why (the temporary file is then gone and the target as it was).
bool PlaceUserFile(const std::string& temp, const std::string& target, std::string* why);
