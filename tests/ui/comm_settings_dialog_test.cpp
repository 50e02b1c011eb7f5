#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "settings/com_ports.h"
#include "links/port.h"
#include "settings/directory.h"
#include "settings/preferences.h"
#include "ui/preferences_dialog.h"
#include "test_support.h"

namespace {
class CommSettings : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    ResetComDevicePaths();
    for (auto& slot : dialing_directory) slot.reset();
    the_port = &port;
    dir.Write("tavox.ini", "[Directory]\nlocation=Zeta\ncom_port=3\nlocation=Alpha\nbaud_rate=300\n"
                           "location=Mid\npolling_configuration=4\n");
    LoadDirectory("tavox.ini", false);
    prefs.directory_entry = "Zeta";
  }
  void TearDown() override {
    the_port = nullptr;
    for (auto& slot : dialing_directory) slot.reset();
  }
  QComboBox* Locations(vekPreferencesDialog& d) { return d.Control<QComboBox>(2201); }
  QStringList Names(vekPreferencesDialog& d) {
    QStringList out;
    for (int i = 0; i < Locations(d)->count(); ++i) out << Locations(d)->itemText(i);
    return out;
  }
  void Click(vekPreferencesDialog& d, int id) { d.Control<QPushButton>(id)->click(); }
  vekPort port;
  TempWorkDir dir;
  ScriptedQuestions ask;
};

TEST_F(CommSettings, ShowsTheSelectedLocationInASortedList) {
  vekPreferencesDialog d(nullptr, 2200);
  EXPECT_EQ("Communications Settings", d.windowTitle());
  EXPECT_EQ(QStringList({"Alpha", "Mid", "Zeta"}), Names(d));
  EXPECT_EQ("Zeta", Locations(d)->currentText());
  EXPECT_EQ("3 (/dev/ttyS2)", d.Control<QComboBox>(2204)->currentText());
  EXPECT_FALSE(d.Control<QComboBox>(2204)->isEnabled());
  EXPECT_TRUE(d.Control<QLineEdit>(2240)->isHidden());
  EXPECT_TRUE(d.Control<QPushButton>(2238)->isHidden());

  Locations(d)->setCurrentIndex(0);
  d.ShowSelected();
  EXPECT_EQ("9600", d.Control<QComboBox>(2207)->currentText());  // 300 is not offered
}

TEST_F(CommSettings, EditStoresTheFieldsAndResorts) {
  vekPreferencesDialog d(nullptr, 2200);
  Locations(d)->setCurrentIndex(0);  // Alpha, 300 baud
  d.ShowSelected();
  Click(d, 2235);
  EXPECT_EQ(1, d.changes);
  EXPECT_FALSE(d.Control<QLineEdit>(2240)->isHidden());
  EXPECT_TRUE(d.Control<QComboBox>(2204)->isEnabled());
  d.Control<QLineEdit>(2240)->setText("Roof");
  d.Control<QLineEdit>(2231)->setText("5 5 7");
  d.Control<QCheckBox>(2222)->setChecked(true);
  Click(d, 2238);
  EXPECT_EQ(QStringList({"Mid", "Roof", "Zeta"}), Names(d));
  EXPECT_EQ("Roof", Locations(d)->currentText());
  EXPECT_EQ("5 7", d.Control<QLineEdit>(2231)->text());
  const DirectoryEntry& e = *dialing_directory[1];
  EXPECT_EQ("Roof", e.location);
  EXPECT_EQ(9600, e.baud_rate);
  EXPECT_EQ(1, e.modem_flag);
  EXPECT_EQ(5, e.polling_configuration[0]);
  EXPECT_EQ(7, e.polling_configuration[1]);
  EXPECT_EQ(-1, e.polling_configuration[2]);

  EXPECT_TRUE(d.CanClose());
  EXPECT_EQ("Roof", prefs.directory_entry);
  EXPECT_TRUE(port.modem_flag);
  EXPECT_NE(std::string::npos, dir.Read("tavox.ini").find("location=Roof\n"));
}

TEST_F(CommSettings, EditThenCancelSavesNothing) {
  vekPreferencesDialog d(nullptr, 2200);
  Click(d, 2235);
  d.Control<QLineEdit>(2240)->setText("Changed");
  Click(d, 2239);
  EXPECT_EQ(0, d.changes);
  EXPECT_EQ("Zeta", dialing_directory[0]->location);
  const std::string before = dir.Read("tavox.ini");
  EXPECT_TRUE(d.CanClose());
  EXPECT_EQ(before, dir.Read("tavox.ini"));
  EXPECT_EQ(3, port.com_port);
}

TEST_F(CommSettings, NewAndDelete) {
  vekPreferencesDialog d(nullptr, 2200);
  Click(d, 2236);
  EXPECT_TRUE(Locations(d)->currentText().startsWith("Untitled-"));
  EXPECT_EQ(4, DirectoryCount());

  for (auto& slot : dialing_directory) slot.reset();
  LoadDirectory("tavox.ini", false);
  while (DirectoryCount() > 1) DeleteDirectoryEntry(0);
  vekPreferencesDialog only(nullptr, 2200);
  ask.box_answers = {IDYES};
  Click(only, 2237);
  EXPECT_EQ("\n\n  Delete Mid?", ask.boxes.back().text);
  EXPECT_EQ(1, DirectoryCount());
  EXPECT_EQ(1, Names(only).size());
  EXPECT_TRUE(Locations(only)->currentText().startsWith("Untitled-"));
  EXPECT_EQ(2, only.changes);
}
}  // namespace
