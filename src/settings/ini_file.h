// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdio>
#include <cstdint>
#include <string>

// Helpers shared by the two writers and readers of tavox.ini.

inline constexpr const char* kNewIniFile = "new-tavox.ini";
inline constexpr const char* kIniBackup = "tavox.in~";

// The three header lines both writers start the file with.
void WriteIniHeader(FILE* f);

// Reads one whole line, line feed included; false at the end of the file. The text stops at
// a NUL byte, as the C library's string functions would see it.
bool ReadIniLine(FILE* f, std::string& line);

// Copies the rest of a file unchanged.
void CopyRest(FILE* from, FILE* to);

// Lower-cases a text in place (ASCII letters only, as the C library does in the C locale).
void LowerCase(std::string& text);

// Removes one trailing line feed, and the carriage return before it of a file written on
// Windows.
void StripLineEnd(std::string& text);

// Scans a signed or unsigned decimal after optional blanks, as scanf's %d / %u do; false when no
// number stands there. The result keeps the low 32 bits.
bool ScanSigned(const char* text, int32_t& value);
bool ScanUnsigned(const char* text, uint32_t& value);
// The same scan without cutting to 32 bits (saturating), for checking a value's range.
bool ScanWide(const char* text, int64_t& value);

// The lower-case name of a section header line ("[Modem] ; note" gives "modem").
std::string SectionName(const std::string& header);

// The two files of a rewrite of tavox.ini: the old one to copy from (null when it could not be
// opened, which is reported) and the new one, already holding the header.
struct IniRewrite {
  std::string old_path, new_path;
  FILE* old_file = nullptr;
  FILE* new_file = nullptr;
};
// 0, or -1 (reported) when the new file cannot be created; then nothing is open.
int BeginIniRewrite(const std::string& file_name, IniRewrite& r);

// Puts the new file in place of the old one without a moment in which no settings file exists:
// the new file is flushed to disk, the backup becomes a link to (or copy of) the old file, and one
// atomic rename replaces the old file.
struct IniReplace {
  enum Step { kDone, kWrite, kBackupRemove, kBackup, kRename } failed = kDone;
  int error = 0;  // errno of the failed step
};
IniReplace ReplaceIniFile(FILE* new_file, const std::string& new_path, const std::string& old_path,
                          const std::string& backup_path, bool old_exists);
