// SPDX-License-Identifier: GPL-3.0-or-later
// The record parsers and the formatter, run for one instrument: its stores, its year, its
// separator and its "Date" query.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "instrument/inst.h"
#include "instrument/inst_observer.h"
#include "instrument/rec_format.h"
#include "links/reply_checks.h"
#include "links/reply_framing.h"

int vekInst::RecHost::Init() {
  inst_.srec_changed_ = inst_.lrec_changed_ = inst_.erec_changed_ = true;
  return InitRecordSets(inst_.srec, inst_.lrec, inst_.erec);
}

int vekInst::RecHost::QueryDate(std::string& value) {
  int result = inst_.SendCommand("Date");
  if (result >= 0) {
    result = inst_.ReadResponse(false, false, false);
    value = inst_.ResponseValue(false);
  }
  return result;
}

void vekInst::RecHost::RowsAdded(RecordSet& recs, unsigned first, unsigned n) {
  inst_.Changed(recs);
  if (&recs == &inst_.erec) {
    // The observer hears of new values once they are published (ParseScope): it reads them
    // from the snapshot on another thread.
    inst_.erec_rows_added_ = true;
    return;
  }
  std::lock_guard lock(inst_.observer_mutex_);
  if (inst_.observer_) inst_.observer_->RowsAdded(inst_, recs, first, n);
}

void vekInst::SetObserver(vekInstObserver* observer) {
  std::lock_guard lock(observer_mutex_);
  observer_ = observer;
}

// --- Snapshots.

std::shared_ptr<const vekInstSnapshot> vekInst::Snapshot() const {
  std::lock_guard lock(snapshot_mutex_);
  return snapshot_;
}

void vekInst::Changed(const RecordSet& recs) {
  if (&recs == &srec) srec_changed_ = true;
  if (&recs == &lrec) lrec_changed_ = true;
  if (&recs == &erec) erec_changed_ = true;
}

void vekInst::PublishSnapshot() { Publish(srec_changed_, lrec_changed_, erec_changed_); }

void vekInst::Publish(bool srec_too, bool lrec_too, bool erec_too) {
  // The copies are made outside the lock: readers only ever wait for a pointer swap.
  auto next = std::make_shared<vekInstSnapshot>(*Snapshot());
  if (srec_too) next->srec = std::make_shared<const RecordSet>(srec);
  if (lrec_too) next->lrec = std::make_shared<const RecordSet>(lrec);
  if (erec_too) next->erec = std::make_shared<const RecordSet>(erec);
  next->layout_capable = layout_capable;
  if (srec_too) srec_changed_ = false;
  if (lrec_too) lrec_changed_ = false;
  if (erec_too) erec_changed_ = false;
  std::lock_guard lock(snapshot_mutex_);
  snapshot_ = std::move(next);
}

// After a parse: new values are published before the advise that announces them.
class vekInst::ParseScope {
 public:
  explicit ParseScope(vekInst& inst) : inst_(inst) {}
  ~ParseScope() {
    if (!inst_.erec_rows_added_) return;
    inst_.erec_rows_added_ = false;
    inst_.Publish(false, false, true);
    {
      std::lock_guard lock(inst_.observer_mutex_);
      if (inst_.observer_) inst_.observer_->RowsAdded(inst_, inst_.erec, 0, inst_.erec.count);
    }
    inst_.ERecAdvise();
  }
  ParseScope(const ParseScope&) = delete;
  ParseScope& operator=(const ParseScope&) = delete;

 private:
  vekInst& inst_;
};

int vekInst::Init() {
  srec_changed_ = lrec_changed_ = erec_changed_ = true;
  return InitRecordSets(srec, lrec, erec);
}

std::string_view vekInst::ReplyView(const char* reply) const {
  if (!reply) return {};
  for (const auto* buffer : {&main_response, &aux_response}) {
    const char* begin = buffer->data();
    const char* end = begin + buffer->size();
    // Compared as addresses: a pointer into another object is not ordered against these.
    const auto at = reinterpret_cast<uintptr_t>(reply);
    if (at >= reinterpret_cast<uintptr_t>(begin) && at < reinterpret_cast<uintptr_t>(end)) {
      std::string_view view(reply, static_cast<size_t>(end - reply));
      // A binary block ends where its length field says on this link: what follows it (the serial
      // line's checksum, then zeros) is no record, however many records were asked for.
      if (IsBinaryType(static_cast<uint8_t>(view[0])) && view.size() >= 3)
        view = view.substr(0, std::min(view.size(), BinaryBlockSize(esc ? ReplyLink::kEsc8832 : ReplyLink::kSerial,
                                                                    BinaryLengthField(reply))));
      return view;
    }
  }
  return std::string_view(reply, strlen(reply));
}

int vekInst::ParseRecResponse(RecordSet& recs, const char* reply, unsigned n_recs, bool wrap, bool replace) {
  return ParseRecResponse(recs, ReplyView(reply), n_recs, wrap, replace);
}

int vekInst::ParseRecResponse(RecordSet& recs, std::string_view reply, unsigned n_recs, bool wrap, bool replace) {
  ParseScope scope(*this);
  if (replace) {
    recs.count = 0;
    Changed(recs);
  }
  RecParseEnv env = RecEnv();
  return ::ParseRecResponse(recs, reply, n_recs, wrap, env);
}

int vekInst::ParseOldRecResponse(RecordSet& recs, const char* text, unsigned n_recs, bool wrap) {
  ParseScope scope(*this);
  RecParseEnv env = RecEnv();
  return ::ParseOldRecResponse(recs, ReplyView(text), n_recs, wrap, env);
}

int vekInst::doParseRecResponse(RecordSet& recs, const char* text, unsigned n_recs, bool wrap) {
  ParseScope scope(*this);
  RecParseEnv env = RecEnv();
  return ::doParseRecResponse(recs, ReplyView(text), n_recs, wrap, env);
}

int vekInst::ParseBinRecResponse(RecordSet& recs, const char* block, unsigned n_recs) {
  ParseScope scope(*this);
  RecParseEnv env = RecEnv();
  return ::ParseBinRecResponse(recs, ReplyView(block), n_recs, env);
}

std::string vekInst::FormatRec(const RecordSet& recs, unsigned first, unsigned n, bool titles,
                               std::string_view separator, std::string_view line_end) const {
  return ::FormatRec(recs, first, n, titles, separator, line_end, layout_capable);
}
