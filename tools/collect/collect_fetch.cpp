// SPDX-License-Identifier: GPL-3.0-or-later
#include "collect_fetch.h"

#include <cstdio>

#include "collect_files.h"

namespace {
constexpr unsigned kChunk = 10;
constexpr unsigned kRestarts = 3;  // searches begun again because records kept arriving

std::string TimeTextOf(const RecordSet& set, unsigned row) { return set.TimeAt(row) + " " + set.DateAt(row); }

struct Fetch {
  const FetchPlan& plan;
  RecordSet& fresh;
  RecordSet reply;
  FetchOutcome out;
  std::string last_text;  // the row of the newest record fresh holds

  Fetch(const FetchPlan& p, RecordSet& f) : plan(p), fresh(f), reply(EmptyLike(f)) {}

  FetchOutcome End(FetchOutcome::End end) {
    out.end = end;
    return out;
  }
  bool Cancelled() const { return plan.cancelled && plan.cancelled(); }

  // Whether a row is the newest record already held: the files' last, or the last fetched.
  bool IsLast(const RecordSet& set, unsigned row) {
    if (fresh.count == 0) return plan.is_held && plan.is_held(set, row);
    return plan.row_text(set, row) == last_text;
  }
  // Hands the rows of fresh from `first` on to the files.
  bool Take(unsigned first) {
    if (fresh.count > 0) last_text = plan.row_text(fresh, fresh.count - 1);
    return first >= fresh.count || plan.take(fresh, first, fresh.count - first);
  }
  bool Ask(const std::string& command, unsigned n) {
    reply.count = 0;
    return plan.ask(command, n, reply);
  }
  std::string Command(const std::string& start, unsigned n) const {
    return std::string(1, plan.letter) + "R12 " + start + " " + std::to_string(n);
  }

  FetchOutcome Run();
  FetchOutcome Search();
  FetchOutcome NotFound(const RecordSet& newest_first);
};

FetchOutcome Fetch::Run() {
  std::string from;
  if (plan.held_minutes) {
    from = MinuteText(*plan.held_minutes);
  } else {
    // Nothing held: one record by number begins the files.
    if (Cancelled()) return End(FetchOutcome::End::kStopped);
    if (!Ask(Command(std::to_string(plan.first_back), 1), 1)) return End(FetchOutcome::End::kBroken);
    if (reply.count == 0 && plan.first_back > 0) {
      // It holds fewer: its oldest record, found by halving between one there and one not.
      unsigned there = 0, not_there = plan.first_back;
      if (!Ask(Command("0", 1), 1)) return End(FetchOutcome::End::kBroken);
      if (reply.count == 0) return End(FetchOutcome::End::kDone);  // it holds none yet
      while (not_there - there > 1) {
        if (Cancelled()) return End(FetchOutcome::End::kStopped);
        const unsigned middle = there + (not_there - there) / 2;
        if (!Ask(Command(std::to_string(middle), 1), 1)) return End(FetchOutcome::End::kBroken);
        (reply.count > 0 ? there : not_there) = middle;
      }
      if (!Ask(Command(std::to_string(there), 1), 1)) return End(FetchOutcome::End::kBroken);
    }
    if (reply.count == 0) return End(FetchOutcome::End::kDone);
    if (!CopyRecord(reply, 0, fresh) || !Take(0)) return End(FetchOutcome::End::kBroken);
    from = TimeTextOf(fresh, fresh.count - 1);
  }
  // Each chunk asks from the time of the newest record held and must begin with that record.
  for (unsigned chunks = 0; chunks <= plan.memory / (kChunk - 1) + 1; ++chunks) {
    if (Cancelled()) return End(FetchOutcome::End::kStopped);
    if (!Ask(Command(from, kChunk), kChunk)) return End(FetchOutcome::End::kBroken);
    if (reply.count == 0 || !IsLast(reply, 0)) return Search();
    const unsigned first = fresh.count;
    for (unsigned r = 1; r < reply.count; ++r)
      if (!CopyRecord(reply, r, fresh)) return End(FetchOutcome::End::kBroken);
    if (!Take(first)) return End(FetchOutcome::End::kBroken);
    // A short reply ends at the instrument's newest record.
    if (reply.count < kChunk) return End(FetchOutcome::End::kDone);
    from = TimeTextOf(fresh, fresh.count - 1);
  }
  return Search();
}

// Back by number from the newest record (0) until the held one: chunk k asks the ten records
// up to number 9(k+1); each must end with the oldest of the chunk before, or, when records
// arrived meanwhile and moved the numbers on, hold it nearer its newest end.
FetchOutcome Fetch::Search() {
  RecordSet walked = EmptyLike(fresh);  // newest first
  unsigned restarts = 0;
  unsigned oldest = kChunk - 1;
  std::string seam;  // the row of the oldest record read so far
  for (unsigned chunks = 0; walked.count <= plan.memory && chunks <= 2 * (plan.memory / (kChunk - 1) + 1); ++chunks) {
    if (Cancelled()) return End(FetchOutcome::End::kStopped);
    if (!Ask(Command(std::to_string(oldest), kChunk), kChunk)) return End(FetchOutcome::End::kBroken);
    out.searched += reply.count;
    int next = static_cast<int>(reply.count) - 1;
    if (walked.count > 0) {
      while (next >= 0 && plan.row_text(reply, static_cast<unsigned>(next)) != seam) --next;
      if (next < 0) {
        // More records arrived than a chunk overlaps: begin again from the newest.
        if (++restarts > kRestarts) {
          out.note = "records kept arriving while the instrument's memory was searched";
          return End(FetchOutcome::End::kBroken);
        }
        walked.count = 0;
        oldest = kChunk - 1;
        continue;
      }
      --next;  // the numbers asked already count the arrivals; only the rows past the seam are new
    }
    for (int r = next; r >= 0; --r) {
      if (IsLast(reply, static_cast<unsigned>(r))) {
        const unsigned first = fresh.count;
        for (unsigned w = walked.count; w-- > 0;)
          if (!CopyRecord(walked, w, fresh)) return End(FetchOutcome::End::kBroken);
        return End(Take(first) ? FetchOutcome::End::kDone : FetchOutcome::End::kBroken);
      }
      if (!CopyRecord(reply, static_cast<unsigned>(r), walked)) return End(FetchOutcome::End::kBroken);
    }
    if (reply.count < kChunk) return NotFound(walked);
    seam = plan.row_text(reply, 0);
    oldest += kChunk - 1;
  }
  return NotFound(walked);
}

// The held record is gone (the memory wrapped past it, or the instrument's layout changed):
// what is newer than its time is taken, as a load by time would.
FetchOutcome Fetch::NotFound(const RecordSet& newest_first) {
  std::optional<uint32_t> after = plan.held_minutes;
  if (fresh.count > 0) after = fresh.minutes[fresh.count - 1];
  const unsigned first = fresh.count;
  for (unsigned w = newest_first.count; w-- > 0;)
    if ((!after || newest_first.minutes[w] > *after) && !CopyRecord(newest_first, w, fresh))
      return End(FetchOutcome::End::kBroken);
  if (after)
    out.note = "the record held last (" + MinuteText(*after) + ") is no longer in the instrument; " +
               std::to_string(fresh.count - first) + " records newer than its time were taken";
  return End(Take(first) ? FetchOutcome::End::kDone : FetchOutcome::End::kBroken);
}
}  // namespace

RecordSet EmptyLike(const RecordSet& like) {
  RecordSet set(like.name.c_str(), kChunk);
  set.aformat = like.aformat;
  set.bformat = like.bformat;
  set.titles = like.titles;
  set.types = like.types;
  set.max_data = like.max_data;
  return set;
}

bool CopyRecord(const RecordSet& from, unsigned row, RecordSet& to) {
  if (row >= from.count) return false;
  if (!to.HasArrays() && InitRecordSet(to) < 0) return false;
  if (ReallocRecs(to, to.count + 1) < 0) return false;
  const unsigned r = to.count;
  to.times[r] = from.times[row];
  to.dates[r] = from.dates[row];
  to.minutes[r] = from.minutes[row];
  for (unsigned c = 0; c < to.Columns(); ++c)
    if (row < from.data[c].size() && r < to.data[c].size()) to.data[c][r] = from.data[c][row];
  ++to.count;
  return true;
}

FetchOutcome FetchNewer(const FetchPlan& plan, RecordSet& fresh) {
  Fetch fetch(plan, fresh);
  return fetch.Run();
}
