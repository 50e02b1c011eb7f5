// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "links/port.h"
#include "settings/directory.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
// Fixture for tests that share program-wide state: the directory table, the port pointer, the
// preferences and the line settings. The table is emptied before and after each test, so no entry
// carries over into the next one.
class Directory : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    ClearDirectory();
    // the_port borrows the fixture's own member, so TearDown sets it back to null before that
    // member is destroyed.
    the_port = &port;
  }
  void TearDown() override {
    the_port = nullptr;
    ClearDirectory();
  }
  // Gives a slot's poll list as the tests compare it: the ids up to the first -1, or the whole
  // list if it holds no -1. The slot must be filled, since it is dereferenced unchecked.
  std::vector<int32_t> Polls(int slot) {
    std::vector<int32_t> out;
    for (int32_t a : dialing_directory[slot]->polling_configuration) {
      if (a == -1) break;
      out.push_back(a);
    }
    return out;
  }
  vekPort port;
  TempWorkDir dir;
  ScriptedQuestions ask;
};

TEST_F(Directory, LoadsEntriesWithTheReadingRules) {
  dir.Write("tavox.ini",
            "[General]\nrawflags=1\n[Directory]\n"
            "com_port=4\n"  // before any location: re-initialised by the first one
            "location=Home\ncom_port=2\nbaud_rate=300\nparity=E\nhand_shake=rts_cts\nmodem_flag=1\n"
            "phone_number=555 0100\npolling_configuration= 5 7  7 5 12\n"
            "\n; comment\n"
            "location=Lab\nbaud_rate=fast\nhand_shake=1\nautodial_modem=1\nautopoll_inst=1\nparity= \n"
            "polling_configuration=\n"
            "location=Roof\nhand_shake=xon_xoff\nstop_bits=2\npolling_configuration=3 x 4\n");
  // With true a good load is announced in a box, checked at the end of this test. With false the
  // load is silent unless it has a warning or an error to give.
  ASSERT_EQ(0, LoadDirectory("tavox.ini", true));
  ASSERT_EQ(3, DirectoryCount());
  const DirectoryEntry& home = *dialing_directory[0];
  EXPECT_EQ("Home", home.location);
  EXPECT_EQ(2, home.com_port);
  EXPECT_EQ(300, home.baud_rate);
  EXPECT_EQ('E', home.parity);
  // The file gives hand shaking as a word or a digit: rts_cts reads as 2 and xon_xoff as 1, while
  // Lab's plain 1 stays 1.
  EXPECT_EQ(2, home.hand_shake);
  EXPECT_EQ(1, home.modem_flag);
  EXPECT_EQ("555 0100", home.phone_number);
  // Repeated ids are dropped and the first of each keeps its place: "5 7  7 5 12" becomes 5, 7,
  // 12.
  EXPECT_EQ((std::vector<int32_t>{5, 7, 12}), Polls(0));
  const DirectoryEntry& lab = *dialing_directory[1];
  EXPECT_EQ(9600, lab.baud_rate);  // not a number: the field stays
  EXPECT_EQ(1, lab.hand_shake);
  EXPECT_EQ('N', lab.parity);  // a blank is no parity a line can have
  EXPECT_TRUE(Polls(1).empty());
  EXPECT_EQ(1, dialing_directory[2]->hand_shake);
  EXPECT_EQ(2, dialing_directory[2]->stop_bits);
  // A word that is no number is skipped without ending the list, so "3 x 4" still gives 4.
  EXPECT_EQ((std::vector<int32_t>{3, 4}), Polls(2));
  // The bad values in Lab can raise boxes of their own, so the load message is looked for in the
  // last one.
  EXPECT_EQ("Dialing directory loaded from tavox.ini", ask.boxes.back().text);
}

TEST_F(Directory, SaveAndLoadRoundTrip) {
  dir.Write("tavox.ini", "first line kept\n[General]\nrawflags=1\n[Directory]\nlocation=old\n");
  LoadDirectory("tavox.ini", false);
  DirectoryEntry& e = *dialing_directory[0];
  e.location = "Station A";
  e.baud_rate = 300;
  e.hand_shake = 1;
  e.parity = 'O';
  e.polling_configuration = DirectoryEntry::EmptyList();
  // More ids than are saved: 120 are set here, but the file's list ends at 100 and reloading gives
  // 100.
  for (int i = 0; i < 120; ++i) e.polling_configuration[i] = i + 1;
  // The return value is the slot of the new entry: 1 behind a single entry, 0 in an empty table,
  // -1 when the table is full.
  ASSERT_EQ(1, AddDirectoryEntry());
  ASSERT_EQ(0, SaveDirectory("tavox.ini"));
  const std::string text = dir.Read("tavox.ini");
  // Saving rewrites the [Directory] section from the table and keeps the text before it, even a
  // line outside any section. Hand shake 1 is written as its word.
  EXPECT_NE(std::string::npos, text.find("first line kept\n[General]\nrawflags=1\n[Directory]\nlocation=Station A\n"
                                         "com_port=1\nbaud_rate=300\ndata_bits=8\nstop_bits=1\nparity=O\n"
                                         "hand_shake=xon_xoff\nmodem_flag=0\nautodial_modem=0\nautopoll_inst=0\n"
                                         "phone_number=\npolling_configuration=1 2 3 "));
  EXPECT_NE(std::string::npos, text.find(" 99 100 \n\nlocation=Untitled-"));
  EXPECT_EQ(std::string::npos, text.find("location=old"));

  // Emptied slots make sure that what is checked next was read from the file and not left over
  // from before the save.
  for (auto& slot : dialing_directory) slot.reset();
  LoadDirectory("tavox.ini", false);
  ASSERT_EQ(2, DirectoryCount());
  EXPECT_EQ(1, dialing_directory[0]->hand_shake);  // XON/XOFF survives the round trip
  EXPECT_EQ(300, dialing_directory[0]->baud_rate);
  EXPECT_EQ(100u, Polls(0).size());
}

TEST_F(Directory, NoEntriesGivesTheDefaultDirectorySavedAtOnce) {
  dir.Write("tavox.ini", "rawflags=1\n");
  ASSERT_EQ(0, LoadDirectory("tavox.ini", true));
  ASSERT_EQ(1, DirectoryCount());
  EXPECT_EQ("Tavox", dialing_directory[0]->location);
  EXPECT_EQ("", dialing_directory[0]->phone_number);
  EXPECT_EQ("No dialing directory found -- saving default version.", ask.boxes[0].text);
  // The default entry goes into a new section behind a blank line, and the line already in the
  // file stays.
  EXPECT_NE(std::string::npos, dir.Read("tavox.ini").find("rawflags=1\n\n[Directory]\nlocation=Tavox\n"));
}

TEST_F(Directory, FindSelectsExactlyAndFallsBack) {
  dir.Write("tavox.ini", "[Directory]\nlocation=Quillon\ncom_port=3\nlocation=Lab\nbaud_rate=19200\n"
                         "phone_number=12345\nautopoll_inst=1\npolling_configuration=9 8\n");
  LoadDirectory("tavox.ini", false);
  std::string name = "Lab";
  // Selecting an entry copies its line settings to location_line and its dialling and polling
  // settings to prefs.
  EXPECT_EQ(0, FindDirectoryEntry(name, true));
  EXPECT_EQ(19200, location_line.baud);
  EXPECT_EQ("12345", prefs.dial_number);
  EXPECT_EQ(1, prefs.autopoll);
  EXPECT_EQ(9, prefs.poll_list[0]);
  // Two ids were given, so index 2 holds the -1 that ends the list.
  EXPECT_EQ(-1, prefs.poll_list[2]);

  // Names match by exact case, so "quillon" is not found. The call reports that, selects Quillon
  // in slot 0 instead, writes that name back to the caller and still returns 0.
  name = "quillon";
  EXPECT_EQ(0, FindDirectoryEntry(name, true));
  EXPECT_EQ("error: Unable to locate entry \"quillon\".", ask.boxes.back().text);
  EXPECT_EQ("Quillon", name);
  EXPECT_EQ(3, location_line.com_port);

  // With no entry to fall back on, the result is -1 and the name becomes "None".
  for (auto& slot : dialing_directory) slot.reset();
  name = "Lab";
  EXPECT_EQ(-1, FindDirectoryEntry(name, true));
  EXPECT_EQ("None", name);
}

TEST_F(Directory, TableLimitsAndDeletion) {
  std::string text = "[Directory]\n";
  // L0 to L255 fill the 256 slots, which makes L256 the first one refused.
  for (int i = 0; i < 300; ++i) text += "location=L" + std::to_string(i) + "\n";
  dir.Write("tavox.ini", text);
  ASSERT_EQ(0, LoadDirectory("tavox.ini", false));
  EXPECT_EQ(256, DirectoryCount());
  EXPECT_EQ("L255", dialing_directory[255]->location);
  EXPECT_NE(std::string::npos, ask.boxes.back().text.find("more than 256 locations; \"L256\""));
  EXPECT_EQ(-1, AddDirectoryEntry());
  EXPECT_EQ(256, DirectoryCount());

  // Deleting closes the gap: later entries move down one slot, so L1 is now in slot 0.
  DeleteDirectoryEntry(0);
  EXPECT_EQ(255, DirectoryCount());
  EXPECT_EQ("L1", dialing_directory[0]->location);
  while (DirectoryCount() > 1) DeleteDirectoryEntry(0);
  // Even the last entry can be deleted, and the next one added takes slot 0 again.
  DeleteDirectoryEntry(0);
  EXPECT_EQ(0, DirectoryCount());
  EXPECT_EQ(0, AddDirectoryEntry());
}

// What a location holds that no serial line can be set to is said when the directory is read,
// and the value used instead is the one the dialog shows and connecting uses.
TEST_F(Directory, ImpossibleLineSettingsAreReportedWithTheValueUsed) {
  struct Case {
    const char* line;
    const char* report;  // after "<path>: location "Lab": "
    // The whole line that the next save must write in place of the bad one.
    const char* saved;
  } cases[] = {
      {"com_port=99", "com_port=99 is not a port 1-8; 1 is used instead.", "com_port=1"},
      {"com_port=0", "com_port=0 is not a port 1-8; 1 is used instead.", "com_port=1"},
      {"baud_rate=0", "baud_rate=0 is not a speed a serial line runs at; 9600 is used instead.", "baud_rate=9600"},
      {"baud_rate=12345", "baud_rate=12345 is not a speed a serial line runs at; 9600 is used instead.",
       "baud_rate=9600"},
      {"baud_rate=fast", "baud_rate=fast is not a number; 9600 is used instead.", "baud_rate=9600"},
      {"data_bits=99", "data_bits=99 is not 5-8; 8 is used instead.", "data_bits=8"},
      {"data_bits=0", "data_bits=0 is not 5-8; 8 is used instead.", "data_bits=8"},
      {"stop_bits=3", "stop_bits=3 is not 1 or 2; 1 is used instead.", "stop_bits=1"},
      {"parity=Q", "parity=Q is not N, E, O, M or S; N is used instead.", "parity=N"},
      {"hand_shake=7", "hand_shake=7 is not none, xon_xoff, rts_cts or dtr_dsr (0-3); 0 is used instead.",
       "hand_shake=none"},
  };
  for (const Case& c : cases) {
    ClearDirectory();
    // Boxes from earlier cases are dropped, so the count of one below belongs to this case alone.
    ask.boxes.clear();
    dir.Write("tavox.ini", std::string("[Directory]\nlocation=Lab\n") + c.line + "\n");
    ASSERT_EQ(0, LoadDirectory("tavox.ini", false));
    ASSERT_EQ(1u, ask.boxes.size()) << c.line;
    EXPECT_EQ("warning: " + dir.File("tavox.ini") + ": location \"Lab\": " + c.report, ask.boxes[0].text);
    std::string name = "Lab";
    FindDirectoryEntry(name, true);
    ASSERT_EQ(0, SaveDirectory("tavox.ini"));
    // The newlines on both sides make this a match of a whole line: "com_port=1" would not be
    // satisfied by "com_port=10".
    EXPECT_NE(std::string::npos, dir.Read("tavox.ini").find(std::string("\n") + c.saved + "\n")) << c.line;
  }
  // Settings a line can have, though the dialog does not offer them, are used without a word.
  ClearDirectory();
  ask.boxes.clear();
  // Port 8 is the top of the allowed range, and the lower-case parity is accepted and kept as
  // written.
  dir.Write("tavox.ini", "[Directory]\nlocation=Lab\ncom_port=8\nbaud_rate=300\ndata_bits=7\nstop_bits=2\nparity=e\n");
  LoadDirectory("tavox.ini", false);
  EXPECT_TRUE(ask.boxes.empty());
  std::string name = "Lab";
  FindDirectoryEntry(name, true);
  EXPECT_EQ(8, location_line.com_port);
  EXPECT_EQ(300, location_line.baud);
  EXPECT_EQ(7, location_line.data);
  EXPECT_EQ(2, location_line.stop);
  EXPECT_EQ('e', location_line.parity);
}

// A file with more locations than the table holds: every save keeps those it could not load,
// unchanged and behind the others, however often it saves.
TEST_F(Directory, LocationsBeyondTheTableSurviveEverySave) {
  std::string loaded, beyond;
  for (int i = 0; i < 256; ++i) loaded += "location=L" + std::to_string(i) + "\ncom_port=2\n\n";
  // parity=Q would raise a warning if these entries were checked, and the note lines would show up
  // any rewriting of their text.
  for (int i = 256; i < 10000; ++i)
    beyond += "location=L" + std::to_string(i) + "\ncom_port=3\nparity=Q\n; note " + std::to_string(i) + "\n\n";
  // A location line in another section must not count as an entry: 10000 locations less the 256
  // loaded leaves 9744.
  const std::string after = "[Mine]\nlocation=not a location\n";
  dir.Write("tavox.ini", "[General]\nrawflags=1\n\n[Directory]\n" + loaded + beyond + after);
  ASSERT_EQ(0, LoadDirectory("tavox.ini", false));
  EXPECT_EQ(256, DirectoryCount());
  EXPECT_EQ(9744, UnloadedLocations());
  ASSERT_EQ(1u, ask.boxes.size());  // the unloaded ones are not checked
  EXPECT_EQ("error: Dialing directory \"" + dir.File("tavox.ini") +
                "\" holds more than 256 locations; \"L256\" and those after it were not loaded. "
                "They stay in the file as they are.",
            ask.boxes[0].text);

  // The freed slot is not refilled from the file at once; L256 moves into the table only at the
  // reload below.
  DeleteDirectoryEntry(0);
  ASSERT_EQ(0, SaveDirectory("tavox.ini"));
  ASSERT_EQ(0, SaveDirectory("tavox.ini"));  // the backup now holds the first save's file
  const std::string text = dir.Read("tavox.ini");
  EXPECT_EQ(std::string::npos, text.find("location=L0\n"));
  EXPECT_NE(std::string::npos, text.find("location=L255\ncom_port=2\n"));
  // The unloaded text must follow the last saved entry byte for byte, with the next section still
  // behind it.
  EXPECT_TRUE(text.ends_with("polling_configuration=\n\n" + beyond + after));
  EXPECT_NE(std::string::npos, dir.Read("tavox.in~").find(beyond + after));

  ClearDirectory();
  ASSERT_EQ(0, LoadDirectory("tavox.ini", false));
  EXPECT_EQ("L256", dialing_directory[255]->location);
  // The file now holds 9999 locations. L1 to L256 fill the table, which leaves 9743.
  EXPECT_EQ(9743, UnloadedLocations());
}

TEST_F(Directory, SaveFailuresLeaveTheFileAlone) {
  dir.Write("tavox.ini", "[Directory]\nlocation=Keep\n");
  LoadDirectory("tavox.ini", false);
  // A directory that already has the name new-tavox.ini makes the save fail. The call must then
  // return -1 with the old file unchanged.
  mkdir(dir.File("new-tavox.ini").c_str(), 0755);
  EXPECT_EQ(-1, SaveDirectory("tavox.ini"));
  EXPECT_EQ("[Directory]\nlocation=Keep\n", dir.Read("tavox.ini"));
}
}  // namespace
