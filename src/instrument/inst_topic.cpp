// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's topic of the data service: its current values as the window shows them, the
// titles and rows of its long and short records, and the advise loop on the current values.
// Nothing here changes the instrument: pokes and executes are not served.
#include "base/messages.h"
#include "dataservice/dde_server.h"
#include "dataservice/dde_string.h"
#include "dataservice/dde_strings.h"
#include "dataservice/record_item.h"
#include "instrument/inst.h"
#include "instrument/item_texts.h"
#include "instrument/rec_format.h"

namespace {
const char kTopicItemList[] = "TopicItemList\tERecFields\tERec\tSRecFields\tSRec\tLRecFields\tLRec";
}  // namespace

void vekInst::SetItemTexts(vekItemTexts* texts) { item_texts_ = texts; }

bool vekInst::ItemTexts(std::string& names, std::string& values, std::string* kinds) {
  if (!item_texts_) return false;
  const std::shared_ptr<const vekInstSnapshot> now = Snapshot();
  names = item_texts_->ItemNamesText(*now->erec);
  values = item_texts_->ItemValuesText(*now->erec);
  if (kinds) *kinds = item_texts_->ItemKinds();
  return true;
}

std::optional<std::string> vekInst::ItemAnswer(unsigned format, HSZ item) {
  const TDDEString name(item);
  if (name == "ReturnMessage") return std::nullopt;
  if (name == "Status") return TextAnswer(format, item, "Ready");
  if (name == "Formats") return TextAnswer(format, item, "TEXT");
  if (name == "Help") return TextAnswer(format, item, "See Tavox help.");
  if (name == "TopicItemList") return TextAnswer(format, item, kTopicItemList);

  // Whatever the answer's text costs (or a question it raises), the link's thread goes on.
  const std::shared_ptr<const vekInstSnapshot> now = Snapshot();
  if (name == "ERecFields" || name == "ERec") {
    if (!item_texts_) return std::nullopt;
    const std::string text =
        name == "ERec" ? item_texts_->ItemValuesText(*now->erec) : item_texts_->ItemNamesText(*now->erec);
    return TextAnswer(format, item, text);
  }
  const bool capable = now->layout_capable;
  if (name == "LRecFields") return TextAnswer(format, item, ::FormatRec(*now->lrec, 0, 1, true, "\t", "", capable));
  if (name == "SRecFields") return TextAnswer(format, item, ::FormatRec(*now->srec, 0, 1, true, "\t", "", capable));

  RecordItem rows;
  if (!ParseRecordItem(name.text(), rows)) return std::nullopt;
  const RecordSet& recs = rows.store == "srec" ? *now->srec : *now->lrec;
  // The formatter leaves out rows the store does not hold.
  return TextAnswer(format, item, ::FormatRec(recs, rows.first, rows.count, false, "\t", "\r\n", capable));
}

std::optional<std::string> vekInst::Request(unsigned format, HCONV, HSZ item) {
  DebugMsg("vekInst::Request %08X", item);
  if (!item) return std::nullopt;
  return ItemAnswer(format, item);
}

std::optional<std::string> vekInst::Advreq(unsigned format, HCONV, HSZ item, unsigned) {
  DebugMsg("vekInst::Advreq %08X", item);
  if (!item) return std::nullopt;
  return ItemAnswer(format, item);
}

bool vekInst::AdvStart(unsigned, HCONV, HSZ item) {
  if (!(TDDEString(item) == "ERec")) return false;
  erec_advise++;
  return true;
}

int vekInst::AdvStop(unsigned, HCONV, HSZ item) {
  // A count rather than a flag: one client's stop leaves the other clients' loops fed.
  if (TDDEString(item) == "ERec" && erec_advise > 0) erec_advise--;
  return 0;
}

int vekInst::Poke(unsigned, HCONV, HSZ, const std::string&) { return 0; }

int vekInst::XactComplete(unsigned, HCONV, HSZ, const std::optional<std::string>&, uint32_t, uint32_t) { return 0; }

void vekInst::ERecAdvise() {
  if (erec_advise <= 0) return;
  const HSZ item = DdeStrings().Create("ERec");
  PostAdvise(item);
  DdeStrings().Free(item);
}
