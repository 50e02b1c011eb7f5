// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "base/console_store.h"
#include "settings/com_ports.h"
#include <memory>

#include "links/modem.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
// Checks the trip of settings from tavox.ini into the globals prefs, modem_commands and
// com_device_path, and back, through LoadPreferences and SavePreferences. The fixture resets those
// globals and gives a test its own work directory; a test then usually writes an ini file by hand,
// loads it, and looks at the globals, at the file saved from them, or at the messages collected in
// ask.boxes. The text below is the exact output of a save with untouched settings, so a new key, a
// changed default or another order has to be entered here as well.
const char* kDefaultSections =
    "\n[General]\nautoinit_port=0\nautohangup_modem=1\nlogfile_enable=0\nlogfile_create=1\ndebug_flag=0\n"
    "warning_flag=1\nerror_flag=1\nforce_window_output=0\nreport_modem_traffic=0\nreport_inst_traffic=0\n"
    "directory_entry=Tavox\n\n[Modem]\nmodem_prefix=AT\nmodem_suffix=13\nmodem_reset=Z\n"
    "modem_init=&F X4 V1 E0 F1 L2 M1 S0=0 &C1 &D2\nmodem_dial=DT\nmodem_hangup=~+++~~ATH0\nmodem_dial_timeout=30\n"
    "\n[Instrument]\ninst_dialog_size=medium\ninst_refresh_interval=15\nscreen_enable=1\nrawflags=0\n"
    "inst_separator=10\ninst_terminator=13\ninst_timeout=2000\ninst_logfile_enable=0\ninst_logfile_create=1\n"
    "inst_datafile_enable=0\ninst_datafile_create=1\nesc8832_enable=0\nesc8832_ip_addr=\ntcpip_enable=0\n"
    "tcpip_addr=\n"
    "\n[MQTT]\nenable=0\nhost=localhost\nport=1883\nclient_id=\ntopic_prefix=\ntls=0\nca_file=\nuser=\n"
    "\n[Window]\nmain_maximized=1\nmain_x=0\nmain_y=0\nmain_width=0\nmain_height=0\nmain_screen=\n";
// The com numbers count from 1, while the device names and the indexes of com_device_path count
// from 0: com3 is element 2 and /dev/ttyS2 by default.
const char* kDefaultPorts =
    "\n[Ports]\ncom1=/dev/ttyS0\ncom2=/dev/ttyS1\ncom3=/dev/ttyS2\ncom4=/dev/ttyS3\ncom5=/dev/ttyS4\n"
    "com6=/dev/ttyS5\ncom7=/dev/ttyS6\ncom8=/dev/ttyS7\n";

class PreferencesFile : public testing::Test {
 protected:
  // The settings live in globals that outlast a test, so without these resets a value loaded by
  // one test would show up in the next.
  void SetUp() override {
    ResetGlobals();
    ResetComDevicePaths();
    the_modem = &modem;
  }
  // Runs before the members are destroyed, so the_modem does not keep pointing at a modem that is
  // gone.
  void TearDown() override { the_modem = nullptr; }
  // The file without its three header lines.
  std::string Body() {
    std::string all = dir.Read("tavox.ini");
    size_t pos = 0;
    // Each pass moves to just behind the next line end, so the file needs at least three. The
    // header holds the time of saving, which is why callers compare only what follows it.
    for (int i = 0; i < 3; ++i) pos = all.find('\n', pos) + 1;
    return all.substr(pos);
  }
  vekModem modem;
  TempWorkDir dir;
  ScriptedQuestions ask;
};

TEST_F(PreferencesFile, DefaultsAreWrittenAsTheReferenceFile) {
  ASSERT_EQ(0, SavePreferences("tavox.ini"));
  const std::string all = dir.Read("tavox.ini");
  EXPECT_TRUE(std::regex_search(all, std::regex("^;;; \n;;; TAVOX.INI [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d "
                                                "\\d\\d:\\d\\d:\\d\\d \\d{4}\n;;; \n")))
      << all;
  EXPECT_EQ(std::string(kDefaultSections) + kDefaultPorts + "\n[Directory]\n", Body());
  EXPECT_FALSE(dir.Exists("new-tavox.ini"));
  // Without an old file the save simply makes one: no error.
  ASSERT_EQ(1u, ask.boxes.size());
  EXPECT_EQ("Preferences saved in " + dir.File("tavox.ini"), ask.boxes[0].text);
}

TEST_F(PreferencesFile, ReadingRules) {
  // No section header precedes these lines, and they still count as settings.
  dir.Write("tavox.ini",
            "modem_suffix=269\n"
            "inst_separator=-1\n"
            "inst_refresh_interval=3\n"
            "modem_prefix=ATXYZ\n"
            "logfile_enable=7\n"
            "inst_dialog_size=large and more\n"
            " warning_flag=0\n"
            "Modem_Init=ATZ\n"
            "error_flag=yes\n"
            "autoinit_port=1\n"
            "modem_init=  spaced  \n"
            "tcpip_addr=" + std::string(300, '1') + "\n"
            "directory_entry=Home\r\n"
            "// comment\n; comment\n"
            "com3=/dev/ttyUSB0\n"
            "  [Directory] not a header\n"
            "debug_flag=1\n"
            "[DIRECTORY]\n"
            "force_window_output=1\n");
  ASSERT_EQ(0, LoadPreferences("tavox.ini", false));
  // Values outside what the Preferences dialog accepts leave the setting as it was (and are
  // reported, see below).
  EXPECT_EQ("\r", modem_commands.modem_suffix);
  EXPECT_EQ(10, prefs.inst_separator);
  // The accepted values are 0 and 5-60000, so 3 falls into the gap and the default 15 stays.
  EXPECT_EQ(15u, prefs.inst_refresh_interval);
  EXPECT_EQ("ATX", modem_commands.modem_prefix);
  EXPECT_EQ(1, prefs.logfile_enable);
  EXPECT_EQ(large, prefs.inst_dialog_size);
  // The leading space keeps " warning_flag=0" from matching the key, so the default 1 stays.
  EXPECT_EQ(1, prefs.warning_flag);
  EXPECT_EQ("  spaced  ", modem_commands.modem_init);
  EXPECT_EQ(1, prefs.error_flag);  // "yes" is no number: the line is ignored
  EXPECT_EQ(1, prefs.autoinit_port);
  EXPECT_EQ(std::string(300, '1'), prefs.tcpip_addr);  // long values survive a load
  EXPECT_EQ("Home", prefs.directory_entry);
  EXPECT_EQ("/dev/ttyUSB0", com_device_path[2]);
  EXPECT_EQ(1, prefs.debug_flag);  // the header must start the line... in upper case
  // Stands below [DIRECTORY], where reading of settings has stopped, so the default 0 holds.
  EXPECT_EQ(0, prefs.force_window_output);
}

TEST_F(PreferencesFile, ValuesItCannotUseAreReportedOnceWithTheValueUsed) {
  struct Case {
    const char* line;
    const char* report;  // after "<path>: "
    const char* saved;   // the line the next save writes
  } cases[] = {
      {"modem_suffix=999", "modem_suffix=999 is outside 0-255; 13 is used instead.", "modem_suffix=13"},
      {"modem_suffix=-1", "modem_suffix=-1 is outside 0-255; 13 is used instead.", "modem_suffix=13"},
      {"inst_timeout=-5", "inst_timeout=-5 is outside 0-60000; 2000 is used instead.", "inst_timeout=2000"},
      // Its low 32 bits would be 2000: the whole number counts.
      {"inst_timeout=4294969296", "inst_timeout=4294969296 is outside 0-60000; 2000 is used instead.",
       "inst_timeout=2000"},
      {"inst_refresh_interval=3", "inst_refresh_interval=3 is outside 0 or 5-60000; 15 is used instead.",
       "inst_refresh_interval=15"},
      {"modem_dial_timeout=1000", "modem_dial_timeout=1000 is outside 0-999; 30 is used instead.",
       "modem_dial_timeout=30"},
      {"inst_separator=256", "inst_separator=256 is outside 0-255; 10 is used instead.", "inst_separator=10"},
      {"inst_terminator=0", "inst_terminator=0 is outside 1-255 (0 would end no reply); 13 is used instead.",
       "inst_terminator=13"},
      {"inst_timeout=soon", "inst_timeout=soon is not a number; 2000 is used instead.", "inst_timeout=2000"},
      {"inst_dialog_size=Full", "inst_dialog_size=Full is not small, medium, large or full; medium is used instead.",
       "inst_dialog_size=medium"},
      {"modem_prefix=ATXYZ", "modem_prefix=ATXYZ is longer than 3 characters; \"ATX\" is used instead.",
       "modem_prefix=ATX"},
  };
  for (const Case& c : cases) {
    // The cases share the globals, the file and the message list; without the reset, a fallback
    // could be a value left by the case before.
    ResetGlobals();
    ask.boxes.clear();
    dir.Write("tavox.ini", std::string(c.line) + "\n[Directory]\n");
    ASSERT_EQ(0, LoadPreferences("tavox.ini", false));
    ASSERT_EQ(1u, ask.boxes.size()) << c.line;
    EXPECT_EQ("Warning", ask.boxes[0].caption);
    EXPECT_EQ("warning: " + dir.File("tavox.ini") + ": " + c.report, ask.boxes[0].text);
    ASSERT_EQ(0, SavePreferences("tavox.ini"));
    // The line ends on both sides make this match a whole line: inst_timeout=2000 would not be
    // found inside inst_timeout=20000.
    EXPECT_NE(std::string::npos, Body().find(std::string("\n") + c.saved + "\n")) << c.line;
  }
  // In range, nothing is said.
  ResetGlobals();
  ask.boxes.clear();
  // These are ends of the accepted ranges, with 0 for the refresh interval being the value allowed
  // apart from 5-60000.
  dir.Write("tavox.ini", "modem_suffix=0\ninst_timeout=60000\ninst_refresh_interval=0\ninst_terminator=255\n");
  LoadPreferences("tavox.ini", false);
  EXPECT_TRUE(ask.boxes.empty());
  EXPECT_EQ(60000u, prefs.inst_timeout);
}

// Every key the program reads it writes back as read, and the other way round: a file of values
// that all differ from the built-in ones is saved unchanged.
TEST_F(PreferencesFile, EveryKeyReadIsWrittenBack) {
  // Compared whole with the saved text, so sections, keys and blank lines must stand in the order
  // the save uses. A key added to the program needs a line here with a value unlike its default;
  // otherwise a load that skips it would go unnoticed.
  const std::string sections =
      "\n[General]\nautoinit_port=1\nautohangup_modem=0\nlogfile_enable=1\nlogfile_create=0\ndebug_flag=1\n"
      "warning_flag=0\nerror_flag=0\nforce_window_output=1\nreport_modem_traffic=1\nreport_inst_traffic=1\n"
      "directory_entry=Lab\n\n[Modem]\nmodem_prefix=AT&\nmodem_suffix=10\nmodem_reset=Z1\nmodem_init=&F\n"
      "modem_dial=DP\nmodem_hangup=ATH\nmodem_dial_timeout=60\n"
      "\n[Instrument]\ninst_dialog_size=full\ninst_refresh_interval=0\nscreen_enable=0\nrawflags=1\n"
      "inst_separator=44\ninst_terminator=10\ninst_timeout=500\ninst_logfile_enable=1\ninst_logfile_create=0\n"
      "inst_datafile_enable=1\ninst_datafile_create=0\nesc8832_enable=1\nesc8832_ip_addr=10.0.0.9\ntcpip_enable=1\n"
      "tcpip_addr=10.0.0.1 10.0.0.2\n"
      "\n[MQTT]\nenable=1\nhost=broker.lab\nport=8883\nclient_id=station-7\ntopic_prefix=air/north\ntls=1\n"
      "ca_file=/etc/ssl/lab-ca.pem\nuser=station\n"
      "\n[Window]\nmain_maximized=0\nmain_x=-1280\nmain_y=24\nmain_width=1200\nmain_height=900\nmain_screen=HDMI-1\n"
      "\n[Ports]\ncom1=/dev/ttyUSB0\ncom2=/dev/ttyUSB1\ncom3=/dev/ttyUSB2\ncom4=/dev/ttyUSB3\ncom5=/dev/ttyUSB4\n"
      "com6=/dev/ttyUSB5\ncom7=/dev/ttyUSB6\ncom8=/dev/ttyUSB7\n"
      "\n[Directory]\n";
  dir.Write("tavox.ini", ";;; \n;;; TAVOX.INI x\n;;; \n" + sections);
  ASSERT_EQ(0, LoadPreferences("tavox.ini", false));
  ASSERT_EQ(0, SavePreferences("tavox.ini"));
  EXPECT_EQ(sections, Body());
}

TEST_F(PreferencesFile, SectionsOfOthersSurviveASaveUnchanged) {
  // Holds what a careless rewrite would alter: a comment, a key that also exists among the
  // program's own, trailing blanks, an empty line and one of only spaces.
  const std::string mine = "[Mine]\n; my notes\ndebug_flag=1\nanything = goes  \n\n  \nlast=1\n";
  const std::string newer = "[Telemetry]\nbroker=lab.example:1883\n";
  dir.Write("tavox.ini", "[General]\nrawflags=1\n\n" + mine + "\n\n\n[Ports]\ncom2=/dev/ttyACM0\n" + newer +
                             "[Directory]\nlocation=Home\n");
  ASSERT_EQ(0, LoadPreferences("tavox.ini", false));
  EXPECT_EQ(0, prefs.debug_flag);  // a key in someone else's section is not ours
  // The save puts rawflags under [Instrument], yet the load accepts it here from [General],
  // another of the program's sections.
  EXPECT_EQ(1, prefs.rawflags);
  EXPECT_EQ("/dev/ttyACM0", com_device_path[1]);
  ASSERT_EQ(0, SavePreferences("tavox.ini"));
  const std::string once = Body();
  // Foreign sections move between [Ports] and [Directory], keeping their order. The three empty
  // lines after [Mine] shrink to one, and [Telemetry], which had none before [Directory], gets
  // one.
  EXPECT_NE(std::string::npos, once.find("com8=/dev/ttyS7\n\n" + mine + "\n" + newer + "\n[Directory]\nlocation=Home\n"))
      << once;
  // Saving again changes nothing: no blank lines pile up.
  ASSERT_EQ(0, LoadPreferences("tavox.ini", false));
  ASSERT_EQ(0, SavePreferences("tavox.ini"));
  EXPECT_EQ(once, Body());
}

TEST_F(PreferencesFile, DialogSizeWordsAndEmptySuffix) {
  struct Case {
    const char* line;
    int size;
  } cases[] = {{"inst_dialog_size=small", small}, {"inst_dialog_size=full", full}, {"inst_dialog_size=Full", medium},
               {"inst_dialog_size=", large}};
  for (const Case& c : cases) {
    // Starting from large tells two outcomes apart: the unknown word Full falls back to the
    // default medium, while an empty value leaves large in place.
    prefs.inst_dialog_size = large;
    dir.Write("tavox.ini", std::string(c.line) + "\nmodem_suffix=0\n");
    LoadPreferences("tavox.ini", false);
    EXPECT_EQ(c.size, prefs.inst_dialog_size) << c.line;
  }
  // Suffix 0 stands for no character at all, so the text is empty, and the save must turn that
  // back into 0.
  EXPECT_EQ("", modem_commands.modem_suffix);
  ASSERT_EQ(0, SavePreferences("tavox.ini"));
  EXPECT_NE(std::string::npos, Body().find("modem_suffix=0\n"));
}

TEST_F(PreferencesFile, SaveKeepsTheDirectoryByteForByteAndDropsTheRestAbove) {
  // Contains a control byte and a byte that is not valid UTF-8 before a space, so decoding and
  // re-encoding the section could change it.
  const std::string below = "location=Home\n// a comment \x01\xE9 kept\n\nlocation=Lab\n";
  dir.Write("tavox.ini", ";;; old header\nunknown_key=1\n// lost comment\nlogfile_enable=7\n[Directory]\n" + below);
  LoadPreferences("tavox.ini", true);
  EXPECT_EQ("Preferences loaded from tavox.ini", ask.boxes.back().text);
  ASSERT_EQ(0, SavePreferences("tavox.ini"));
  const std::string body = Body();
  EXPECT_EQ(std::string::npos, body.find("unknown_key"));
  EXPECT_EQ(std::string::npos, body.find("lost comment"));
  EXPECT_NE(std::string::npos, body.find("logfile_enable=1\n"));
  EXPECT_TRUE(body.ends_with("\n[Directory]\n" + below));
  // The previous file is the backup.
  EXPECT_EQ(";;; old header", dir.Read("tavox.in~").substr(0, 14));
}

TEST_F(PreferencesFile, BackupAlwaysHoldsThePreviousFile) {
  dir.Write("tavox.ini", "[Directory]\nlocation=Only copy\n");
  // Nothing was loaded before this save, so the directory entry can only come from the old file on
  // disk, which the save reads itself.
  ASSERT_EQ(0, SavePreferences("tavox.ini"));
  const std::string first = dir.Read("tavox.ini");
  prefs.rawflags = 1;
  ASSERT_EQ(0, SavePreferences("tavox.ini"));
  // The second save replaced the backup: it is now the first save's output, no longer the
  // handwritten file.
  EXPECT_EQ(first, dir.Read("tavox.in~"));
  EXPECT_NE(std::string::npos, dir.Read("tavox.ini").find("location=Only copy"));
  EXPECT_NE(std::string::npos, dir.Read("tavox.in~").find("location=Only copy"));
}

TEST_F(PreferencesFile, MissingFileAndUnwritableDirectory) {
  prefs.rawflags = 1;
  EXPECT_EQ(-1, LoadPreferences("tavox.ini", true));
  EXPECT_EQ(1, prefs.rawflags);
  // No file yet is a first start: the caller makes one, nothing is reported.
  EXPECT_TRUE(ask.boxes.empty());

  // A directory where the new file would go: it cannot be created, even by root.
  dir.Write("tavox.ini", "rawflags=0\n[Directory]\nlocation=Home\n");
  mkdir(dir.File("new-tavox.ini").c_str(), 0755);
  EXPECT_EQ(-1, SavePreferences("tavox.ini"));
  EXPECT_EQ("error: Can't open new directory file \"" + dir.File("new-tavox.ini") + "\" for writing.",
            ask.boxes.back().text);
  // A save that fails this way leaves the old file in place and makes no backup, so nothing may be
  // renamed before the new file is open.
  EXPECT_EQ("rawflags=0\n[Directory]\nlocation=Home\n", dir.Read("tavox.ini"));
  EXPECT_FALSE(dir.Exists("tavox.in~"));
}

TEST_F(PreferencesFile, GarbageLoadsWithoutHarm) {
  std::string garbage;
  // 7919 % 256 is 239, an odd number, so the bytes run through all 256 values, zero included,
  // before repeating. After a line end (10) comes (10 + 239) % 256 = 249, so no garbage line
  // starts with '[' and opens a section that would hide inst_timeout.
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  dir.Write("tavox.ini", "rawflags=1\n" + garbage + "\n" + std::string(100000, 'x') + "\ninst_timeout=1234\n");
  ASSERT_EQ(0, LoadPreferences("tavox.ini", false));
  EXPECT_EQ(1, prefs.rawflags);
  EXPECT_EQ(1234u, prefs.inst_timeout);
  EXPECT_EQ(0, SavePreferences("tavox.ini"));
}
}  // namespace
