// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/config_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/messages.h"
#include "base/user_questions.h"
#include "instrument/inst.h"
#include "transfer/backup_file.h"

namespace {
// The chosen file, opened without losing what it holds until the new backup is complete.
class BackupTarget {
 public:
  explicit BackupTarget(const std::string& path) : path_(path) {
    struct stat st {};
    existed_ = stat(path.c_str(), &st) == 0;
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  }
  ~BackupTarget() { Abandon(); }
  bool ok() const { return fd_ >= 0; }

  // Leaves the file as it was; one this backup created goes again.
  void Abandon() {
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
    if (!existed_) unlink(path_.c_str());
  }

  // Replaces the content; 0, or errno.
  int Write(const std::string& bytes) {
    int err = 0;
    if (ftruncate(fd_, 0) != 0) err = errno;
    size_t done = 0;
    while (err == 0 && done < bytes.size()) {
      ssize_t w = write(fd_, bytes.data() + done, bytes.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) err = w < 0 ? errno : EIO;
      else done += static_cast<size_t>(w);
    }
    if (close(fd_) != 0 && err == 0) err = errno;
    fd_ = -1;
    return err;
  }

 private:
  std::string path_;
  bool existed_ = false;
  int fd_ = -1;
};

// The save dialog's name, with ".tbf" when the user typed none.
std::string WithDefaultExtension(const std::string& path) {
  std::filesystem::path p(path);
  if (p.has_filename() && !p.has_extension()) return path + ".tbf";
  return path;
}
}  // namespace

int Backup(vekInst& inst, const TransferProgress& progress, const std::atomic<bool>& cancel) {
  DebugMsg("Backup");
  if (!inst.family_flag) return 0;
  FileChoice choice;
  choice.save = true;
  choice.caption = "Save As";
  std::error_code ec;
  choice.directory = std::filesystem::current_path(ec).string();
  choice.filters = {"All files (*.*)", "Ostrine Cal Config files (*.tbf)"};
  if (!Ask().ChooseFile(choice)) return -1;
  return BackupTo(inst, WithDefaultExtension(choice.path), progress, cancel);
}

int BackupTo(vekInst& inst, const std::string& path, const TransferProgress& progress,
             const std::atomic<bool>& cancel) {
  static const TransferPauses pauses;  // the exchanges keep the instrument's own timing
  TransferJob job(progress, cancel, pauses);

  BackupTarget target(path);
  if (!target.ok()) return ErrorMsg("Can't open/create Backup file %s", path.c_str());

  if (inst.SendCommandAndRead("Send Dirlist", true, false, true, true) != 0)
    return ErrorMsg("Backup: the instrument sent no file list; nothing was written to %s", path.c_str());
  std::string value = inst.ResponseValue(true);
  const std::string list = value.substr(0, kDirlistSize);
  DebugMsg("Dirlist: %s", list.c_str());
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
  if (value.size() > kDirlistSize)
    WarningMsg("Backup: the file list is longer than %d characters; the files after them are not backed up",
               static_cast<int>(kDirlistSize));

  std::vector<std::string> refused;
  const std::vector<std::string> names = DirlistNames(list, &refused);
  for (const std::string& name : refused)
    WarningMsg("Backup: \"%s\" is no file name the instrument can send; skipped", PrintableName(name).c_str());

  std::string backup;
  int entries = 0;
  for (size_t i = 0; i < names.size(); i++) {
    if (job.Cancelled()) {
      WarningMsg("Backup cancelled; nothing was written to %s", path.c_str());
      return -1;
    }
    const std::string command = "Send File " + names[i];
    DebugMsg("Backup: File %s", command.c_str());
    job.Report(static_cast<int>(i) + 1, static_cast<int>(names.size()), command);
    if (inst.SendCommandAndRead(command.c_str(), true, false, true, true) != 0) continue;
    if (inst.IsAsciiResponse(true)) {
      // Only a binary block carries a file; a text reply would be stored as if it were one.
      WarningMsg("Backup: no file data in the reply to \"%s\"; skipped", command.c_str());
      continue;
    }
    const int length = inst.ResponseLength(true) - 3;
    AppendBackupEntry(backup, names[i], std::string_view(inst.ResponseBuffer(true) + 3, length > 0 ? length : 0));
    entries++;
  }
  if (entries == 0)
    return ErrorMsg("Backup: no file could be read from the instrument; nothing was written to %s", path.c_str());

  if (int err = target.Write(backup); err != 0)
    return ErrorMsg("Can't write Backup file %s: %s", path.c_str(), strerror(err));
  DebugMsg("Backup: %d files in %s", entries, path.c_str());
  return 0;
}
