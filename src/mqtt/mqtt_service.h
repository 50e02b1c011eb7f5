// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <memory>
#include <string>

#include "mqtt/mqtt_bridge.h"
#include "settings/mqtt_settings.h"

// The program's one MQTT bridge and the instruments it publishes. Off until started; the
// instruments' publishers find it here, so one that starts later serves windows already open.

// The bridge's configuration from the settings and a password.
MqttConfig MqttConfigOf(const MqttSettings& settings, const std::string& password);

// Starts a bridge with `config` in place of the one running (which is stopped), or none with
// nullptr. The retained statuses of the instruments being published go to the new bridge.
void SetMqttBridge(std::unique_ptr<MqttBridge> bridge);
// The running bridge; it stays alive while the returned pointer is held.
std::shared_ptr<MqttBridge> CurrentMqttBridge();
// Stops the bridge (at shutdown, after the windows are closed).
inline void StopMqttBridge() { SetMqttBridge(nullptr); }

// An instrument's topic level, different from every other instrument's being published:
// a second "NOx 3" becomes "NOx 3 (2)". ReleaseMqttTopic gives it back.
std::string ClaimMqttTopic(const std::string& inst_name);
// Claims exactly `segment` (one an instrument had before) → false when another holds it.
bool ClaimMqttTopicAs(const std::string& segment);
void ReleaseMqttTopic(const std::string& segment);
// An instrument's retained status, kept for bridges started later.
void PublishMqttStatus(const std::string& segment, QByteArray json);

// The key under which the secret store keeps the password of these settings' login.
std::string MqttPasswordKey(const MqttSettings& settings);
