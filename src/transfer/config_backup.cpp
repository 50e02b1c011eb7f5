// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/config_backup.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "base/messages.h"
#include "base/user_file.h"
#include "base/work_dir.h"
#include "base/user_questions.h"
#include "instrument/inst.h"
#include "links/link_errors.h"
#include "transfer/backup_file.h"

namespace {
// The save dialog's name, with ".tbf" when the user typed none.
std::string WithDefaultExtension(const std::string& path) {
  // "plant" becomes "plant.tbf", but "plant.v2" stays as typed because ".v2" already counts as an
  // extension. A path that ends in a slash has no file name and is returned unchanged.
  std::filesystem::path p(path);
  if (p.has_filename() && !p.has_extension()) return path + ".tbf";
  return path;
}

// Why a "Send File" brought no file, in words.
std::string NoFileReason(int result) {
  // These two codes get their own words before LinkErrorText is asked. A code it has no text for
  // is shown by its number.
  if (result == -1) return "the instrument refused it";
  if (result == -2) return "checksum error";
  const std::string text = LinkErrorText(result);
  return text.empty() ? "error " + std::to_string(result) : text;
}

bool Exists(const std::string& path) {
  // Follows symbolic links, and gives false for any failure of stat, not only for a file that is
  // missing.
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}
}  // namespace

int Backup(vekInst& inst, const TransferProgress& progress, const std::atomic<bool>& cancel) {
  DebugMsg("Backup");
  if (!inst.family_flag) return 0;
  FileChoice choice;
  choice.save = true;
  choice.caption = "Save As";
  choice.directory = tavox_path;  // the working directory, where the user's files are
  choice.filters = {"All files (*.*)", "Ostrine Cal Config files (*.tbf)"};
  if (!Ask().ChooseFile(choice)) return -1;
  return BackupTo(inst, WithDefaultExtension(choice.path), progress, cancel);
}

int BackupTo(vekInst& inst, const std::string& path, const TransferProgress& progress,
             const std::atomic<bool>& cancel) {
  static const TransferPauses pauses;  // the exchanges keep the instrument's own timing
  TransferJob job(progress, cancel, pauses);

  const std::string full = FullPath(path);
  // Written whole beside the chosen file and put in its place only when it is complete: a
  // backup that fails half-way never takes the place of an older complete one.
  UserFile target;
  // Opened before the instrument is asked for anything, so a target that cannot be created is
  // reported without a long exchange first. The returns before Commit leave the chosen file as it
  // was.
  if (!target.Open(full, UserFile::Mode::kReplace)) {
    ErrorMsg("Can't open/create Backup file %s", path.c_str());
    return ErrorMsg("%s", target.error().c_str());
  }

  if (inst.SendCommandAndRead("Send Dirlist", true, false, true, true) != 0)
    return ErrorMsg("Backup: the instrument sent no file list; nothing was written to %s", path.c_str());
  std::string value = inst.ResponseValue(true);
  // Taken before the line end is stripped, so the length test below counts only real list
  // characters: 255 characters plus CR make 256, shrink to 255 and give no warning.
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
  std::vector<std::string> missing;  // "name (why)"
  for (size_t i = 0; i < names.size(); i++) {
    // Tested once per file, so a cancel takes effect after the running exchange. What was
    // collected so far exists only in memory and is dropped.
    if (job.Cancelled()) {
      WarningMsg("Backup cancelled; nothing was written to %s", path.c_str());
      return -1;
    }
    const std::string command = "Send File " + names[i];
    DebugMsg("Backup: File %s", command.c_str());
    job.Report(static_cast<int>(i) + 1, static_cast<int>(names.size()), command);
    // One failed file does not end the run. It is noted with its reason and the next name is
    // tried; whether the result may be written is decided after the loop.
    if (int result = inst.SendCommandAndRead(command.c_str(), true, false, true, true); result != 0) {
      missing.push_back(PrintableName(names[i]) + " (" + NoFileReason(result) + ")");
      continue;
    }
    if (inst.IsAsciiResponse(true)) {
      // Only a binary block carries a file; a text reply would be stored as if it were one.
      missing.push_back(PrintableName(names[i]) + " (no file data in the reply)");
      continue;
    }
    const int length = inst.ResponseLength(true) - 3;
    // The length is clamped because a negative value would turn into a huge unsigned size. A reply
    // of three bytes or fewer gives an entry with empty content, which still counts as read.
    AppendBackupEntry(backup, names[i], std::string_view(inst.ResponseBuffer(true) + 3, length > 0 ? length : 0));
    entries++;
  }
  // Also reached when the file list held no usable name, since the loop then never ran.
  if (entries == 0)
    return ErrorMsg("Backup: no file could be read from the instrument; nothing was written to %s", path.c_str());

  std::string missing_text;
  for (const std::string& m : missing) missing_text += (missing_text.empty() ? "" : ", ") + m;
  // An incomplete backup must not replace an existing file. With 2 of 5 files missing, an existing
  // file is kept and nothing is written; if there is none, the other 3 are saved below, and the
  // call still reports failure.
  if (!missing.empty() && Exists(full)) {
    ErrorMsg("Backup incomplete: %d of %d files could not be read: %s", static_cast<int>(missing.size()),
             static_cast<int>(names.size()), missing_text.c_str());
    return ErrorMsg("The earlier backup %s was kept as it was", full.c_str());
  }
  // The order matters: Commit is tried only after Write succeeded, and it is what puts the new
  // file in place of the old one.
  if (!target.Write(backup) || !target.Commit()) {
    ErrorMsg("Can't write Backup file %s", path.c_str());
    return ErrorMsg("%s", target.error().c_str());
  }
  if (!missing.empty()) {
    ErrorMsg("Backup incomplete: %d of %d files could not be read: %s", static_cast<int>(missing.size()),
             static_cast<int>(names.size()), missing_text.c_str());
    return ErrorMsg("Backup %s holds only the other %d files", full.c_str(), entries);
  }
  DebugMsg("Backup: %d files in %s", entries, path.c_str());
  InfoMsg("Backup of %d files saved in %s", entries, full.c_str());
  return 0;
}
