// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mqtt_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

#include "base/display_text.h"
#include "base/messages.h"
#include "mqtt/keychain_passwords.h"
#include "mqtt/mqtt_bridge.h"
#include "mqtt/mqtt_service.h"
#include "mqtt/mqtt_start.h"
#include "settings/preferences.h"

namespace {
// Edits the MQTT broker settings, tests them against the broker and puts them into use. The
// constructor copies mqtt_settings into the fields; ReadFields turns the fields back into a
// separate MqttSettings, which both OK and the test work from, so a refused entry leaves the
// global untouched. CanClose stores and applies that copy, while TestConnection only builds a
// config from it and gets its answer back through ShowTest on the application's thread.
constexpr int kTestLimitMs = 5000;

// Keeps at most capacity - 1 bytes of the trimmed text, counted in UTF-8. The capacity must be at
// least 1: with 0 the subtraction wraps round and nothing is cut.
std::string Field(const QLineEdit* e, size_t capacity) { return e->text().trimmed().toStdString().substr(0, capacity - 1); }
}  // namespace

vekMqttDialog::vekMqttDialog(QWidget* parent) : vekDialog(parent, 350) {
  Build();
  const MqttSettings& s = mqtt_settings;
  enable_->setChecked(s.enable);
  host_->setText(QString::fromStdString(s.host));
  port_->setText(QString::number(s.port));
  client_id_->setText(QString::fromStdString(s.client_id));
  prefix_->setText(QString::fromStdString(s.topic_prefix));
  tls_->setChecked(s.tls);
  ca_file_->setText(QString::fromStdString(s.ca_file));
  user_->setText(QString::fromStdString(s.user));
}

void vekMqttDialog::Build() {
  setWindowTitle("MQTT Broker");
  auto* top = new QVBoxLayout(this);
  auto edit = [this](int id, const QString& hint = {}) {
    auto* e = new QLineEdit(this);
    Number(e, id);
    e->setPlaceholderText(hint);
    return e;
  };
  enable_ = new QCheckBox("Publish to MQTT", this);
  Number(enable_, 351);
  top->addWidget(enable_);
  auto* form = new QFormLayout;
  host_ = edit(352);
  port_ = edit(353);
  const QString host = QString::fromStdString(HostName());
  // The host name, here and in the prefix, is only a placeholder: a field left empty is read as
  // empty text.
  client_id_ = edit(354, host);
  prefix_ = edit(355, "tavox/" + host);
  tls_ = new QCheckBox("TLS", this);
  Number(tls_, 356);
  ca_file_ = edit(357, "the system's certificates");
  user_ = edit(358, "no login");
  password_ = edit(359, "as kept in the desktop's secret store");
  password_->setEchoMode(QLineEdit::Password);
  form->addRow("Broker host", host_);
  form->addRow("Port", port_);
  form->addRow("Client ID", client_id_);
  form->addRow("Topic prefix", prefix_);
  form->addRow("", tls_);
  form->addRow("CA file", ca_file_);
  form->addRow("User name", user_);
  form->addRow("Password", password_);
  top->addLayout(form);
  auto* test_row = new QHBoxLayout;
  test_ = CommandButton("Test connection", 360);
  // Keeps Enter in a field from pressing this button and starting a test.
  test_->setAutoDefault(false);
  result_ = new QLabel(this);
  Number(result_, 361);
  result_->setWordWrap(true);
  test_row->addWidget(test_);
  test_row->addWidget(result_, 1);
  top->addLayout(test_row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CommandButton("OK", 1));
  buttons->addWidget(CommandButton("Cancel", 2));
  buttons->addWidget(CommandButton("Help", 9));
  top->addLayout(buttons);
}

QString vekMqttDialog::TestResult() const { return result_->text(); }

void vekMqttDialog::Command(int command) {
  if (command == 360) {
    TestConnection();
    return;
  }
  vekDialog::Command(command);
}

// Fills s as it goes, so after false it may be only partly set and must be dropped.
bool vekMqttDialog::ReadFields(MqttSettings& s) {
  s.enable = enable_->isChecked();
  s.host = Field(host_, kMqttHostCap);
  bool number = false;
  const long port = port_->text().trimmed().toLong(&number);
  // The port must be a whole number even when publishing is off: "1883" passes, while an empty
  // field, "80x", "0" and "65536" are refused.
  if (!number || port < 1 || port > 65535) {
    ErrorMsg("Bad MQTT port: %s.  Must be in the range 1-65535.", port_->text().toStdString().c_str());
    return false;
  }
  s.port = static_cast<uint32_t>(port);
  s.client_id = Field(client_id_, kMqttClientIdCap);
  s.topic_prefix = Field(prefix_, kMqttPrefixCap);
  s.tls = tls_->isChecked();
  s.ca_file = Field(ca_file_, kMqttCaFileCap);
  s.user = Field(user_, kMqttUserCap);
  if (s.enable && s.host.empty()) {
    ErrorMsg("Publishing to MQTT needs the broker's host name.");
    return false;
  }
  // The file is looked at only with TLS on, and an empty name is accepted.
  if (s.tls && !s.ca_file.empty() && !QFileInfo(QString::fromStdString(s.ca_file)).isReadable()) {
    ErrorMsg("The CA file \"%s\" cannot be read.", s.ca_file.c_str());
    return false;
  }
  // Topic levels of the prefix may not be wildcards.
  if (s.topic_prefix.find_first_of("+#") != std::string::npos) {
    ErrorMsg("The topic prefix \"%s\" may not hold \"+\" or \"#\".", s.topic_prefix.c_str());
    return false;
  }
  return true;
}

bool vekMqttDialog::CanClose() {
  MqttSettings s;
  if (!ReadFields(s)) return false;
  mqtt_settings = s;
  SavePreferences(kIniFile);
  const std::string password = password_->text().toStdString();
  // A password without a user name is not kept; the settings are then applied at once.
  if (password.empty() || s.user.empty()) {
    ApplyMqttSettings();
    return true;
  }
  // The bridge starts once the store has the new password.
  ProgramPasswords().Write(MqttPasswordKey(s), password, [](bool saved, std::string why) {
    if (!saved) ErrorMsg("MQTT: the password could not be kept in the desktop's secret store: %s", why.c_str());
    ApplyMqttSettings();
  });
  return true;
}

void vekMqttDialog::TestConnection() {
  MqttSettings s;
  if (!ReadFields(s)) return;
  // Stays greyed until ShowTest, so one dialog runs one test at a time.
  test_->setEnabled(false);
  result_->setText({});
  QPointer<vekMqttDialog> self(this);
  auto run = [self](MqttConfig config) {
    // The test waits for the broker on a thread of its own; the dialog stays live.
    std::thread([self, config] {
      std::string why;
      const bool ok = MqttBridge::TestConnection(config, kTestLimitMs, why) == 0;
      // Widgets may be touched only on the application's thread, so the answer is queued there.
      // The QPointer is tested there too, since it turns null if the dialog was destroyed during
      // the wait.
      QMetaObject::invokeMethod(QCoreApplication::instance(), [self, ok, why, where = config.host + ":" + std::to_string(config.port)] {
        if (self) self->ShowTest(ok, ok ? "Connected to the broker at " + where + "." : "No connection to " + where + ": " + why + ".");
      }, Qt::QueuedConnection);
    }).detach();
  };
  const std::string typed = password_->text().toStdString();
  // The stored password is needed only when there is a user name and no password was typed.
  if (s.user.empty() || !typed.empty()) {
    run(MqttConfigOf(s, typed));
    return;
  }
  ProgramPasswords().Read(MqttPasswordKey(s), [run, s](bool, std::string password) { run(MqttConfigOf(s, password)); });
}

void vekMqttDialog::ShowTest(bool ok, const std::string& text) {
  test_->setEnabled(true);
  result_->setText(QString::fromStdString(text));
  result_->setStyleSheet(ok ? "color: darkgreen" : "color: darkred");
}
