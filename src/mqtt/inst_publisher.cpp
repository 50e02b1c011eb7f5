// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/inst_publisher.h"

#include "instrument/inst.h"
#include "mqtt/mqtt_service.h"

// Passes one instrument's status, values and records on to the MQTT bridge. The constructor claims
// the topic and sends the online status before it registers as observer, so RowsAdded finds
// segment_ ready. From there records go out directly on the calling thread, while values are
// queued for this object's own thread. The bridge is fetched anew for each use.
MqttInstPublisher::MqttInstPublisher(std::shared_ptr<vekInst> inst, const InstStatus& status, QObject* parent)
    : QObject(parent), inst_(std::move(inst)), status_(status), segment_(ClaimMqttTopic(TopicSegment(status.name))) {
  PublishMqttStatus(segment_, StatusMessage(status_, true));
  inst_->SetObserver(this);
}

MqttInstPublisher::~MqttInstPublisher() {
  // Once this returns no parse calls in any more; values still scheduled die with this object.
  inst_->SetObserver(nullptr);
  // Sent before the topic is released, while the name is still this instrument's.
  if (auto bridge = CurrentMqttBridge()) bridge->PublishStatus(segment_, StatusMessage(status_, false));
  ReleaseMqttTopic(segment_);
}

void MqttInstPublisher::RowsAdded(const vekInst& inst, const RecordSet& recs, unsigned first, unsigned n) {
  std::shared_ptr<MqttBridge> bridge = CurrentMqttBridge();
  // Rows are not yet marked as seen here, so they can still go out if they are added again once a
  // bridge runs.
  if (!bridge) return;
  if (&recs == &inst.erec) {
    // Many parses before the window thread gets round to it give one message.
    if (!values_due_.exchange(true)) QMetaObject::invokeMethod(this, [this] { PublishValues(); }, Qt::QueuedConnection);
    return;
  }
  const char* store = &recs == &inst.lrec ? "lrec" : &recs == &inst.srec ? "srec" : nullptr;
  if (!store) return;
  std::vector<unsigned> fresh;
  {
    std::lock_guard lock(published_mutex_);
    std::unordered_set<uint32_t>& seen = published_[&recs];
    // Keeps to rows the store really has: first 100 and n 5 with 103 rows gives 100 to 102.
    const unsigned end = std::min<unsigned>(first + n, static_cast<unsigned>(recs.minutes.size()));
    for (unsigned row = first; row < end; ++row)
      if (seen.insert(recs.minutes[row]).second) fresh.push_back(row);
  }
  for (QByteArray& json : RecordMessages(recs, fresh, inst.layout_capable))
    bridge->PublishRecord(segment_, store, std::move(json));
}

void MqttInstPublisher::PublishValues() {
  // Cleared before the texts are read, so a refresh that comes meanwhile schedules another message
  // instead of being lost.
  values_due_ = false;
  std::shared_ptr<MqttBridge> bridge = CurrentMqttBridge();
  if (!bridge) return;
  const QDateTime now = QDateTime::currentDateTime();
  std::string names, values, kinds;
  QByteArray json;
  if (inst_->ItemTexts(names, values, &kinds)) {
    json = ValuesMessage(names, values, now, kinds);
  } else {
    const std::shared_ptr<const vekInstSnapshot> snapshot = inst_->Snapshot();
    json = ERecValuesMessage(*snapshot->erec, snapshot->layout_capable, now);
  }
  bridge->PublishValues(segment_, std::move(json));
}
