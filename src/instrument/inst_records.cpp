// The record parsers and the formatter, run for one instrument: its stores, its year, its
// separator and its "Date" query.
#include <cstdint>
#include <cstring>

#include "instrument/inst.h"
#include "instrument/inst_observer.h"
#include "instrument/rec_format.h"

// Asked inside a parse, which already holds the stores' lock.
int vekInst::RecHost::Init() { return InitRecordSets(inst_.srec, inst_.lrec, inst_.erec); }

int vekInst::RecHost::QueryDate(std::string& value) {
  // No lock over an exchange: the rows in use stand still meanwhile, the new ones are not
  // counted yet.
  std::unique_lock<std::recursive_mutex>* lock = inst_.parse_lock_;
  if (lock) lock->unlock();
  int result = inst_.SendCommand("Date");
  if (result >= 0) {
    result = inst_.ReadResponse(false, false, false);
    value = inst_.ResponseValue(false);
  }
  if (lock) lock->lock();
  return result;
}

void vekInst::RecHost::RowsAdded(RecordSet& recs, unsigned first, unsigned n) {
  if (&recs == &inst_.erec) inst_.erec_rows_added_ = true;
  // The parsers hold the stores' lock; a parse outside them (a tool's) is on the link's thread
  // alone. The observer only copies.
  auto lock = inst_.StoreLock();
  if (inst_.observer_) inst_.observer_->RowsAdded(inst_, recs, first, n);
}

void vekInst::SetObserver(vekInstObserver* observer) {
  auto lock = StoreLock();
  observer_ = observer;
}

class vekInst::ParseScope {
 public:
  explicit ParseScope(vekInst& inst) : inst_(inst), lock_(inst.store_mutex_) { inst_.parse_lock_ = &lock_; }
  ~ParseScope() {
    inst_.parse_lock_ = nullptr;
    lock_.unlock();
    if (inst_.erec_rows_added_) {
      inst_.erec_rows_added_ = false;
      inst_.ERecAdvise();
    }
  }
  ParseScope(const ParseScope&) = delete;
  ParseScope& operator=(const ParseScope&) = delete;

 private:
  vekInst& inst_;
  std::unique_lock<std::recursive_mutex> lock_;
};

int vekInst::Init() {
  auto lock = StoreLock();
  return InitRecordSets(srec, lrec, erec);
}

std::string_view vekInst::ReplyView(const char* reply) const {
  if (!reply) return {};
  for (const auto* buffer : {&main_response, &aux_response}) {
    const char* begin = buffer->data();
    const char* end = begin + buffer->size();
    // Compared as addresses: a pointer into another object is not ordered against these.
    const auto at = reinterpret_cast<uintptr_t>(reply);
    if (at >= reinterpret_cast<uintptr_t>(begin) && at < reinterpret_cast<uintptr_t>(end))
      return std::string_view(reply, static_cast<size_t>(end - reply));
  }
  return std::string_view(reply, strlen(reply));
}

int vekInst::ParseRecResponse(RecordSet& recs, const char* reply, unsigned n_recs, bool wrap, bool replace) {
  ParseScope scope(*this);
  if (replace) recs.count = 0;
  RecParseEnv env = RecEnv();
  return ::ParseRecResponse(recs, ReplyView(reply), n_recs, wrap, env);
}

int vekInst::ParseRecResponse(RecordSet& recs, std::string_view reply, unsigned n_recs, bool wrap) {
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
