// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The configuration backup file (.tbf): one entry per instrument file, in the instrument's order,
// without a file header. An entry is the file name and a zero byte, the content length as a
// 32-bit little-endian number, and the content. Also the file list an instrument sends, whose
// names only ever become arguments of "Send File".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kDirlistSize = 255;   // characters of the file list that are used
inline constexpr size_t kBackupNameSize = 39;  // the longest name "Send File" takes
inline constexpr size_t kMaxRestoreSize = 64 * 1024 * 1024;

// A name "Send File" may carry: 1..39 characters, no control characters.
bool IsBackupName(std::string_view name);

// The names of a file list: one per line (lines end at LF), each without its line end (CR, LF);
// empty lines are skipped. Lines that are no acceptable name go to `refused`.
std::vector<std::string> DirlistNames(std::string_view list, std::vector<std::string>* refused);

void AppendBackupEntry(std::string& file, std::string_view name, std::string_view content);

struct BackupEntry {
  std::string name;
  size_t offset = 0;  // of the content in the file
  uint32_t length = 0;
};
// Reads the entries of a backup file: true when the bytes are whole entries and at least one;
// else false with `why` in words.
bool ParseBackupFile(std::string_view bytes, std::vector<BackupEntry>* entries, std::string* why);

// A name as messages show it: control characters as \xNN.
std::string PrintableName(std::string_view name);
