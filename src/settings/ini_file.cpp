// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_file.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/messages.h"
#include "base/clock.h"
#include "base/work_dir.h"

// Reads text settings files line by line and provides the first and last steps of rewriting one.
// BeginIniRewrite opens the old file and a new one with its header, the caller fills the new one,
// and ReplaceIniFile flushes, closes and renames it over the old. Closing the old file after a
// successful begin is left to the caller. The number scanners go through NumberStart, which tells
// a missing number from a zero before the C library converts anything.
void WriteIniHeader(FILE* f) { fprintf(f, ";;; \n;;; TAVOX.INI %s;;; \n", CTimeNow().c_str()); }

bool ReadIniLine(FILE* f, std::string& line) {
  line.clear();
  int c;
  while ((c = fgetc(f)) != EOF) {
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  if (line.empty()) return false;
  // This follows the end-of-file test, so a line beginning with a NUL comes back empty but still
  // counts as read.
  if (size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
  return true;
}

void CopyRest(FILE* from, FILE* to) {
  char buf[8192];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, from)) > 0) fwrite(buf, 1, n, to);
}

void LowerCase(std::string& text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void StripLineEnd(std::string& text) {
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
}

namespace {
// Returns the text from its sign on, or null when no digit follows; strtoll alone would give 0 for
// "abc" and for "-".
const char* NumberStart(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  return std::isdigit(static_cast<unsigned char>(*p)) ? text : nullptr;
}
}  // namespace

// Text behind the digits is ignored, so "12abc" gives 12. 4294967295 gives -1. On false, value
// keeps what it had.
bool ScanSigned(const char* text, int32_t& value) {
  const char* start = NumberStart(text);
  if (!start) return false;
  // strtoull negates in unsigned arithmetic, so the low 32 bits are what %d would store.
  value = static_cast<int32_t>(static_cast<uint32_t>(strtoull(start, nullptr, 10)));
  return true;
}

// 4294967297 stays itself here, while ScanSigned would wrap it to 1 and let it pass a range check.
bool ScanWide(const char* text, int64_t& value) {
  const char* start = NumberStart(text);
  if (!start) return false;
  value = strtoll(start, nullptr, 10);
  return true;
}

std::string SectionName(const std::string& header) {
  size_t begin = header.find('[');
  begin = begin == std::string::npos ? 0 : begin + 1;
  // Without a "]" the rest of the line is taken, and the trimming below removes its line feed: "[
  // Modem" gives "modem".
  size_t end = header.find(']', begin);
  std::string name = header.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
  size_t lead = 0;
  while (lead < name.size() && std::isspace(static_cast<unsigned char>(name[lead]))) ++lead;
  name.erase(0, lead);
  LowerCase(name);
  return name;
}

bool ScanUnsigned(const char* text, uint32_t& value) {
  int32_t v = 0;
  if (!ScanSigned(text, v)) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

int BeginIniRewrite(const std::string& file_name, IniRewrite& r) {
  r.old_path = WorkPath(file_name);
  r.new_path = WorkPath(kNewIniFile);
  r.old_file = fopen(r.old_path.c_str(), "r");
  // A file that is not there yet is simply made.
  if (!r.old_file && errno != ENOENT)
    ErrorMsg("Can't open old directory file \"%s\" for reading.", r.old_path.c_str());
  r.new_file = fopen(r.new_path.c_str(), "w");
  if (!r.new_file) {
    if (r.old_file) fclose(r.old_file);
    r.old_file = nullptr;
    return ErrorMsg("Can't open new directory file \"%s\" for writing.", r.new_path.c_str());
  }
  WriteIniHeader(r.new_file);
  return 0;
}

IniReplace ReplaceIniFile(FILE* new_file, const std::string& new_path, const std::string& old_path,
                          const std::string& backup_path, bool old_exists) {
  IniReplace r;
  bool written = fflush(new_file) == 0 && !ferror(new_file) && fsync(fileno(new_file)) == 0;
  // Kept at once, because the fclose below may change errno. That fclose runs even after a failed
  // write, so the new file is closed on every path.
  int write_errno = errno;
  if (fclose(new_file) != 0 && written) {
    written = false;
    write_errno = errno;
  }
  if (!written) {
    r.failed = IniReplace::kWrite;
    r.error = write_errno;
    return r;
  }
  if (old_exists) {
    // link refuses a name that exists, so the previous backup has to go first; having none is no
    // error.
    if (unlink(backup_path.c_str()) != 0 && errno != ENOENT) {
      r.failed = IniReplace::kBackupRemove;
      r.error = errno;
      return r;
    }
    // A hard link gives the old contents a second name while the first stays in place. The copy
    // serves where linking fails, as on file systems without hard links.
    if (link(old_path.c_str(), backup_path.c_str()) != 0) {
      std::error_code ec;
      std::filesystem::copy_file(old_path, backup_path, std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) {
        r.failed = IniReplace::kBackup;
        r.error = ec.value();
        return r;
      }
    }
  }
  if (rename(new_path.c_str(), old_path.c_str()) != 0) {
    r.failed = IniReplace::kRename;
    r.error = errno;
  }
  return r;
}
