// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Starts, restarts or stops the program's bridge as mqtt_settings say. With a user name the
// password is read from the program's secret store first (without waiting for it); the bridge
// starts when it has come. Called at start-up and whenever the settings change.
void ApplyMqttSettings();
