// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "settings/com_ports.h"
#include "links/link_errors.h"

// Checks that a link result becomes words in one of two ways, a known code by its own text and
// other values by their line error bits, and that a COM number leads to a device path, from its
// environment variable if that is set and not empty, else from the table. Table and variable are
// shared by the whole process, so the last test resets both before and after its checks.
TEST(LinkErrorText, CodesHaveTheirTexts) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "No problems"},
      {-802, "Timeout error"},
      {-830, "Bad handshaking mode requested"},
      {-838, "Port is already open"},
      {-848, "Did not see OK message from modem"},
      {-850, "No Serial object is attached"},
      {-906, "Error tranfering file"},
      {-932, "Sent no files"},
  };
  for (const auto& c : cases) EXPECT_EQ(LinkErrorText(c.code), c.text) << c.code;
}

// The low byte of -929 is 0x5F, so all five bits of 0x1F are set and the text is the same as for
// 0x1F; 0x40 and 0x20 add no words.
TEST(LinkErrorText, OtherValuesAreLineErrorBits) {
  struct Case {
    int bits;
    const char* text;
  } cases[] = {
      {0x10 | 0x02, "Break recieved, framing error"},
      {0x04, "Receive buffer overflow"},
      {0x40 | 0x01 | 0x08, "Overrun error, parity error"},
      {0x1F, "Break recieved, framing error, overrun error, parity error, receive buffer overflow"},
      {-929, "Break recieved, framing error, overrun error, parity error, receive buffer overflow"},
      {0x20, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LinkErrorText(c.bits), c.text) << c.bits;
  // Built afresh each time: a later call with fewer bits does not keep earlier words.
  LinkErrorText(0x1F);
  EXPECT_EQ(LinkErrorText(0x02), "Framing error");
}

// Both calls return before snprintf reads either text, so one shared buffer would print the same
// words twice.
TEST(LinkErrorText, TwoTextsInOneMessageKeepTheirOwnWords) {
  char text[128];
  snprintf(text, sizeof text, "%s / %s", LinkErrorText(0x10).c_str(), LinkErrorText(0x02).c_str());
  EXPECT_STREQ(text, "Break recieved / Framing error");
}

TEST(ComDevicePath, TableDefaultsAndEnvironmentOverride) {
  ResetComDevicePaths();
  unsetenv("TAVOX_COM3");
  EXPECT_EQ(ComDevicePath(3), "/dev/ttyS2");
  EXPECT_EQ(ComDevicePath(0), "/dev/ttyS0");  // out of range is COM1
  EXPECT_EQ(ComDevicePath(9), "/dev/ttyS0");
  // Index 2 is COM3: the table counts from zero, the function from one.
  com_device_path[2] = "/dev/ttyUSB0";
  EXPECT_EQ(ComDevicePath(3), "/dev/ttyUSB0");
  setenv("TAVOX_COM3", "/dev/pts/42", 1);
  EXPECT_EQ(ComDevicePath(3), "/dev/pts/42");
  setenv("TAVOX_COM3", "", 1);  // an empty variable does not hide the table
  EXPECT_EQ(ComDevicePath(3), "/dev/ttyUSB0");
  unsetenv("TAVOX_COM3");
  ResetComDevicePaths();
}
