// SPDX-License-Identifier: GPL-3.0-or-later
// The MQTT Broker dialog against a real broker that asks for a login.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "broker.h"
#include "mqtt/keychain_passwords.h"
#include "mqtt/mqtt_service.h"
#include "settings/mqtt_settings.h"
#include "settings/preferences.h"
#include "test_support.h"
#include "ui/mqtt_dialog.h"

namespace {
// Drives the broker dialog by control id against a local broker that lets station in with the
// password s3cret, first through its connection test and then through OK. The password store is
// installed before the dialog is made and the settings start from ResetGlobals, so the effect of
// OK can be checked in the settings, the store, the ini file and the running bridge. The store is
// a local object, which is why the program lets go of it before the test ends.
TEST(MqttDialog, TestsTheLoginKeepsThePasswordInTheStoreAndStartsTheBridge) {
  TempWorkDir dir;
  ResetGlobals();
  ScriptedQuestions ask;
  MemoryPasswords store;
  SetProgramPasswords(&store);
  Broker broker(dir.path(), "station", "s3cret");
  ASSERT_TRUE(broker.Start());

  vekMqttDialog dialog(nullptr);
  dialog.show();
  auto field = [&](int id, const QString& text) { dialog.Control<QLineEdit>(id)->setText(text); };
  auto press = [&](int id) { dialog.Control<QPushButton>(id)->click(); };
  dialog.Control<QCheckBox>(351)->setChecked(true);
  field(352, "127.0.0.1");
  field(353, QString::number(broker.port()));
  field(354, "dialog-test");
  field(358, "station");
  const QString where = "127.0.0.1:" + QString::number(broker.port());
  struct Case {
    const char* password;
    QString answer;
  } cases[] = {
      {"wrong", "No connection to " + where + ": Connection Refused: not authorised."},
      {"s3cret", "Connected to the broker at " + where + "."},
  };
  for (const Case& c : cases) {
    field(359, c.password);
    press(360);
    // The answer comes later, so the test waits for text. The second round relies on the press
    // emptying the first answer: with the old text left, the wait would end at once on the wrong
    // one.
    ASSERT_TRUE(WaitUntil([&] { return !dialog.TestResult().isEmpty(); })) << c.password;
    EXPECT_EQ(dialog.TestResult(), c.answer);
  }

  // A port out of range keeps the dialog open and says why.
  field(353, "70000");
  press(1);
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(ask.boxes.size(), 1u);
  EXPECT_EQ(ask.boxes[0].text, "error: Bad MQTT port: 70000.  Must be in the range 1-65535.");
  // The enable box has been ticked since the start, yet a refused OK stores nothing.
  EXPECT_EQ(mqtt_settings.enable, 0);

  field(353, QString::number(broker.port()));
  press(1);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(mqtt_settings.enable, 1);
  EXPECT_EQ(mqtt_settings.user, "station");
  std::string kept;
  // The key is user@host:port. The callback must have run when Read returns, as kept is compared
  // next.
  store.Read("station@127.0.0.1:" + std::to_string(broker.port()), [&](bool, std::string p) { kept = p; });
  EXPECT_EQ(kept, "s3cret");
  const std::string ini = dir.Read(kIniFile);
  EXPECT_NE(ini.find("[MQTT]\nenable=1\nhost=127.0.0.1\nport=" + std::to_string(broker.port()) + "\nclient_id=dialog-test\n"),
            std::string::npos)
      << ini;
  EXPECT_EQ(ini.find("s3cret"), std::string::npos) << ini;
  ASSERT_TRUE(WaitUntil([] { return CurrentMqttBridge() && CurrentMqttBridge()->Connected(); }));

  StopMqttBridge();
  SetProgramPasswords(nullptr);
  ResetGlobals();
}
}  // namespace
