// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "settings/serial_devices.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {
// A /dev of our own: device nodes are plain files, by-id names relative links as udev makes them.
class FakeDev : public testing::Test {
 protected:
  void SetUp() override {
    root = dir.path() + "dev";
    fs::create_directories(root + "/serial/by-id");
    // Six of these count as serial devices. The other four must be left out: tty0 and null are
    // other kinds of device, ttyUSB has no number and ttySx has a letter in its place.
    for (const char* name : {"ttyS0", "ttyS10", "ttyS2", "ttyUSB1", "ttyUSB0", "ttyACM0", "tty0", "ttyUSB", "ttySx", "null"})
      std::ofstream(root + "/" + name);
  }
  void Link(const std::string& by_id, const std::string& device) {
    // The link text is relative to by-id, so ../../ttyUSB1 leads back to root. The target need not
    // exist, which is how the tests make an unplugged adapter.
    fs::create_symlink("../../" + device, root + "/serial/by-id/" + by_id);
  }
  TempWorkDir dir;
  std::string root;
};

TEST(AdapterName, TakesTheAdapterOutOfTheStableName) {
  // The bus prefix and the interface or port tail go, underscores turn into spaces and a double
  // one into a single space, while hyphens inside the name stay, as in USB-Serial. A name with
  // none of these comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FTDI FT232R USB UART A50285BI"},
      {"usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0", "Prolific Technology Inc. USB-Serial Controller"},
      {"usb-Arduino__www.arduino.cc__0043_7543331-if00", "Arduino www.arduino.cc 0043 7543331"},
      {"pci-WCH_CH382_1234-port1", "WCH CH382 1234"},
      {"something", "something"},
  };
  for (const auto& [name, adapter] : cases) EXPECT_EQ(adapter, AdapterName(name)) << name;
}

TEST_F(FakeDev, ListsStableNamesFirstThenKernelDevicesInNaturalOrder) {
  Link("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB1");
  Link("usb-Acme_Probe_7-if00", "ttyACM0");
  Link("usb-Gone_Adapter_9-if00-port0", "ttyUSB7");  // unplugged: udev has not removed it yet
  const std::vector<SerialDeviceName> found = ListSerialDevices(root);
  std::vector<std::string> paths, labels, targets;
  for (const auto& d : found) {
    paths.push_back(d.path);
    labels.push_back(d.label);
    targets.push_back(d.target);
  }
  const std::string by_id = root + "/serial/by-id/";
  // The two stable names come first, then all six kernel devices, those with a stable name
  // included. Numbers compare as numbers: ttyS2 stands before ttyS10, which plain text order would
  // reverse. The dangling link is left out.
  EXPECT_EQ((std::vector<std::string>{by_id + "usb-Acme_Probe_7-if00", by_id + "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                                      root + "/ttyACM0", root + "/ttyS0", root + "/ttyS2", root + "/ttyS10",
                                      root + "/ttyUSB0", root + "/ttyUSB1"}),
            paths);
  EXPECT_EQ("Acme Probe 7 on ttyACM0", labels[0]);
  EXPECT_EQ("FTDI FT232R USB UART A50285BI on ttyUSB1", labels[1]);
  EXPECT_EQ(root + "/ttyS0", labels[3]);
  EXPECT_EQ("ttyUSB1", targets[1]);
  // A kernel device is no link, so its target is empty; its path serves as its label.
  EXPECT_EQ("", targets[3]);
}

TEST_F(FakeDev, WithoutByIdFolderListsKernelDevicesOnly) {
  fs::remove_all(root + "/serial");
  EXPECT_EQ(6u, ListSerialDevices(root).size());
  // A missing folder gives an empty list, not an exception.
  EXPECT_TRUE(ListSerialDevices(dir.path() + "no-such-dev").empty());
}

// A station's [Ports] entry names the adapter, whichever ttyUSB it is today.
TEST_F(FakeDev, StableNameFollowsTheAdapterAcrossReplugging) {
  const std::string stable = root + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  Link("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
  // The expected path is made canonical too, since the temporary directory may itself lie behind a
  // link.
  EXPECT_EQ(fs::canonical(root + "/ttyUSB0").string(), ResolveSerialDevice(stable));
  EXPECT_EQ("FTDI FT232R USB UART A50285BI on ttyUSB0", SerialDeviceLabel(stable));

  fs::remove(stable);  // unplugged
  EXPECT_EQ("", ResolveSerialDevice(stable));
  Link("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB7");  // a dangling link
  EXPECT_EQ("FTDI FT232R USB UART A50285BI (unplugged)", SerialDeviceLabel(stable));

  fs::remove(stable);  // plugged into another socket
  Link("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB1");
  EXPECT_EQ(fs::canonical(root + "/ttyUSB1").string(), ResolveSerialDevice(stable));
  EXPECT_EQ(root + "/ttyS2", SerialDeviceLabel(root + "/ttyS2"));
}
}  // namespace
