// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/directory.h"

#include <cstring>
#include <set>

#include "base/messages.h"
#include "base/product.h"
#include "base/work_dir.h"
#include "base/fixed_text.h"
#include "settings/com_ports.h"
#include "links/serial_kit.h"
#include "settings/ini_file.h"
#include "settings/preferences.h"

// Reads the [Directory] section of an ini file into a fixed table of slots, writes it back, and
// copies a chosen location into the line settings and preferences used for connecting. Filled
// slots stand in front without a gap: counting, searching and saving stop at the first empty one,
// so adding takes the first free slot and deleting closes up the rest. Locations beyond the table
// travel as plain text from a load to the next save. The table, that text and the counter for
// untitled names are shared by the functions here, with no lock of their own.
std::array<std::unique_ptr<DirectoryEntry>, kDirectorySlots> dialing_directory;

namespace {
// The number for the next "Untitled-NN" name. Entries read from a file use one up too, before
// their real name replaces it: after a load of three locations the counter stands at 4 or more.
int untitled_count = 0;

// The [Directory] lines from the first location the table had no slot for, as they stand in the
// file; a save writes them back behind the table's entries.
std::string unloaded_lines;
// Counts the location= lines the table had no slot for. Above 0 it also tells the load loop to
// collect every further line of the section as text.
int unloaded_count = 0;

// The speeds a serial line can be set to.
constexpr long kLineSpeeds[] = {50,     75,     110,    134,     150,     200,     300,     600,
                                1200,   1800,   2400,   4800,    9600,    19200,   38400,   57600,
                                115200, 230400, 460800, 500000,  576000,  921600,  1000000, 1152000,
                                1500000, 2000000, 2500000, 3000000, 3500000, 4000000};

// The default directory's number and addresses: a test line with four analysers.
constexpr int32_t kDefaultPolls[] = {1, 2, 3, 4};
// The banner's product name is in capitals; a location reads better as a plain name.
constexpr const char* kDefaultLocation = "Tavox";

// The index is the value stored in hand_shake, so the order must stay: loading turns the word into
// its index and saving turns the index back into the word.
const char* const kHandShakeWords[] = {"none", "xon_xoff", "rts_cts", "dtr_dsr"};

// "key=" at the very start of the line; the value after it, or null.
const char* Value(const std::string& line, const char* key) {
  // A line shorter than the key compares unequal and gives null. The result points into the line
  // itself, so it must not be used after the line has changed.
  size_t n = strlen(key);
  return line.compare(0, n, key) == 0 ? line.c_str() + n : nullptr;
}

template <typename T>
void ScanInto(const char* v, T& field) {
  // The field keeps its value when the text holds no number.
  int32_t n;
  if (ScanSigned(v, n)) field = static_cast<T>(n);
}

bool LineSpeed(int64_t baud) {
  for (long s : kLineSpeeds)
    if (s == baud) return true;
  return false;
}

// Whether a location's line settings can be set up on a serial line: what is not possible is
// reported when the directory is read and replaced by the untitled entry's value, so that what
// the dialog shows is what connecting uses.
const char* LineSettingProblem(const char* key, int64_t n) {
  // FormatFlags is called only for its verdict here; the flags it fills in are dropped. Each
  // setting is tested alone, with ordinary values for the others. The 0-99 test comes first so
  // that the cast to int cannot change the number.
  unsigned flags;
  if (strcmp(key, "com_port") == 0) return n >= 1 && n <= 8 ? nullptr : "is not a port 1-8";
  if (strcmp(key, "baud_rate") == 0) return LineSpeed(n) ? nullptr : "is not a speed a serial line runs at";
  if (strcmp(key, "data_bits") == 0)
    return n >= 0 && n <= 99 && FormatFlags('N', static_cast<int>(n), 1, &flags) == 0 ? nullptr : "is not 5-8";
  if (strcmp(key, "stop_bits") == 0)
    return n >= 0 && n <= 99 && FormatFlags('N', 8, static_cast<int>(n), &flags) == 0 ? nullptr : "is not 1 or 2";
  if (strcmp(key, "hand_shake") == 0)
    return n >= 0 && n <= 3 ? nullptr : "is not none, xon_xoff, rts_cts or dtr_dsr (0-3)";
  // A null result means the value can be used, and a key without a test of its own gets it too.
  return nullptr;
}

// Reads a line setting of the current location; what cannot be used is said, and the field keeps
// its value.
void ReadLineSetting(const std::string& path, const DirectoryEntry& e, const char* key, const char* v,
                     int32_t& field) {
  // Read and tested at 64 bits, narrowed only afterwards: com_port=4294967297 is refused, where an
  // early cast would have made it port 1.
  int64_t n;
  const char* why = ScanWide(v, n) ? LineSettingProblem(key, n) : "is not a number";
  if (!why) {
    field = static_cast<int32_t>(n);
    return;
  }
  // The value named as used instead is what the field already holds: the untitled entry's, or that
  // of an earlier line with the same key.
  WarningMsg("%s: location \"%s\": %s=%s %s; %d is used instead.", path.c_str(), e.location.c_str(), key, v, why,
             field);
}
}  // namespace

void ClearDirectory() {
  for (auto& slot : dialing_directory) slot.reset();
  unloaded_lines.clear();
  unloaded_count = 0;
}

int UnloadedLocations() { return unloaded_count; }

void ResetUntitledCount() { untitled_count = 0; }

void InitUntitledEntry(DirectoryEntry& e) {
  char name[32];
  // Two digits are the least, not the most: after Untitled-99 comes Untitled-100.
  snprintf(name, sizeof name, "Untitled-%02d", untitled_count++);
  // The whole entry is replaced, so a reused slot carries nothing over from the location it held
  // before.
  e = DirectoryEntry();
  e.location = name;
}

void InitDefaultEntry(DirectoryEntry& e) {
  e = DirectoryEntry();
  // Named after the program, with no number to dial: a new user's first location is a local line.
  e.location = kDefaultLocation;
  size_t i = 0;
  for (int32_t a : kDefaultPolls) e.polling_configuration[i++] = a;
  // The list ends at -1, not at the array's end: the four addresses take slots 0 to 3 and the mark
  // goes into slot 4.
  e.polling_configuration[i] = -1;
}

const char* HandShakeWord(int32_t hand_shake) {
  // A value outside 0-3 becomes "none", so the table is not read out of bounds and the file gets a
  // word that loading knows.
  return hand_shake >= 0 && hand_shake <= 3 ? kHandShakeWords[hand_shake] : "none";
}

int DirectoryCount() {
  // The bound is tested before the slot is looked at, so a full table gives kDirectorySlots.
  int n = 0;
  while (n < kDirectorySlots && dialing_directory[n]) ++n;
  return n;
}

// Checks a typed list without storing it and returns the first problem as a message, or an empty
// string when there is none. A text that is empty or all blanks passes.
std::string PollingListProblem(const std::string& text) {
  size_t count = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    const std::string item = text.substr(i, j - i);
    i = j;
    // The item has at least one character, as it starts at a non-blank. At most three digits also
    // means std::stoi below can neither throw nor overflow; "-1" fails on its sign, "007" passes
    // as 7.
    const bool digits = item.size() <= 3 && item.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoi(item) > 127)
      return "\"" + item.substr(0, 20) + "\" is not an address: addresses are numbers from 0 to 127, separated by blanks.";
    // One slot stays free for the -1 mark. Repeated addresses count each time here, although
    // ParsePollingList drops them later.
    if (++count > DirectoryEntry::kPollSlots - 1) return "At most 99 addresses can be polled.";
  }
  return {};
}

// Fills the list in the order given, each address once: "3 1 3 x 2" becomes 3, 1, 2, -1. An empty
// text leaves the list as it was, while a text with no number in it leaves only the end mark.
// Slots behind the mark keep their old contents.
void ParsePollingList(const char* text, std::array<int32_t, DirectoryEntry::kPollSlots>& list) {
  if (*text == 0) return;
  std::array<int32_t, DirectoryEntry::kPollSlots> parsed;
  size_t n = 0;
  const char* p = text;
  while (*p == ' ') ++p;
  // Stops one short of the array, so the end mark written last has room even when no address
  // repeats.
  while (*p && n < parsed.size() - 1) {
    int32_t v;
    // An item that is not a number is skipped rather than read as a stray address.
    if (ScanSigned(p, v)) parsed[n++] = v;
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
  }
  // insert() reports true only for an address not seen before, so the first of several equal ones
  // keeps its place.
  std::set<int32_t> seen;
  size_t out = 0;
  for (size_t i = 0; i < n; ++i)
    if (seen.insert(parsed[i]).second) list[out++] = parsed[i];
  list[out] = -1;
}

int LoadDirectory(const std::string& file_name, bool announce) {
  ResetUntitledCount();
  // Done before the file is opened, so there is an entry in slot 0 even when opening fails.
  // Otherwise a failed open leaves the loaded entries as they are.
  if (!dialing_directory[0]) {
    for (auto& slot : dialing_directory) slot.reset();
    dialing_directory[0] = std::make_unique<DirectoryEntry>();
    InitUntitledEntry(*dialing_directory[0]);
  }
  const std::string path = WorkPath(file_name);
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return ErrorMsg("Can't open dialing directory file \"%s\" for reading.", path.c_str());
  DebugMsg("Directory file %s opened", path.c_str());

  DirectoryEntry* current = dialing_directory[0].get();
  InitUntitledEntry(*current);
  // The slot of the location being read; -1 until the first location= line.
  int last = -1;
  unloaded_lines.clear();
  unloaded_count = 0;
  std::string line;
  while (ReadIniLine(f, line)) {
    // Only the search for the header ignores case. The lines after it are read as written, so keys
    // must be in small letters and names keep their capitals.
    LowerCase(line);
    if (line.find("[directory]") != std::string::npos) break;
  }
  while (ReadIniLine(f, line)) {
    // A later section header ends the directory: that section is someone else's.
    if (line.starts_with('[')) break;
    const char* v = line.starts_with("location=") ? line.c_str() + 9 : nullptr;
    // last + 1 is the slot this location would need.
    if (v && last + 1 >= kDirectorySlots) {
      // A location beyond the table is kept as text, with everything after it, for the next save.
      if (unloaded_count == 0) {
        std::string name = line.substr(9);
        StripLineEnd(name);
        ErrorMsg("Dialing directory \"%s\" holds more than %d locations; \"%s\" and those after it were not loaded. "
                 "They stay in the file as they are.",
                 path.c_str(), kDirectorySlots, name.c_str());
      }
      ++unloaded_count;
    }
    // Stands before StripLineEnd and the comment test, so blank lines, comments and line ends are
    // kept too and a save can write the text back exactly.
    if (unloaded_count > 0) {
      unloaded_lines += line;
      continue;
    }
    StripLineEnd(line);
    if (line.starts_with("//") || line.starts_with(';')) continue;
    // The value is looked up again because the line was stripped since the first look.
    if ((v = Value(line, "location="))) {
      ++last;
      if (!dialing_directory[last]) dialing_directory[last] = std::make_unique<DirectoryEntry>();
      current = dialing_directory[last].get();
      InitUntitledEntry(*current);
      current->location = CutText(v, kLocationCap);
      DebugMsg("Loading \"%s\" into %d", current->location.c_str(), last);
      continue;
    }
    // Keys before the first location would fill slot 0, which that location starts afresh.
    if (last < 0) continue;
    // Captures v and current by reference: it uses the value found by the condition of the branch
    // that calls it, for the location being read then.
    auto setting = [&](const char* key, int32_t& field) { ReadLineSetting(path, *current, key, v, field); };
    if ((v = Value(line, "phone_number="))) {
      current->phone_number = CutText(v, kPhoneNumberCap);
    } else if ((v = Value(line, "autodial_modem="))) {
      ScanInto(v, current->autodial_modem);
    } else if ((v = Value(line, "autopoll_inst="))) {
      ScanInto(v, current->autopoll_inst);
    } else if ((v = Value(line, "com_port="))) {
      setting("com_port", current->com_port);
    } else if ((v = Value(line, "baud_rate="))) {
      setting("baud_rate", current->baud_rate);
    } else if ((v = Value(line, "data_bits="))) {
      setting("data_bits", current->data_bits);
    } else if ((v = Value(line, "stop_bits="))) {
      setting("stop_bits", current->stop_bits);
    } else if ((v = Value(line, "hand_shake="))) {
      // The words are what the file holds; numbers are what older files hold.
      bool word = false;
      // Only the whole word counts. Anything else goes on as a number, so "rts_cts" and "2" both
      // store 2.
      for (int i = 0; i < 4; ++i)
        if (strcmp(v, kHandShakeWords[i]) == 0) {
          current->hand_shake = i;
          word = true;
        }
      if (!word) setting("hand_shake", current->hand_shake);
    } else if ((v = Value(line, "modem_flag="))) {
      ScanInto(v, current->modem_flag);
    } else if ((v = Value(line, "parity="))) {
      unsigned flags;
      // An empty value is turned away before FormatFlags sees it. Only the first character is
      // tested and stored.
      if (*v && FormatFlags(*v, 8, 1, &flags) == 0) {
        current->parity = *v;
      } else {
        WarningMsg("%s: location \"%s\": parity=%s is not N, E, O, M or S; %c is used instead.", path.c_str(),
                   current->location.c_str(), v, current->parity);
      }
    } else if ((v = Value(line, "polling_configuration="))) {
      ParsePollingList(v, current->polling_configuration);
    }
  }
  fclose(f);

  // Reached with -1 when the section is absent or has no location= line.
  if (last < 0) {
    InfoMsg("No dialing directory found -- saving default version.");
    InitDefaultEntry(*dialing_directory[0]);
    SaveDirectory(kIniFile);
    return 0;
  }
  // Frees what a longer directory loaded earlier left behind: with two locations read, last is 1
  // and the slots from 2 on are emptied.
  for (int i = last + 1; i < kDirectorySlots; ++i) {
    if (dialing_directory[i]) {
      DebugMsg("Freeing directory slot %d", i);
      dialing_directory[i].reset();
    }
  }
  if (announce) InfoMsg("Dialing directory loaded from %s", file_name.c_str());
  return 0;
}

namespace {
// The location line must come first, because loading starts a new entry there and gives the keys
// after it to that entry.
void WriteEntry(FILE* f, const DirectoryEntry& e) {
  fprintf(f, "location=%s\n", e.location.c_str());
  fprintf(f, "com_port=%d\n", e.com_port);
  fprintf(f, "baud_rate=%d\n", e.baud_rate);
  fprintf(f, "data_bits=%d\n", e.data_bits);
  fprintf(f, "stop_bits=%d\n", e.stop_bits);
  fprintf(f, "parity=%c\n", e.parity);
  fprintf(f, "hand_shake=%s\n", HandShakeWord(e.hand_shake));
  fprintf(f, "modem_flag=%d\n", e.modem_flag ? 1 : 0);
  fprintf(f, "autodial_modem=%d\n", e.autodial_modem ? 1 : 0);
  fprintf(f, "autopoll_inst=%d\n", e.autopoll_inst ? 1 : 0);
  fprintf(f, "phone_number=%s\n", e.phone_number.c_str());
  fprintf(f, "polling_configuration=");
  // The end mark is not written; ParsePollingList puts it back on loading.
  for (int i = 0; i < 100 && e.polling_configuration[i] != -1; ++i) fprintf(f, "%d ", e.polling_configuration[i]);
  fprintf(f, "\n\n");
}

// The banner is three lines: the title at index 1, between two lines that must match exactly, line
// end included.
bool IsHeaderLine(const std::string& line, int index) {
  if (index == 1) return line.find(";;; TAVOX.INI") != std::string::npos;
  return line == ";;; \n";
}
}  // namespace

// Rewrites the file in order: the old text up to the [Directory] header, the table's entries, the
// locations kept as text, then the old file's later sections. The old directory lines themselves
// are passed over, so the table must hold all that is to remain.
int SaveDirectory(const std::string& file_name) {
  IniRewrite file;
  if (BeginIniRewrite(file_name, file) != 0) return -1;
  bool header_seen = false;
  if (file.old_file) {
    std::string line;
    // Banner lines among the first three are not copied. The others are, and since one of them may
    // already be the header, the search for it starts here.
    for (int i = 0; i < 3 && ReadIniLine(file.old_file, line); ++i)
      if (!IsHeaderLine(line, i)) {
        // The test works on a copy, so the line goes out with its capitals.
        std::string lower = line;
        LowerCase(lower);
        fputs(line.c_str(), file.new_file);
        if (lower.find("[directory]") != std::string::npos) {
          header_seen = true;
          break;
        }
      }
    while (!header_seen && ReadIniLine(file.old_file, line)) {
      fputs(line.c_str(), file.new_file);
      LowerCase(line);
      header_seen = line.find("[directory]") != std::string::npos;
    }
  }
  // With no old file, or none with the header, the section starts at the end of what was copied.
  if (!header_seen) fprintf(file.new_file, "\n[Directory]\n");
  for (int i = 0; i < kDirectorySlots && dialing_directory[i]; ++i) {
    DebugMsg("Saving entry %d \"%s\"", i, dialing_directory[i]->location.c_str());
    WriteEntry(file.new_file, *dialing_directory[i]);
  }
  // The locations the table had no room for, unchanged, in their place behind the others.
  fputs(unloaded_lines.c_str(), file.new_file);
  if (file.old_file) {
    // Sections after the directory are someone else's: kept as they are.
    std::string line;
    bool later = false;
    while (ReadIniLine(file.old_file, line)) {
      // Stays true from the first section header on, so every line after it is copied, not only
      // the headers.
      later = later || line.starts_with('[');
      if (later) fputs(line.c_str(), file.new_file);
    }
    fclose(file.old_file);
  }

  const std::string backup_path = WorkPath(kIniBackup);
  IniReplace r = ReplaceIniFile(file.new_file, file.new_path, file.old_path, backup_path, file.old_file != nullptr);
  // The cases name the step that failed: writing the new file, removing the previous backup,
  // renaming the old file to the backup, or renaming the new file into place.
  switch (r.failed) {
    case IniReplace::kDone: return 0;
    case IniReplace::kWrite:
      return ErrorMsg("Trouble writing \"%s\": %s", file.new_path.c_str(), strerror(r.error));
    case IniReplace::kBackupRemove:
      return ErrorMsg("Trouble removing \"%s\" error %d", backup_path.c_str(), r.error);
    case IniReplace::kBackup:
      return ErrorMsg("Trouble renaming \"%s\" to \"%s\", error %d", file.old_path.c_str(), backup_path.c_str(), r.error);
    case IniReplace::kRename:
      return ErrorMsg("Trouble renaming \"%s\" to \"%s\" error %d", file.new_path.c_str(), file.old_path.c_str(), r.error);
  }
  return 0;
}

// The line settings of the location applied last; ApplyDirectoryEntry fills them in.
LineSettings location_line;

// The slot must be in range and filled, as it is used without a test; FindDirectoryEntry passes
// only such slots.
int ApplyDirectoryEntry(int slot) {
  const DirectoryEntry& e = *dialing_directory[slot];
  location_line.com_port = e.com_port;
  location_line.baud = e.baud_rate;
  location_line.data = e.data_bits;
  location_line.stop = e.stop_bits;
  location_line.parity = e.parity;
  location_line.hand_shake = e.hand_shake;
  location_line.modem_flag = e.modem_flag != 0;
  prefs.autodial = e.autodial_modem;
  prefs.autopoll = e.autopoll_inst;
  prefs.dial_number = CutText(e.phone_number, kDialNumberCap);
  // Copies the whole length, so the -1 mark comes along with the addresses.
  for (size_t i = 0; i < prefs.poll_list.size(); ++i) prefs.poll_list[i] = e.polling_configuration[i];
  return 0;
}

// Applies the first location whose name matches exactly, capitals included. Without a match it
// reports an error; with `update` it then applies slot 0 and puts that name into `name`, otherwise
// the settings in use stay and the result is still 0. Only an empty table gives -1.
int FindDirectoryEntry(std::string& name, bool update) {
  for (int i = 0; i < kDirectorySlots && dialing_directory[i]; ++i)
    if (dialing_directory[i]->location == name) return ApplyDirectoryEntry(i);
  ErrorMsg("Unable to locate entry \"%s\".", name.c_str());
  if (dialing_directory[0]) {
    if (update) {
      name = CutText(dialing_directory[0]->location, kDirectoryEntryCap);
      return ApplyDirectoryEntry(0);
    }
    return 0;
  }
  if (update) name = "None";
  return -1;
}

// Returns the new entry's slot, which is the old count because the filled slots have no gap.
int AddDirectoryEntry() {
  int n = DirectoryCount();
  if (n >= kDirectorySlots)
    return ErrorMsg("The dialing directory is full: it holds %d locations. Delete one before adding another.",
                    kDirectorySlots);
  dialing_directory[n] = std::make_unique<DirectoryEntry>();
  InitUntitledEntry(*dialing_directory[n]);
  return n;
}

// Later entries move down one, so slot numbers above the deleted one change: deleting 1 of 4 moves
// 2 to 1 and 3 to 2. A slot outside the filled ones is ignored.
void DeleteDirectoryEntry(int slot) {
  int n = DirectoryCount();
  if (slot < 0 || slot >= n) return;
  for (int i = slot; i < n - 1; ++i) dialing_directory[i] = std::move(dialing_directory[i + 1]);
  // Needed when the last entry is the one deleted, as the loop then moves nothing; after a move
  // this slot is already empty.
  dialing_directory[n - 1].reset();
}
