// SPDX-License-Identifier: GPL-3.0-or-later
// The server's own topic, "System": what the service is and which topics it has.
#include "base/product.h"
#include "dataservice/dde_server.h"
#include "dataservice/dde_string.h"
#include "dataservice/dde_strings.h"

namespace {
// The "Topics" answer lists no more than this many names.
constexpr size_t kMaxListedTopics = 98;
}  // namespace

// Called while a transaction holds the map.
std::string TDDEServer::TopicsText() const {
  std::string text;
  for (size_t i = 0; i < map_.Count() && i < kMaxListedTopics; ++i) {
    if (i) text += '\t';
    text += DdeStrings().Text(map_.At(i).topic);
  }
  return text;
}

std::optional<std::string> TDDEServer::Request(unsigned format, HCONV, HSZ item) {
  if (!item) return std::nullopt;
  const TDDEString name(item);
  if (name == "Topics") return TextAnswer(format, item, TopicsText());
  if (name == "SysItems") return TextAnswer(format, item, "Topics\tStatus\tFormats\tHelp\tTopicItemList");
  if (name == "Status") return TextAnswer(format, item, "Ready");
  if (name == "Formats") return TextAnswer(format, item, "TEXT");
  if (name == "Help") return TextAnswer(format, item, "See VEK for Windows on-line help.");
  if (name == "Version") return TextAnswer(format, item, product_version);
  // "ReturnMessage", "TopicItemList" and everything else: no data.
  return std::nullopt;
}

bool TDDEServer::AdvStart(unsigned, HCONV, HSZ) { return false; }

std::optional<std::string> TDDEServer::Advreq(unsigned, HCONV, HSZ, unsigned) { return std::nullopt; }

int TDDEServer::AdvStop(unsigned, HCONV, HSZ) { return 0; }

int TDDEServer::Poke(unsigned, HCONV, HSZ, const std::string&) { return 0; }

int TDDEServer::XactComplete(unsigned, HCONV, HSZ, const std::optional<std::string>&, uint32_t, uint32_t) {
  return 0;
}
