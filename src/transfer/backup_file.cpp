// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/backup_file.h"

#include <cstdio>

namespace {
// Packs instrument files into one backup and takes such bytes apart again. AppendBackupEntry
// writes the layout that ParseBackupFile walks, so the two must change together. The parser
// records where each content lies instead of copying it, and names quoted in its messages pass
// through PrintableName. DirlistNames uses IsBackupName to sort the lines of a file list into
// usable and refused names.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Reads four bytes, lowest first: 10 27 00 00 (hex) gives 10000. There is no bounds check, so at +
// 3 must lie inside `bytes`; ParseBackupFile tests that before the call.
uint32_t Le32(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return v;
}
}  // namespace

bool IsBackupName(std::string_view name) {
  if (name.empty() || name.size() > kBackupNameSize) return false;
  for (unsigned char c : name)
    if (IsControl(c)) return false;
  return true;
}

std::vector<std::string> DirlistNames(std::string_view list, std::vector<std::string>* refused) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    if (end == std::string_view::npos) end = list.size();
    std::string_view line = list.substr(at, end - at);
    // Steps one past the end when the last line has no LF; the loop test then stops, so find and
    // substr are not reached with that position.
    at = end + 1;
    // The reply's own line end is no part of the last name.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (IsBackupName(line))
      names.emplace_back(line);
    else if (refused)
      refused->emplace_back(line);
  }
  return names;
}

void AppendBackupEntry(std::string& file, std::string_view name, std::string_view content) {
  file.append(name);
  file += '\0';
  const uint32_t length = static_cast<uint32_t>(content.size());
  for (int i = 0; i < 4; i++) file += static_cast<char>(length >> (8 * i) & 0xFF);
  file.append(content);
}

bool ParseBackupFile(std::string_view bytes, std::vector<BackupEntry>* entries, std::string* why) {
  entries->clear();
  size_t at = 0;
  while (at < bytes.size()) {
    const int number = static_cast<int>(entries->size()) + 1;
    size_t zero = bytes.find('\0', at);
    if (zero == std::string_view::npos) {
      *why = "entry " + std::to_string(number) + " has no end to its name";
      return false;
    }
    std::string_view name = bytes.substr(at, zero - at);
    if (name.empty() || name.size() > kDirlistSize) {
      *why = "entry " + std::to_string(number) + " has no file name";
      return false;
    }
    for (unsigned char c : name)
      if (IsControl(c)) {
        *why = "entry " + std::to_string(number) + " has a name with control characters";
        return false;
      }
    // `zero` is an index inside `bytes`, so this subtraction cannot wrap below zero.
    if (bytes.size() - zero - 1 < 4) {
      *why = "entry " + std::to_string(number) + " (" + PrintableName(name) + ") ends before its length";
      return false;
    }
    const uint32_t length = Le32(bytes, zero + 1);
    const size_t content = zero + 5;
    // Compares with what is left instead of adding content + length, a sum that could overflow
    // where size_t has 32 bits.
    if (bytes.size() - content < length) {
      *why = "entry " + std::to_string(number) + " (" + PrintableName(name) + ") is cut: " +
             std::to_string(bytes.size() - content) + " of " + std::to_string(length) + " bytes";
      return false;
    }
    // An entry of length 0 is valid; the next one then starts right after its length field.
    entries->push_back(BackupEntry{std::string(name), content, length});
    at = content + length;
  }
  if (entries->empty()) {
    *why = "it holds no entries";
    return false;
  }
  return true;
}

std::string PrintableName(std::string_view name) {
  std::string text;
  for (unsigned char c : name) {
    if (IsControl(c) || c == '\\') {
      char hex[8];
      // A name made of A, LF and B prints as A\x0AB. The backslash itself becomes \x5C, so an
      // escape cannot be confused with literal text.
      snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}
