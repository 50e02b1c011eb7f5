// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_set>
#include <memory>
#include <string>

#include "instrument/inst_observer.h"
#include "mqtt/mqtt_messages.h"

class vekInst;

// Publishes one instrument through the program's MQTT bridge, while it lives: its retained
// status ("online" now, "offline" when it goes), its current values after each refresh, and
// every record a download or real-time acquisition adds. Made by the full-size window on its
// thread once the instrument is identified; costs nothing while no bridge runs.
//
// Records are turned into messages on the link's thread as they are parsed and handed to the
// bridge's queue. The values are the window's own texts, read on the window thread, so a new
// extended record only schedules them there.
class MqttInstPublisher : public QObject, public vekInstObserver {
 public:
  MqttInstPublisher(std::shared_ptr<vekInst> inst, const InstStatus& status, QObject* parent = nullptr);
  ~MqttInstPublisher() override;

  const std::string& Topic() const { return segment_; }

  void RowsAdded(const vekInst& inst, const RecordSet& recs, unsigned first, unsigned n) override;

 private:
  void PublishValues();

  std::shared_ptr<vekInst> inst_;
  InstStatus status_;
  std::string segment_;
  std::atomic<bool> values_due_{false};
  // The minute counts of the records published, per store: a download asks in overlapping
  // pieces, and a row of the same minute is the same record again (the store drops it too).
  std::mutex published_mutex_;
  std::map<const RecordSet*, std::unordered_set<uint32_t>> published_;
};
