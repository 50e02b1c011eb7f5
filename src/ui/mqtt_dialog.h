// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "settings/mqtt_settings.h"
#include "ui/dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The MQTT Broker dialog (350): where the bridge publishes, as whom, and a test of that. The
// password typed goes to the desktop's secret store, never to tavox.ini; left empty, the one
// kept there stays.
class vekMqttDialog : public vekDialog {
  Q_OBJECT
 public:
  explicit vekMqttDialog(QWidget* parent);

  bool CanClose() override;
  // The "Test connection" button's answer once it has come ("" while it runs).
  QString TestResult() const;

 protected:
  void Command(int command) override;

 private:
  void Build();
  // The fields as settings → false (after saying why) when one cannot be used.
  bool ReadFields(MqttSettings& out);
  void TestConnection();
  void ShowTest(bool ok, const std::string& text);

  QCheckBox* enable_;
  QLineEdit *host_, *port_, *client_id_, *prefix_, *ca_file_, *user_, *password_;
  QCheckBox* tls_;
  QPushButton* test_;
  QLabel* result_;
};
