// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/mqtt_start.h"

#include <atomic>

#include "base/messages.h"
#include "mqtt/keychain_passwords.h"
#include "mqtt/mqtt_service.h"

// Turns the current settings into a bridge change by one of three routes: no bridge when disabled,
// a new one at once without a user name, or one made in the password callback. Each call raises
// generation, and a callback whose number is no longer the latest does nothing.
void ApplyMqttSettings() {
  // A later call wins over a password still on its way for an earlier one.
  static std::atomic<int> generation{0};
  const int mine = ++generation;
  // The callback captures this copy, so the password and the configuration belong to the same
  // login even if mqtt_settings changes meanwhile.
  const MqttSettings settings = mqtt_settings;
  if (!settings.enable) {
    SetMqttBridge(nullptr);
    return;
  }
  if (settings.user.empty()) {
    SetMqttBridge(std::make_unique<MqttBridge>(MqttConfigOf(settings, {})));
    return;
  }
  ProgramPasswords().Read(MqttPasswordKey(settings), [settings, mine](bool found, std::string password) {
    if (mine != generation) return;
    if (!found)
      WarningMsg("MQTT: the desktop's secret store holds no password for %s at %s; the broker is asked without one.",
                 settings.user.c_str(), settings.host.c_str());
    SetMqttBridge(std::make_unique<MqttBridge>(MqttConfigOf(settings, password)));
  });
}
