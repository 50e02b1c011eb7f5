// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "base/line_settings.h"
#include <array>
#include <cstdint>
#include <memory>
#include <string>

// One location of the dialing directory.
struct DirectoryEntry {
  static constexpr int kPollSlots = 256;
  std::string location;  // 128
  int32_t com_port = 1;
  int32_t baud_rate = 9600;
  int32_t data_bits = 8;
  int32_t stop_bits = 1;
  char parity = 'N';
  int32_t hand_shake = 0;
  uint8_t modem_flag = 0;
  uint8_t autodial_modem = 0;
  uint8_t autopoll_inst = 0;
  std::string phone_number;  // 128
  std::array<int32_t, kPollSlots> polling_configuration = EmptyList();

  static std::array<int32_t, kPollSlots> EmptyList() {
    std::array<int32_t, kPollSlots> list;
    list.fill(-1);
    return list;
  }
};

inline constexpr size_t kLocationCap = 128;
inline constexpr size_t kPhoneNumberCap = 128;
inline constexpr int kDirectorySlots = 256;

// The table of locations: entries fill slots 0 .. n-1 without gaps.
extern std::array<std::unique_ptr<DirectoryEntry>, kDirectorySlots> dialing_directory;

void InitUntitledEntry(DirectoryEntry& e);
void InitDefaultEntry(DirectoryEntry& e);

// Fills the table from the [Directory] section, which ends at the file's end or at a later section
// header. A line setting no serial line can have is reported and the untitled entry's value used.
int LoadDirectory(const std::string& file_name, bool announce);
// Rewrites the file: what stands before [Directory] and the sections after it are kept, the table's
// entries replace the loaded ones, and the locations a load had no room for follow them unchanged.
int SaveDirectory(const std::string& file_name);
int FindDirectoryEntry(std::string& name, bool update);
// Makes a location the current one: its preferences, and its line settings in location_line.
// The line itself takes them only when they are handed to it (PostLineSettings).
int ApplyDirectoryEntry(int slot);
// The current location's line settings, on the window thread.
extern LineSettings location_line;

// Empties the table and forgets the locations a load had no room for.
void ClearDirectory();
// Locations of the file beyond the table's 256 slots: not loaded, kept as text, and written back
// unchanged behind the table's entries by every save.
int UnloadedLocations();

// Number of entries (index of the first empty slot).
int DirectoryCount();
// Adds an untitled entry in the first empty slot; its index, or -1 (with a message) when full.
int AddDirectoryEntry();
// Frees slot i and closes the gap.
void DeleteDirectoryEntry(int slot);

// What a typed polling list may hold: addresses 0-127 separated by blanks, at most 99 of them.
// "" when `text` is such a list (or empty), else what is wrong with it, naming the first bad item.
std::string PollingListProblem(const std::string& text);

// Parses a polling list text into list (ended by -1), without duplicates; empty text leaves it.
void ParsePollingList(const char* text, std::array<int32_t, DirectoryEntry::kPollSlots>& list);
// The handshake word written to the file.
const char* HandShakeWord(int32_t hand_shake);
// Clears the running count of untitled names (each load starts it again).
void ResetUntitledCount();
