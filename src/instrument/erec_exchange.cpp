// SPDX-License-Identifier: GPL-3.0-or-later
// The extended record's exchanges with the instrument: its layout and its current values. Each
// runs on the link's thread.
#include <algorithm>
#include <cstring>

#include "base/messages.h"
#include "instrument/erec_layout.h"
#include "instrument/erec_values.h"
#include "instrument/inst.h"
#include "instrument/layout_feign.h"

int ParseERecLayoutResponse(vekInst& inst, std::string_view text, ScreenItems& items) {
  return ParseERecLayoutResponse(inst.erec, text, inst.separator, items);
}

int InterrogateERecLayout(vekInst& inst, ScreenItems& items) {
  const bool has_layouts = inst.layout_capable || inst.family_flag;
  if (has_layouts && inst.SendCommandAndRead("ERec Layout", true, false, true, true) == 0)
    return ParseERecLayoutResponse(inst, inst.ResponseValue(true), items);
  const int result = FeignERecLayoutResponse(inst, items);
  items.items[22].SetValue(inst.program_code);
  items.items[23].SetValue(inst.clink_code);
  return result;
}

int RereadERecLayout(vekInst& inst, ScreenItems& items) {
  const int result = inst.SendCommandAndRead("ERec Layout", true, false, true, true);
  if (result != 0) return result;
  return ParseERecLayoutResponse(inst, inst.ResponseValue(true), items);
}

int UpdateValues(vekInst& inst, bool use_second_buffer, std::string& values_reply, const std::atomic<bool>& cancel,
                 ERecValues* values) {
  DebugMsg("ER12 about to sent");
  const bool has_layouts = inst.layout_capable || inst.family_flag;
  const bool use_main = !use_second_buffer;
  if (inst.SendCommandAndRead(has_layouts ? "ER12" : "Data", true, true, use_main, true) != 0) return -1;

  const char* buffer = inst.ResponseBuffer(use_main);
  const char* value = inst.ResponseValue(use_main);
  const size_t room = kReplySize - static_cast<size_t>(value - buffer);
  if (inst.IsAsciiResponse(use_main)) {
    values_reply.assign(value, strnlen(value, room));
  } else {
    // A binary block: its header and as much of its fields as the buffer holds.
    const size_t length = std::min<size_t>(3 + BinaryLengthField(value), room);
    values_reply.assign(value, length);
  }

  if (!inst.layout_capable && !inst.family_flag) {
    if (cancel) return 1;
    if (inst.SendCommandAndRead("Flags", true, true, use_main, true) == 0) {
      const char* flags = inst.ResponseValue(use_main);
      const size_t flags_room = kReplySize - static_cast<size_t>(flags - inst.ResponseBuffer(use_main));
      values_reply += ' ';
      values_reply.append(flags, strnlen(flags, flags_room));
      if (values_reply.size() > kReplySize - 1) values_reply.resize(kReplySize - 1);
    }
  }

  // The new row takes the old one's place; readers see one or the other, never an empty store.
  if (inst.ParseRecResponse(inst.erec, std::string_view(values_reply), 1, false, true) < 0) return -1;
  if (values) *values = LastERecValues(inst.erec);
  return 0;
}
