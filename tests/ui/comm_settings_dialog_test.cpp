// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <atomic>
#include <filesystem>
#include <thread>

#include "settings/com_ports.h"
#include "base/clock.h"
#include "links/port.h"
#include "session/exchange_queue.h"
#include "settings/directory.h"
#include "settings/preferences.h"
#include "settings/serial_devices.h"
#include "ui/preferences_dialog.h"
#include "test_support.h"

namespace {
class CommSettings : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    ResetComDevicePaths();
    ClearDirectory();
    the_port = &port;
    dir.Write("tavox.ini", "[Directory]\nlocation=Zeta\ncom_port=3\nlocation=Alpha\nbaud_rate=300\n"
                           "location=Mid\npolling_configuration=4\n");
    LoadDirectory("tavox.ini", false);
    prefs.directory_entry = "Zeta";
  }
  void TearDown() override {
    SetSerialDeviceRoot("");
    the_port = nullptr;
    ClearDirectory();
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

// How the list shows a COM number: the ttyS ports this machine lacks are marked, and which it has
// depends on the machine the tests run on.
QString Listed(const QString& text) {
  const int n = text.left(text.indexOf(' ')).toInt();
  return SerialDevicePresentHere(ComDevicePath(n)) ? text : text + " - not present";
}

TEST_F(CommSettings, ShowsTheSelectedLocationInASortedList) {
  vekPreferencesDialog d(nullptr, 2200);
  EXPECT_EQ("Communications Settings", d.windowTitle());
  EXPECT_EQ(QStringList({"Alpha", "Mid", "Zeta"}), Names(d));
  EXPECT_EQ("Zeta", Locations(d)->currentText());
  EXPECT_EQ(Listed("3 (/dev/ttyS2)"), d.Control<QComboBox>(2204)->currentText());
  EXPECT_FALSE(d.Control<QComboBox>(2204)->isEnabled());
  EXPECT_TRUE(d.Control<QLineEdit>(2240)->isHidden());
  EXPECT_TRUE(d.Control<QPushButton>(2238)->isHidden());

  Locations(d)->setCurrentIndex(0);
  d.ShowSelected();
  // 300 is not offered, but it is what connecting uses: it is shown.
  EXPECT_EQ("300", d.Control<QComboBox>(2207)->currentText());
  Locations(d)->setCurrentIndex(2);
  d.ShowSelected();
  EXPECT_EQ(Listed("3 (/dev/ttyS2)"), d.Control<QComboBox>(2204)->currentText());
  EXPECT_EQ(8, d.Control<QComboBox>(2207)->count());  // the extra item went with its location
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
  EXPECT_EQ(300, e.baud_rate);  // kept: the list showed it
  EXPECT_EQ(1, e.modem_flag);
  EXPECT_EQ(5, e.polling_configuration[0]);
  EXPECT_EQ(7, e.polling_configuration[1]);
  EXPECT_EQ(-1, e.polling_configuration[2]);

  EXPECT_TRUE(d.CanClose());
  EXPECT_EQ("Roof", prefs.directory_entry);
  EXPECT_TRUE(location_line.modem_flag);
  EXPECT_NE(std::string::npos, dir.Read("tavox.ini").find("location=Roof\n"));
}

// The dialog shows what connecting uses, also for values a location holds that the dialog does
// not offer, and for impossible ones (which loading replaced, and said so).
TEST_F(CommSettings, ShowsWhatConnectingUses) {
  dir.Write("tavox.ini", "[Directory]\nlocation=Bad\ncom_port=99\ndata_bits=0\nparity=Q\n"
                         "location=Odd\ncom_port=5\nbaud_rate=300\ndata_bits=7\nstop_bits=2\nparity=E\n"
                         "hand_shake=rts_cts\n");
  ClearDirectory();
  LoadDirectory("tavox.ini", false);
  EXPECT_EQ(3u, ask.boxes.size());  // one warning for each impossible value
  struct Case {
    const char* location;
    const char* com;
    const char *baud, *data, *stop, *parity, *hand_shake;
  } cases[] = {{"Bad", "1 (/dev/ttyS0)", "9600", "8", "1", "N", "None"},
               {"Odd", "5 (/dev/ttyS4)", "300", "7", "2", "E", "RTS/CTS"}};
  for (const Case& c : cases) {
    prefs.directory_entry = c.location;
    vekPreferencesDialog d(nullptr, 2200);
    EXPECT_EQ(c.location, Locations(d)->currentText());
    const int ids[] = {2204, 2207, 2210, 2213, 2216, 2219};
    const char* shown[] = {c.com, c.baud, c.data, c.stop, c.parity, c.hand_shake};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(i == 0 ? Listed(shown[i]) : QString(shown[i]), d.Control<QComboBox>(ids[i])->currentText()) << c.location;
    // An edit that changes only the phone number keeps the line settings.
    Click(d, 2235);
    d.Control<QLineEdit>(2225)->setText("555");
    Click(d, 2238);
    EXPECT_TRUE(d.CanClose());
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(i == 0 ? Listed(shown[i]) : QString(shown[i]), d.Control<QComboBox>(ids[i])->currentText()) << c.location;
    EXPECT_EQ(QString(c.com).left(1).toInt(), location_line.com_port);
    EXPECT_EQ(QString(c.baud).toInt(), location_line.baud);
    EXPECT_EQ(QString(c.data).toInt(), location_line.data);
    EXPECT_EQ(QString(c.stop).toInt(), location_line.stop);
    EXPECT_EQ(c.parity[0], location_line.parity);
  }
  EXPECT_EQ(2, location_line.hand_shake);
}

// In edit mode the name field takes the list's place, and a label's twin its label's.
TEST_F(CommSettings, EditModeTurnsPagesInPlace) {
  vekPreferencesDialog d(nullptr, 2200);
  d.show();
  QComboBox* list = Locations(d);
  QLineEdit* name = d.Control<QLineEdit>(2240);
  const QRect list_place(list->mapTo(&d, QPoint(0, 0)), list->size());
  Click(d, 2235);
  QApplication::processEvents();
  EXPECT_TRUE(name->isVisible());
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(list_place, QRect(name->mapTo(&d, QPoint(0, 0)), name->size()));
  Click(d, 2239);
  EXPECT_TRUE(list->isVisible());
  EXPECT_FALSE(name->isVisible());

  // Where the disabled text colour would hide the labels, the twins stand in for them.
  d.dark_gray_needed = true;
  d.ViewMode();
  QApplication::processEvents();
  for (int id = 2202; id <= 2232; id += 3) {
    QWidget* plain = d.Control<QLabel>(id);
    QWidget* twin = d.Control<QLabel>(id + 1);
    EXPECT_TRUE(twin->isVisible()) << id;
    EXPECT_FALSE(plain->isVisible()) << id;
    EXPECT_EQ(plain->mapTo(&d, QPoint(0, 0)), twin->mapTo(&d, QPoint(0, 0))) << id;
  }
  Click(d, 2235);
  EXPECT_TRUE(d.Control<QLabel>(2202)->isVisible());
  EXPECT_FALSE(d.Control<QLabel>(2203)->isVisible());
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
  EXPECT_EQ(3, location_line.com_port);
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
// OK while the line is busy reopening: the line's settings change on its own thread, after what
// it is doing, and never under it.
TEST_F(CommSettings, TheLineTakesNewSettingsOnItsOwnThread) {
  ExchangeQueue line("serial line");
  serial_queue = &line;
  std::atomic<bool> release{false};
  std::atomic<long> baud_while_busy{0};
  std::thread::id applied_on;
  line.Post([&](const JobContext&) {
    while (!release) SleepMs(5);  // the line reopening
    baud_while_busy = port.baud;
  });
  {
    vekPreferencesDialog d(nullptr, 2200);
    Locations(d)->setCurrentIndex(0);  // Alpha, 300 baud
    d.ShowSelected();
    EXPECT_TRUE(d.CanClose());
  }
  EXPECT_EQ(300, location_line.baud);
  release = true;
  line.Post([&](const JobContext&) { applied_on = std::this_thread::get_id(); });
  ASSERT_TRUE(line.Drain(10000));
  EXPECT_EQ(1200, baud_while_busy);  // the job under way kept the settings it started with
  EXPECT_EQ(300, port.baud);
  EXPECT_EQ(ComDevicePath(location_line.com_port), port.device_path);
  EXPECT_NE(applied_on, std::this_thread::get_id());
  line.Stop();
  serial_queue = nullptr;
}

}  // namespace

// USB adapters are offered by their stable names; choosing one gives the location a COM number
// for it, and [Ports] keeps the name so the mapping survives replugging.
TEST_F(CommSettings, OffersAdaptersByStableName) {
  const std::string root = dir.path() + "dev";
  std::filesystem::create_directories(root + "/serial/by-id");
  for (const char* name : {"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB1"}) dir.Write("dev/" + std::string(name), "");
  const std::string first = root + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0";
  const std::string second = root + "/serial/by-id/usb-Acme_Probe_2-if00-port0";
  std::filesystem::create_symlink("../../ttyUSB1", first);
  std::filesystem::create_symlink("../../ttyUSB0", second);
  SetSerialDeviceRoot(root);
  com_device_path[0] = root + "/ttyS0";

  vekPreferencesDialog d(nullptr, 2200);
  QComboBox* com = d.Control<QComboBox>(2204);
  QStringList items;
  for (int i = 0; i < com->count(); ++i) items << com->itemText(i);
  EXPECT_EQ(QStringList({Listed("1 (" + QString::fromStdString(root) + "/ttyS0)"), Listed("2 (/dev/ttyS1)"), Listed("3 (/dev/ttyS2)"),
                         Listed("4 (/dev/ttyS3)"), Listed("5 (/dev/ttyS4)"), Listed("6 (/dev/ttyS5)"),
                         Listed("7 (/dev/ttyS6)"), Listed("8 (/dev/ttyS7)"),
                         "Acme Probe 2 on ttyUSB0", "FTDI FT232R USB UART A1 on ttyUSB1",
                         QString::fromStdString(root) + "/ttyS1", QString::fromStdString(root) + "/ttyUSB0",
                         QString::fromStdString(root) + "/ttyUSB1"}),
            items);

  // Zeta alone uses COM3: it keeps the number, which now names the adapter.
  EXPECT_EQ("Zeta", Locations(d)->currentText());
  Click(d, 2235);
  com->setCurrentIndex(com->findText("FTDI FT232R USB UART A1 on ttyUSB1"));
  Click(d, 2238);
  EXPECT_EQ(3, dialing_directory[0]->com_port);
  EXPECT_EQ(first, com_device_path[2]);
  EXPECT_EQ("3 (FTDI FT232R USB UART A1 on ttyUSB1)", com->currentText());
  EXPECT_EQ(-1, com->findText("FTDI FT232R USB UART A1 on ttyUSB1"));  // named now: offered as COM3

  // Alpha shares COM1 with Mid: it takes the first number no location uses.
  Locations(d)->setCurrentIndex(Locations(d)->findText("Alpha"));
  d.ShowSelected();
  Click(d, 2235);
  com->setCurrentIndex(com->findText("Acme Probe 2 on ttyUSB0"));
  Click(d, 2238);
  EXPECT_EQ(2, dialing_directory[1]->com_port);
  EXPECT_EQ(1, dialing_directory[2]->com_port);
  EXPECT_EQ(second, com_device_path[1]);

  EXPECT_TRUE(d.CanClose());
  const std::string ini = dir.Read("tavox.ini");
  EXPECT_NE(std::string::npos, ini.find("com2=" + second + "\n")) << ini;
  EXPECT_NE(std::string::npos, ini.find("com3=" + first + "\n")) << ini;
  EXPECT_NE(std::string::npos, ini.find("location=Alpha\ncom_port=2\n")) << ini;

  // Replugged into another socket: the same COM number, the adapter's new kernel name.
  std::filesystem::remove(first);
  std::filesystem::create_symlink("../../ttyUSB0", first);
  std::filesystem::remove(second);
  vekPreferencesDialog again(nullptr, 2200);
  EXPECT_EQ("Alpha", again.Control<QComboBox>(2201)->currentText().toStdString());
  // An adapter that is not plugged in is marked whatever the machine.
  EXPECT_EQ("2 (Acme Probe 2 (unplugged)) - not present", again.Control<QComboBox>(2204)->currentText().toStdString());
  EXPECT_EQ("3 (FTDI FT232R USB UART A1 on ttyUSB0)", again.Control<QComboBox>(2204)->itemText(2).toStdString());
}
