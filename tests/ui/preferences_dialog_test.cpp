// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "links/modem.h"
#include "settings/preferences.h"
#include "ui/preferences_dialog.h"
#include "test_support.h"

namespace {
// Checks how the preferences dialog shows the settings, judges typed numbers and stores them. The
// fixture gives each test fresh globals, a modem for the_modem to point to, a temporary directory
// for tavox.ini and scripted question boxes that collect the messages. A test types into controls
// by id, calls CanClose, which validates and on success also stores, and then reads the settings,
// the modem commands or the file.
class PreferencesDialog : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    the_modem = &modem;
  }
  // TearDown runs before the members are destroyed, so the global pointer is cleared while modem
  // still exists.
  void TearDown() override { the_modem = nullptr; }
  void Type(vekPreferencesDialog& d, int id, const char* text) { d.Control<QLineEdit>(id)->setText(text); }
  // Boxes under another caption, such as the Preferences one for bad numbers, are left out.
  std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (auto& b : ask.boxes)
      if (b.caption == "Error") out.push_back(b.text);
    return out;
  }
  vekModem modem;
  TempWorkDir dir;
  ScriptedQuestions ask;
};

TEST_F(PreferencesDialog, ShowsTheSettingsAndTheFirstRunDefaults) {
  prefs.inst_refresh_interval = 42;
  prefs.force_window_output = 1;
  {
    vekPreferencesDialog d(nullptr, 300);
    EXPECT_EQ("42", d.Control<QLineEdit>(508)->text());
    EXPECT_TRUE(d.Control<QRadioButton>(313)->isChecked());
    EXPECT_TRUE(d.Control<QRadioButton>(502)->isChecked());
    EXPECT_EQ("DT", d.Control<QLineEdit>(208)->text());
    EXPECT_EQ("Preferences", d.windowTitle());
  }
  prefs.first_run = 1;
  vekPreferencesDialog d(nullptr, 300);
  // Opening the dialog uses up the first-run flag and shows defaults over the settings: 42 becomes
  // 15, and radio 504 is marked in place of 502.
  EXPECT_EQ(0, prefs.first_run);
  EXPECT_TRUE(d.Control<QRadioButton>(504)->isChecked());
  EXPECT_EQ("DT ", d.Control<QLineEdit>(208)->text());
  EXPECT_EQ("15", d.Control<QLineEdit>(508)->text());
  EXPECT_TRUE(d.Control<QRadioButton>(312)->isChecked());
}

TEST_F(PreferencesDialog, ChecksEveryNumberInOnePass) {
  vekPreferencesDialog d(nullptr, 300);
  Type(d, 204, "256");
  Type(d, 508, "4");
  // 2500 is within the limits, but two other fields are wrong, so inst_timeout stays at 2000 until
  // the second CanClose passes.
  Type(d, 514, "2500");
  d.Control<QCheckBox>(107)->setChecked(true);
  EXPECT_FALSE(d.CanClose());
  // One message names every bad field in its label's words; nothing is stored.
  ASSERT_EQ(ask.boxes.size(), 1u);
  EXPECT_EQ(ask.boxes[0].caption, "Preferences");
  EXPECT_EQ(ask.boxes[0].text,
            "Command Suffix: \"256\" is not allowed; it must be a number from 0 to 255 (ASCII).\n"
            "Scrn Ref every: \"4\" is not allowed; it must be 0 or a number from 5 to 60000 (sec).");
  EXPECT_FALSE(dir.Exists("tavox.ini"));
  EXPECT_EQ(2000u, prefs.inst_timeout);
  EXPECT_EQ(0, prefs.rawflags);
  EXPECT_EQ(15u, prefs.inst_refresh_interval);
  EXPECT_EQ("\r", modem_commands.modem_suffix);

  Type(d, 204, "0");
  Type(d, 508, "0");
  EXPECT_TRUE(d.CanClose());
  // A suffix typed as 0 is stored as no suffix at all, not as a zero character.
  EXPECT_EQ("", modem_commands.modem_suffix);
  EXPECT_EQ(0u, prefs.inst_refresh_interval);
  EXPECT_EQ(2500u, prefs.inst_timeout);
  EXPECT_NE(std::string::npos, dir.Read("tavox.ini").find("inst_timeout=2500\n"));
}

TEST_F(PreferencesDialog, RangeLimits) {
  struct Case {
    int id;
    const char* text;
    bool ok;
  } cases[] = {{508, "5", true},    {508, "60000", true}, {508, "60001", false}, {211, "999", true},
               {211, "1000", false}, {515, "-1", false},   {516, "255", true},    {514, "60001", false},
               {516, "1", true},     {516, "0", false},    {514, "abc-99x", false}, {204, "abc", false}};
  for (const Case& c : cases) {
    // A new dialog for each case leaves the other fields at valid values, so the verdict rests on
    // the one typed.
    vekPreferencesDialog d(nullptr, 300);
    Type(d, c.id, c.text);
    EXPECT_EQ(c.ok, d.CanClose()) << c.id << " " << c.text;
  }
}

// Whatever a file held, the dialog opened on what was loaded closes with OK without a complaint
// about a value the user never typed.
TEST_F(PreferencesDialog, LoadedValuesPassTheDialog) {
  dir.Write("tavox.ini", "modem_suffix=999\nmodem_dial_timeout=5000\ninst_timeout=-5\ninst_refresh_interval=3\n"
                         "inst_separator=300\ninst_terminator=0\n[Directory]\n");
  ASSERT_EQ(0, LoadPreferences("tavox.ini", false));
  // Loading may already have put up messages about these values; they are dropped so that what is
  // counted comes from the dialog.
  ask.boxes.clear();
  vekPreferencesDialog d(nullptr, 300);
  // The file's -5 shows as 2000, the same value the settings start from.
  EXPECT_EQ("2000", d.Control<QLineEdit>(514)->text());
  EXPECT_TRUE(d.CanClose());
  EXPECT_TRUE(Errors().empty());
}

// The dialog fits a 1920 x 1080 screen at scale factor 2 (960 x 540 in its own pixels, less a
// title bar and a panel), and so a 1366 x 768 one at scale 1; also with a larger desktop font.
TEST_F(PreferencesDialog, FitsASmallScreen) {
  const QFont before = QApplication::font();
  for (int points : {before.pointSize(), 11}) {
    QFont f = before;
    f.setPointSize(points);
    QApplication::setFont(f);
    vekPreferencesDialog d(nullptr, 300);
    d.show();
    QApplication::processEvents();
    EXPECT_LE(d.width(), 952) << points << " pt";
    EXPECT_LE(d.height(), 476) << points << " pt";
    for (int id : {1, 2, 9, 321}) {
      // The button's corner is mapped into dialog coordinates, and its whole rectangle must lie
      // inside.
      QWidget* b = d.Control<QPushButton>(id);
      EXPECT_TRUE(d.rect().contains(QRect(b->mapTo(&d, QPoint(0, 0)), b->size()))) << id;
    }
  }
  // The font belongs to the whole application, so later tests would inherit the 11 points.
  QApplication::setFont(before);
}

TEST_F(PreferencesDialog, DefaultButtonFillsControlsOnly) {
  vekPreferencesDialog d(nullptr, 300);
  Type(d, 203, "XY");
  d.Control<QPushButton>(321)->click();
  EXPECT_EQ("AT", d.Control<QLineEdit>(203)->text());
  EXPECT_TRUE(d.Control<QRadioButton>(504)->isChecked());
  // The controls have changed, but the stored size has not.
  EXPECT_EQ(medium, prefs.inst_dialog_size);
}

TEST_F(PreferencesDialog, UnknownResource) {
  vekPreferencesDialog d(nullptr, 301);
  EXPECT_EQ("error: Unknown dialog type: 301 in PreferencesDialog::SetupWindow", ask.boxes.back().text);
}
}  // namespace
