// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "mqtt/mqtt_bridge.h"

class vekInst;
struct RecordSet;
struct CollectConfig;
struct CollectTarget;

// The collector's side of the MQTT bridge: the same broker, prefix and record messages as the
// program's window, under a client id and "online" status topic of its own, so both can run.

// The bridge's configuration from tavox.ini's [MQTT] section; false when it is not enabled.
// A login's password comes from [Collect] mqtt_password_file (the desktop's secret store is not
// there for a service); "" in *problem when all is well, else the key, value and reason.
bool CollectMqttConfig(const CollectConfig& config, MqttConfig& out, std::string* problem);

// The topic level of a target's instrument for this run: its name, made unique among the
// instruments this run publishes ("NOx (2)"). Claimed when first asked for: the level it had in
// earlier runs (`remembered`) when that is still of its name and free, so two instruments of
// one name keep theirs whichever answers first.
std::string CollectTopic(const CollectTarget& target, const vekInst& inst, const std::string& remembered = "");
// Whether a bridge runs, so that records are published.
bool CollectPublishing();
// The level the target was given in this run, or "".
std::string CollectTopicOf(const CollectTarget& target);

// Queues rows first .. first + n - 1 of `recs`, a copy of `inst`'s long or short records, on the
// running bridge; nothing without one.
void PublishCollected(const CollectTarget& target, const vekInst& inst, const RecordSet& recs, bool long_recs,
                      unsigned first, unsigned n);
