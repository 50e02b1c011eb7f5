// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>

#include "instrument/record_set.h"

// An instrument's stores as a job on its link's thread left them. Never changed once published:
// the data service, the MQTT bridge and the windows keep one as long as they read it, while the
// link's thread goes on with the live stores.
struct vekInstSnapshot {
  std::shared_ptr<const RecordSet> srec = std::make_shared<const RecordSet>("SRec", 0);
  std::shared_ptr<const RecordSet> lrec = std::make_shared<const RecordSet>("LRec", 0);
  std::shared_ptr<const RecordSet> erec = std::make_shared<const RecordSet>("ERec", 0);
  bool layout_capable = false;
};
