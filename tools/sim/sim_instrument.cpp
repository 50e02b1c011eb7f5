// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_instrument.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim_screen.h"
#include "sim_tables.h"

namespace sim {

namespace {
// Simulates one instrument: it takes a command as text and returns the reply. The constructor
// derives the settings and the field lists of the records from the model. Handle then locks the
// mutex and passes the command's words to Dispatch, which answers itself or goes on to Records,
// ERecReply, Key or TrySetting. No measured values are stored: FieldValue computes them from a
// moment and the present settings, so a record read twice is the same until a setting changes. The
// helpers behind Handle rely on its lock and must not call the methods that lock again.
constexpr double kPi = 3.14159265358979323846;
// Indexed by the value of the "gas unit" setting, so the order must match that setting's words and
// the list in ERecLayout.
const char* const kUnits[] = {"ppb", "ppm", "ug/m3", "mg/m3"};
// Seconds, indexed by the "avg time" setting: its initial value 5 selects "30". ERecLayout repeats
// the same twelve in the same order.
const char* const kAvgTimes[] = {"1", "2", "5", "10", "20", "30", "60", "90", "120", "180", "240", "300"};
const char* const kMenu[] = {"RANGE", "AVERAGING TIME", "CALIBRATION FACTORS", "INSTRUMENT CONTROLS", "DIAGNOSTICS"};
// Must equal the number of entries in kMenu, since the menu keys wrap around at it.
constexpr int kMenuItems = 5;

// The attribute lets the compiler check the arguments against the format, as it does for printf.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  // Text beyond 511 characters is cut off, not written past the buffer.
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// A small deterministic wobble in -1..1 for a moment and a channel.
double Noise(long minute, int channel) {
  uint32_t h = static_cast<uint32_t>(minute) * 2654435761u ^ static_cast<uint32_t>(channel + 1) * 40503u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // The remainder is 0 to 2000, so the result runs from -1 to 1 in steps of 0.001; a remainder of
  // 500 gives -0.5. It depends on nothing but the two arguments, which keeps records repeatable.
  return (h % 2001) / 1000.0 - 1.0;
}

// The whole word must be a number: "1.5x" and an empty word are refused. strtod also reads "inf"
// and "nan", which isfinite turns away before they can reach a setting.
bool ParseNumber(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(*value);
}

// Base 10 is fixed, so a leading zero does not mean octal: "08" is 8. Characters left over after
// the number make it fail.
bool ParseInt(const std::string& text, long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = strtol(text.c_str(), &end, 10);
  return end && *end == '\0';
}

std::string Join(const std::vector<std::string>& w, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to && i < w.size(); i++) {
    if (!s.empty()) s += ' ';
    s += w[i];
  }
  return s;
}

// Little-endian bytes of a value.
void PutLe(std::string& out, uint32_t v, int bytes) {
  // The shift binds tighter than the mask, so the lowest byte goes first whatever the host's byte
  // order: 0x1234 in two bytes becomes 34 12.
  for (int i = 0; i < bytes; i++) out += static_cast<char>(v >> (8 * i) & 0xFF);
}
}  // namespace

const char* GenerationKey(Generation g) {
  switch (g) {
    case Generation::kOlder: return "older";
    case Generation::kNewer: return "newer";
    case Generation::kFamily: return "family";
  }
  return "newer";
}

std::string Lower(const std::string& text) {
  std::string s = text;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 0x7F can be in a plain char.
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// Splits at blanks, tabs and line ends and lowers the case. A run of separators makes no empty
// word, so "Set  Range 3" and a carriage return give set, range and 3. BuildFields also uses it to
// split a format string.
std::vector<std::string> Words(const std::string& command) {
  std::vector<std::string> w;
  std::string word;
  for (char c : Lower(command)) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) w.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) w.push_back(word);
  return w;
}

// The files are the starting content of what "send dirlist" and "send file" offer on family
// firmware; RestoreConfig can replace them or add to them.
Instrument::Instrument(const Identity& id) : id_(id) {
  BuildSettings();
  BuildFields();
  const std::string gas = id_.model->plain;
  files_["calib.cfg"] = "# " + gas + " calibration\ncoef 1.000\nbkg 0.0\nspan 400\n";
  files_["zero_span.cfg"] = "# zero and span check\nzero_time 02:00\nspan_time 02:15\nduration 10\n";
  files_["network.cfg"] = "# network\ndhcp on\nport 9880\n";
}

// Model key and generation, then the variant unless it is the standard one, then the address
// unless it is 0: a standard older instrument at address 5 ends in "-older:5".
std::string Instrument::Name() const {
  std::string name = id_.model->key;
  name += '-';
  name += GenerationKey(id_.generation);
  if (id_.variant != InstVariant::kStandard) {
    name += '-';
    name += VariantKey(id_.variant);
  }
  if (id_.address) name += ":" + std::to_string(id_.address);
  return name;
}

// A pinned time stands in for the system clock and does not advance. Zero means not pinned, so
// PinClock(0) brings the system clock back.
time_t Instrument::RealNow() const { return pinned_ ? pinned_ : time(nullptr); }
time_t Instrument::Now() const {
  const time_t real = RealNow();
  return real + OffsetAt(real);
}
// The last change made at or before `real` wins, so of two changes in the same second the later
// entry counts. Before the first change the offset is 0.
long Instrument::OffsetAt(time_t real) const {
  long offset = 0;
  for (const ClockChange& c : clock_changes_)
    if (c.real_at <= real) offset = c.offset;
  return offset;
}
void Instrument::PinClock(time_t when) {
  std::lock_guard<std::mutex> lock(mutex_);
  pinned_ = when;
}
void Instrument::SetClock(time_t instrument_now) {
  std::lock_guard<std::mutex> lock(mutex_);
  // ChangeClock takes no lock itself, because TrySetting calls it while Handle already holds the
  // mutex.
  ChangeClock(instrument_now);
}
void Instrument::ChangeClock(time_t instrument_now) {
  const time_t real = RealNow();
  // The offset is measured from the real clock, not from the previous setting: at real time 1000 a
  // setting to 1600 stores 600, and at 2000 a setting to 1900 stores -100. Old entries stay, since
  // Slot needs them to date earlier records.
  clock_changes_.push_back({real, static_cast<long>(instrument_now - real)});
}

int Instrument::GasCount() const { return static_cast<int>(GasesOf(*id_.model).size()); }

std::string Instrument::Gas(int g) const { return GasesOf(*id_.model)[g].key; }

// A setting's name is both the command that reads it and, after "set", the one that changes it.
// With a single gas the background and range names leave out the gas, while the coefficient always
// carries it. FieldValue, FlagsWord and the screens rebuild these names, so a change here has to
// be made there too.
void Instrument::BuildSettings() {
  const InstModel& m = *id_.model;
  const auto gases = GasesOf(m);
  const bool single = gases.size() == 1;
  for (const GasInfo& g : gases) {
    Setting s;
    s.name = std::string(g.key) + " coef";
    s.set = "set " + s.name;
    s.value = 1.0, s.lo = 0.5, s.hi = 2.0, s.decimals = 3;
    settings_.push_back(s);
  }
  for (int i : BackgroundGases(m)) {
    Setting s;
    s.name = single ? "bkg" : "bkg " + std::string(gases[i].key);
    s.set = "set " + s.name;
    s.value = 0, s.lo = -1000, s.hi = 1000, s.decimals = 1;
    settings_.push_back(s);
  }
  for (const GasInfo& g : gases) {
    Setting s;
    s.name = single ? "range" : "range " + std::string(g.key);
    s.set = "set " + s.name;
    s.kind = Setting::Kind::kIndex;
    // A range value is a code, and the full scale is 50 times 2 to the power of the code: the
    // initial 3 means 400.
    s.value = 3, s.lo = 0, s.hi = RangeCodes(m) - 1, s.decimals = 0;
    settings_.push_back(s);
  }
  // A word setting stores the index of its current word. StatusWord packs that index into bits and
  // ERecLayout lists the words for them, so the order of the words is part of the protocol.
  auto word = [&](const char* name, std::vector<std::string> words, int initial) {
    Setting s;
    s.name = name;
    s.set = std::string("set ") + name;
    s.kind = Setting::Kind::kWord;
    s.words = std::move(words);
    s.value = initial;
    settings_.push_back(s);
  };
  word("mode", {"local", "remote", "service"}, 0);
  // Starts in the unit that suits the model: ug/m3 for the type without gases, ppm when the first
  // gas is native in ppm, else ppb.
  int unit = m.type == InstType::kNone ? 2 : gases[0].native_ppm ? 1 : 0;
  word("gas unit", {"ppb", "ppm", "ug/m3", "mg/m3"}, unit);
  word("gas mode", {"sample", "zero", "span"}, 0);
  word("pres comp", {"off", "on"}, 1);
  word("temp comp", {"off", "on"}, 1);
  if (m.type == InstType::kNOx) {
    word("meas mode", {"no/nox", "no", "nox"}, 0);
    word("ozonator", {"off", "on"}, 1);
    word("pmt", {"off", "on"}, 1);
  }
  Setting avg;
  avg.name = "avg time";
  avg.set = "set avg time";
  avg.kind = Setting::Kind::kIndex;
  avg.value = 5, avg.lo = 0, avg.hi = 11, avg.decimals = 0;
  settings_.push_back(avg);
}

// Builds the field lists that later drive both the layouts and the values, so that the two agree.
// erec_ serves the newer current record, lrec_ and srec_ the stored records, and older_erec_ the
// "data" and "flags" replies. A field holds its kind, an index among gases or diagnostics, its
// text format and its binary code.
void Instrument::BuildFields() {
  using K = Field::Kind;
  const InstModel& m = *id_.model;
  const auto gases = GasesOf(m);
  const auto diags = DiagsOf(m);
  auto temp = [](const DiagInfo& d) {
    std::string k = d.key;
    return k.back() == 't' && k != "agci";
  };
  // Temperatures, known by a key ending in t, travel as signed tenths in two bytes and the
  // pressure as unsigned tenths; other diagnostics are floats.
  auto diag = [&](int i) {
    const DiagInfo& d = diags[i];
    if (temp(d)) return Field{K::kDiag, i, "%f", "n1"};
    if (std::string(d.key) == "pres") return Field{K::kDiag, i, "%f", "N1"};
    return Field{K::kDiag, i, "%f", "f"};
  };

  // Newer firmware's extended record, in the order its layout reply describes.
  erec_ = {{K::kTime, 0, "%s", "t"}, {K::kDate, 0, "%s", "D"}};
  for (size_t g = 0; g < gases.size(); g++) erec_.push_back({K::kConc, static_cast<int>(g), "%f", "f"});
  erec_.push_back({K::kStatus, 0, "%lx", "L"});
  erec_.push_back({K::kFlags, 0, "%lx", "L"});
  for (size_t g = 0; g < gases.size(); g++) erec_.push_back({K::kCoef, static_cast<int>(g), "%f", "f"});
  for (int g : BackgroundGases(m)) erec_.push_back({K::kBkg, g, "%f", "f"});
  for (size_t g = 0; g < gases.size(); g++) erec_.push_back({K::kRange, static_cast<int>(g), "%d", "C"});
  erec_.push_back({K::kAvgTime, 0, "%d", "C"});
  for (size_t i = 0; i < diags.size(); i++) erec_.push_back(diag(static_cast<int>(i)));

  // Long records: flags, gases, diagnostics; short records: flags and gases.
  srec_ = {{K::kTime, 0, "%s", "t"}, {K::kDate, 0, "%s", "D"}, {K::kFlags, 0, "%lx", "L"}};
  for (size_t g = 0; g < gases.size(); g++) srec_.push_back({K::kConc, static_cast<int>(g), "%f", "f"});
  // Copied while srec_ holds just time, date, flags and gases; the diagnostics are then added to
  // the long record alone.
  lrec_ = srec_;
  for (size_t i = 0; i < diags.size(); i++) lrec_.push_back(diag(static_cast<int>(i)));
  if (id_.generation == Generation::kOlder && m.type != InstType::kNone) {
    // Older firmware writes its records in the field order of the program's built-in rows.
    const Field time{K::kTime, 0, "%s", "t"}, date{K::kDate, 0, "%s", "D"}, flags{K::kFlags, 0, "%lx", "L"};
    auto gas = [](int g) { return Field{K::kConc, g, "%f", "f"}; };
    auto diags_from = [&](std::vector<Field>& to, size_t n) {
      // Stops at the model's own number of diagnostics when it has fewer than the row has room
      // for.
      for (size_t i = 0; i < n && i < diags.size(); i++) to.push_back(diag(static_cast<int>(i)));
    };
    switch (m.type) {
      case InstType::kNOx:
        // Gases 0 and 2 are stored, without gas 1. FieldValue makes gas 2 the sum of 0 and 1, so
        // the missing one can be worked out.
        lrec_ = {time, date, gas(0), gas(2), flags};
        diags_from(lrec_, 8);
        srec_ = {time, date, gas(0), gas(2), flags};
        break;
      case InstType::kNH3:
        lrec_ = {time, date, gas(0), gas(1), gas(2), flags};
        diags_from(lrec_, 8);
        srec_ = {time, date, gas(0), gas(1), flags};
        break;
      case InstType::kSO2:
      case InstType::kO3:
        lrec_ = {time, date, gas(0), flags};
        diags_from(lrec_, 8);
        srec_ = {time, date, gas(0), flags};
        break;
      default:  // the CO type's rows: flags first, without the bias voltage; short: gas and S/R ratio
        lrec_ = {time, date, flags, gas(0)};
        diags_from(lrec_, 6);
        srec_ = {time, date, gas(0), diag(0), flags};
        break;
    }
  }

  // Older firmware reports "Data" and "Flags" in the built-in format: gases, status word,
  // diagnostics, averaging time, backgrounds, coefficients, ranges, and the flags word last.
  std::vector<Field> queue;
  // The queue holds, in order, the fields that follow the status word. The loop below takes one
  // for each conversion in the format string that has no place of its own.
  for (size_t i = 0; i < diags.size(); i++) queue.push_back(diag(static_cast<int>(i)));
  queue.push_back({K::kAvgTime, 0, "", ""});
  for (int g : BackgroundGases(m)) queue.push_back({K::kBkg, g, "", ""});
  for (size_t g = 0; g < gases.size(); g++) queue.push_back({K::kCoef, static_cast<int>(g), "", ""});
  for (size_t g = 0; g < gases.size(); g++) queue.push_back({K::kRange, static_cast<int>(g), "", ""});
  // Each conversion gets a meaning from its position: the first two are time and date, a closing
  // %lx is the flags word, %f before the status word is a gas, and the first other hex conversion
  // is the status. With one gas, "%s %s %f %x %f %lx" would read as time, date, gas, status, first
  // diagnostic and flags.
  std::vector<std::string> conv = Words(OlderERecFormat(m, id_.variant));
  older_erec_.clear();
  size_t next = 0;
  int gas = 0, extra = 0;
  bool status_done = false;
  for (size_t i = 0; i < conv.size(); i++) {
    const std::string& c = conv[i];
    // The field keeps its conversion from the format string, because FormatField chooses between
    // hex, whole and decimal output by it.
    Field f{K::kDiag, 0, c, ""};
    if (i == 0) f.kind = K::kTime;
    else if (i == 1) f.kind = K::kDate;
    else if (i + 1 == conv.size() && c == "%lx") f.kind = K::kFlags;
    else if (c == "%f" && !status_done && gas < GasCount()) f.kind = K::kConc, f.index = gas++;
    else if ((c == "%x" || c == "%lx") && !status_done) f.kind = K::kStatus, status_done = true;
    else if (next < queue.size()) f.kind = queue[next].kind, f.index = queue[next].index, next++;
    else f.kind = K::kDiag, f.index = extra++ % static_cast<int>(diags.size());
    older_erec_.push_back(f);
  }
}

// Returns a pointer into settings_, or null for an unknown name. The pointer stays good because
// the list is filled only while the instrument is constructed.
Instrument::Setting* Instrument::Find(const std::string& name) {
  for (Setting& s : settings_)
    if (s.name == name) return &s;
  return nullptr;
}

double Instrument::SettingValue(const std::string& name) {
  Setting* s = Find(name);
  // An unknown name counts as 0, and callers rely on it: a gas without a background setting has
  // nothing subtracted, and StatusWord reads "ozonator" as off on a model that lacks it.
  return s ? s->value : 0;
}

// Outside the family generation this is 1790 long records, and below 4094 short ones.
unsigned Instrument::lrec_capacity() const { return family() ? 2000 : 7 * 256 - 2; }
unsigned Instrument::srec_capacity() const { return family() ? 6000 : (15 - 7) * 512 - 2; }
// The memory is always full: every number from 0 to the capacity less one has a record, since
// records are computed when they are asked for.
unsigned Instrument::HeldRecords(bool long_recs) const { return long_recs ? lrec_capacity() : srec_capacity(); }
// Seconds between records: 15 minutes for long ones, one minute for short ones.
unsigned Instrument::Period(bool long_recs) const { return long_recs ? 900 : 60; }

namespace {
// Rounds down to a multiple of p for negative times too, where plain division would round towards
// zero: with p = 60, 125 gives 120 and -1 gives -60.
time_t FloorTo(time_t t, time_t p) { return (t >= 0 ? t / p : (t - p + 1) / p) * p; }
}  // namespace

// Records are taken at the instrument clock's period boundaries. Going back from now, each span
// of one clock setting holds the boundaries its clock passed; the span before the first setting
// reaches back without end.
Instrument::RecordSlot Instrument::Slot(bool long_recs, unsigned k) const {
  const time_t p = Period(long_recs);
  time_t end = RealNow();  // the span's last moment
  // Newest setting first. Example with p = 900: the clock was put 300 ahead at real time 1000, and
  // it is now 3000. This span holds the stamps 2700 and 1800, so k = 0 and k = 1 end here; k = 2
  // goes on as 0 into the span ending at 999 and gets 900.
  for (size_t j = clock_changes_.size(); j > 0; --j) {
    const ClockChange& c = clock_changes_[j - 1];
    // Such a setting covers no moment of what is left: another one followed in the same second, or
    // the clock was pinned to an earlier time.
    if (c.real_at > end) continue;
    const time_t newest = FloorTo(end + c.offset, p);
    // Adding p - 1 before rounding down gives the first boundary at or after the setting. A
    // setting between two boundaries can leave the span empty, and then its count is 0.
    const time_t oldest = FloorTo(c.real_at + c.offset + p - 1, p);
    const time_t count = newest >= oldest ? (newest - oldest) / p + 1 : 0;
    if (static_cast<time_t>(k) < count) {
      const time_t stamp = newest - static_cast<time_t>(k) * p;
      // The first value is what the instrument's clock showed, the second the real moment of the
      // same record.
      return {stamp, stamp - c.offset};
    }
    // k is at least `count` here, so the unsigned subtraction cannot wrap.
    k -= static_cast<unsigned>(count);
    end = c.real_at - 1;
  }
  const time_t stamp = FloorTo(end, p) - static_cast<time_t>(k) * p;
  return {stamp, stamp};
}

time_t Instrument::RecordTime(bool long_recs, unsigned k) const { return Slot(long_recs, k).stamp; }

// Gives the number of the oldest record stamped at or after `at`, or -1 when even the newest is
// earlier. Numbers count back from the newest record, which is 0.
long Instrument::FirstAtOrAfter(bool long_recs, time_t at) const {
  const long held = static_cast<long>(HeldRecords(long_recs));
  if (clock_changes_.empty()) {
    const time_t newest = RecordTime(long_recs, 0);
    if (at > newest) return -1;
    // Without clock changes the stamps are evenly spaced, so a division finds the record: newest
    // 9000, at 7000 and period 900 give 2, stamped 7200. A moment before the whole memory gives
    // the oldest record.
    return std::min(held - 1, static_cast<long>((newest - at) / Period(long_recs)));
  }
  // After a clock change the stamps can jump or repeat, so each record is looked at, starting from
  // the oldest; the first match is therefore the oldest one.
  for (long k = held - 1; k >= 0; --k)
    if (Slot(long_recs, static_cast<unsigned>(k)).stamp >= at) return k;
  return -1;
}

// The bit positions must match those that ERecLayout prints after the status field's number, for
// example bits 12 and 13 for the mode. A NOx model with its initial settings in ppb has both
// compensations, the pmt and the ozonator on, which gives 0000cc00.
uint32_t Instrument::StatusWord() {
  uint32_t w = 0;
  w |= static_cast<uint32_t>(SettingValue("gas mode")) & 3;
  w |= (static_cast<uint32_t>(SettingValue("gas unit")) & 3) << 2;
  w |= (static_cast<uint32_t>(SettingValue("meas mode")) & 3) << 8;
  w |= (static_cast<uint32_t>(SettingValue("pres comp")) & 1) << 10;
  w |= (static_cast<uint32_t>(SettingValue("temp comp")) & 1) << 11;
  w |= (static_cast<uint32_t>(SettingValue("mode")) & 3) << 12;
  w |= (static_cast<uint32_t>(SettingValue("pmt")) & 1) << 14;
  w |= (static_cast<uint32_t>(SettingValue("ozonator")) & 1) << 15;
  return w;
}

// Alarm bits: a concentration above 90 % of its range sets bit 15, below zero bit 14;
// a diagnostic far from its usual value sets its pair of bits.
uint32_t Instrument::FlagsWord(time_t when) {
  uint32_t w = 0;
  const auto diags = DiagsOf(*id_.model);
  const double first = FieldValue({Field::Kind::kConc, 0, "", ""}, when, true);
  // The full scale is in the chosen unit, as is the concentration it is compared with: range code
  // 3 gives 400, so bit 15 is set above 360.
  const double full = 50.0 * (1 << static_cast<int>(SettingValue(GasCount() == 1 ? "range" : "range " + Gas(0))));
  if (first < 0) w |= 1u << 14;
  if (first > 0.9 * full) w |= 1u << 15;
  for (size_t i = 0; i < diags.size(); i++) {
    if (diags[i].alarm_bit < 0) continue;
    double v = FieldValue({Field::Kind::kDiag, static_cast<int>(i), "", ""}, when, true);
    if (v < diags[i].base - 4 * diags[i].amp) w |= 1u << diags[i].alarm_bit;
    if (v > diags[i].base + 4 * diags[i].amp) w |= 1u << (diags[i].alarm_bit + 1);
  }
  return w;
}

// Computes a field for a moment out of a daily sine wave, a little noise and the present settings.
// As those settings are not kept per record, a new coefficient or unit also changes what older
// records show. Time and date have no numeric value here and give 0; FormatField and PackBinary
// handle them before calling.
double Instrument::FieldValue(const Field& f, time_t when, bool current) {
  (void)current;
  const InstModel& m = *id_.model;
  // Noise changes once a minute, so two readings within the same minute differ only by the slow
  // sine.
  const long minute = static_cast<long>(when / 60);
  // The angle of the day, 0 at midnight UTC and pi at noon. For gas 0 the sine below peaks at pi/2
  // + 1 radians, a little before 10:00 UTC.
  const double day = 2 * kPi * static_cast<double>(when % 86400) / 86400.0;
  switch (f.kind) {
    case Field::Kind::kConc: {
      const auto gases = GasesOf(m);
      const GasInfo& g = gases[f.index];
      double raw;
      // Zero gas reads as noise around 0 and span gas as about four times the usual level, so a
      // calibration check sees a clear step.
      const int gas_mode = static_cast<int>(SettingValue("gas mode"));
      if (gas_mode == 1)
        raw = 0.01 * g.amp * Noise(minute, f.index);
      else if (gas_mode == 2)
        raw = 4 * g.base + 0.02 * g.amp * Noise(minute, f.index);
      else
        raw = g.base + g.amp * sin(day - 1.0 + 0.3 * f.index) + 0.05 * g.amp * Noise(minute, f.index);
      // NOx is the sum of its parts.
      if (m.type == InstType::kNOx && f.index == 2)
        return FieldValue({Field::Kind::kConc, 0, "", ""}, when, current) +
               FieldValue({Field::Kind::kConc, 1, "", ""}, when, current);
      const std::string single = GasCount() == 1 ? "bkg" : "bkg " + std::string(g.key);
      // The background comes off before the coefficient is applied: a raw 20 with background 2 and
      // coefficient 1.1 gives 19.8.
      double v = (raw - SettingValue(single)) * SettingValue(std::string(g.key) + " coef");
      // Convert from the gas's own unit to the chosen one.
      double ppb = g.native_ppm ? v * 1000 : v;
      // One factor, 1.9, turns ppb into ug/m3 for all gases: 100 ppb reads as 0.1 ppm, 190 ug/m3
      // or 0.19 mg/m3. The type without gases is in ug/m3 from the start and skips the factor.
      switch (static_cast<int>(SettingValue("gas unit"))) {
        case 0: return ppb;
        case 1: return ppb / 1000;
        case 2: return m.type == InstType::kNone ? v : ppb * 1.9;
        default: return (m.type == InstType::kNone ? v : ppb * 1.9) / 1000;
      }
    }
    case Field::Kind::kDiag: {
      const auto diags = DiagsOf(m);
      const DiagInfo& d = diags[f.index % diags.size()];
      // Channels from 100 up keep the noise of the diagnostics apart from that of the gases.
      return d.base + d.amp * sin(day + f.index) + 0.1 * d.amp * Noise(minute, 100 + f.index);
    }
    case Field::Kind::kCoef: return SettingValue(Gas(f.index) + " coef");
    case Field::Kind::kBkg: return SettingValue(GasCount() == 1 ? "bkg" : "bkg " + Gas(f.index));
    case Field::Kind::kRange: return SettingValue(GasCount() == 1 ? "range" : "range " + Gas(f.index));
    case Field::Kind::kAvgTime: return SettingValue("avg time");
    case Field::Kind::kStatus: return StatusWord();
    case Field::Kind::kFlags: return FlagsWord(when);
    case Field::Kind::kTime:
    case Field::Kind::kDate: break;
  }
  return 0;
}

// The field's format is not handed to printf; it only selects hex, whole or decimal output.
// Decimals shrink as the value grows, so 12345.6 gives 12346, 123.46 gives 123.5, 12.3456 gives
// 12.346 and 0.5 gives 0.5000.
std::string Instrument::FormatField(const Field& f, time_t when, bool current) {
  struct tm t;
  localtime_r(&when, &t);
  switch (f.kind) {
    case Field::Kind::kTime: return Printf("%02d:%02d", t.tm_hour, t.tm_min);
    case Field::Kind::kDate: return Printf("%02d-%02d-%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
    default: break;
  }
  double v = FieldValue(f, when, current);
  // Eight digits for %x as well as %lx, so the word has a fixed width.
  if (f.format == "%x" || f.format == "%lx") return Printf("%08lx", static_cast<unsigned long>(static_cast<uint32_t>(v)));
  if (f.format == "%d" || f.format == "%ld") return Printf("%ld", static_cast<long>(lround(v)));
  double a = fabs(v);
  if (a >= 10000) return Printf("%.0f", v);
  if (a >= 100) return Printf("%.1f", v);
  if (a >= 1) return Printf("%.3f", v);
  return Printf("%.4f", v);
}

// Appends one field in the coding that the layout announces: t is two bytes, D three, f and L
// four, C one, and n1 and N1 two. Fields follow each other without separators or padding, so the
// reader depends on the layout for the offsets.
void Instrument::PackBinary(std::string& out, const Field& f, time_t when, bool current) {
  struct tm t;
  localtime_r(&when, &t);
  const std::string& b = f.binary;
  if (b == "t") {
    out += static_cast<char>(t.tm_hour);
    out += static_cast<char>(t.tm_min);
    return;
  }
  if (b == "D") {
    out += static_cast<char>(t.tm_mon + 1);
    out += static_cast<char>(t.tm_mday);
    // Years count from 1950 to fit one byte: 2024 is sent as 74.
    out += static_cast<char>(t.tm_year + 1900 - 1950);
    return;
  }
  double v = FieldValue(f, when, current);
  if (b == "f") {
    float x = static_cast<float>(v);
    uint32_t bits;
    // Copies the bit pattern of the float; a cast to an integer would convert the value instead.
    memcpy(&bits, &x, 4);
    PutLe(out, bits, 4);
  } else if (b == "L") {
    PutLe(out, static_cast<uint32_t>(v), 4);
  } else if (b == "C") {
    out += static_cast<char>(static_cast<int>(lround(v)) & 0xFF);
  } else if (b == "n1") {
    // Tenths in two's complement: 25.3 is sent as 253, bytes FD 00, and -5.0 as -50, bytes CE FF.
    PutLe(out, static_cast<uint32_t>(static_cast<int16_t>(lround(v * 10))), 2);
  } else if (b == "N1") {
    PutLe(out, static_cast<uint32_t>(static_cast<uint16_t>(lround(v * 10))), 2);
  }
}

std::string Instrument::ProgramNo() const {
  const int model = id_.model->model;
  switch (id_.generation) {
    case Generation::kFamily: return Printf("Ostrine %dv 02.01.04+", model);
    case Generation::kNewer: {
      const char* v = VariantLetters(id_.variant);
      return Printf("processor %d%c%c010203P clink %d%c%c020100L", model, v[0], v[1], model, v[0], v[1]);
    }
    case Generation::kOlder: {
      char letter = OlderVariantLetter(id_.variant);
      // A letter of 0 means the variant has none, and nothing is put in its place.
      std::string variant = letter ? std::string(1, letter) : std::string();
      return Printf("processor %02d %s0312 clink %02dL0205", model, variant.c_str(), model);
    }
  }
  return "";
}

std::string Instrument::InstrName() {
  const InstModel& m = *id_.model;
  std::string gas = m.type == InstType::kNOx ? "NO-NO\x02-NO\x04" : m.gas;
  std::string kind = m.type == InstType::kNone ? "Filter Sampler" : "Analyzer";
  std::string word;
  switch (id_.variant) {
    case InstVariant::kHighLevel: word = "High Level "; break;
    case InstVariant::kTraceLevel: word = "Trace Level "; break;
    case InstVariant::kPrimaryStandard: word = "Primary Standard "; break;
    case InstVariant::kStandard: break;
  }
  // One reply carries two parts, the descriptive name and the gas, divided by the separator.
  return word + gas + " " + kind + separator + m.gas;
}

// Describes the current record to a newer client: the text formats, the binary codes, then the
// lines of two display columns. A line names its field by position in the record and may end with
// the command that changes it. Everything is taken from erec_, the list ERecReply sends, so
// description and data stay in step.
std::string Instrument::ERecLayout() {
  const InstModel& m = *id_.model;
  const auto gases = GasesOf(m);
  const auto diags = DiagsOf(m);
  const bool single = gases.size() == 1;
  std::string ascii, binary;
  int status = 0, flags = 0, avg = 0;
  std::vector<int> coef(gases.size()), range(gases.size()), conc(gases.size()), bkg(gases.size(), 0), diag(diags.size());
  for (size_t i = 0; i < erec_.size(); i++) {
    const Field& f = erec_[i];
    ascii += (i ? " " : "") + f.format;
    binary += (i ? " " : "") + f.binary;
    const int n = static_cast<int>(i) + 1;
    switch (f.kind) {
      case Field::Kind::kConc: conc[f.index] = n; break;
      case Field::Kind::kStatus: status = n; break;
      case Field::Kind::kFlags: flags = n; break;
      case Field::Kind::kCoef: coef[f.index] = n; break;
      case Field::Kind::kBkg: bkg[f.index] = n; break;
      case Field::Kind::kRange: range[f.index] = n; break;
      case Field::Kind::kAvgTime: avg = n; break;
      case Field::Kind::kDiag: diag[f.index] = n; break;
      default: break;
    }
  }
  std::string codes;
  // One name for each range code, in order, so that the place in the list equals the value of the
  // setting.
  for (int c = 0; c < RangeCodes(m); c++) codes += (c ? " Code_" : "Code_") + std::to_string(c);

  std::vector<std::string> left, right;
  if (single) {
    left.push_back(Printf("%s conc:%df@%d.14", m.gas, conc[0], flags));
    // A doubled percent sign comes out of Printf as a single one, leaving a %s in the layout where
    // the client puts the new value.
    left.push_back(Printf("%s coef:%df3Bd.ddd;set %s coef %%s", m.gas, coef[0], gases[0].key));
    left.push_back(Printf("Backgnd:%df1Bdd.d;set bkg %%s", bkg[0]));
    left.push_back(Printf("Range:%dd{%s}Lset range %%d", range[0], codes.c_str()));
  } else {
    left.push_back("Concentrations");
    for (size_t g = 0; g < gases.size(); g++)
      left.push_back(g == 0 ? Printf("  %s:%df@%d.14", gases[g].display, conc[g], flags)
                            : Printf("  %s:%df", gases[g].display, conc[g]));
    left.push_back("Coefficients");
    for (size_t g = 0; g < gases.size(); g++)
      left.push_back(Printf("  %s:%df3Bd.ddd;set %s coef %%s", gases[g].display, coef[g], gases[g].key));
    left.push_back("Backgrounds");
    for (int g : BackgroundGases(m))
      left.push_back(Printf("  %s:%df1Bdd.d;set bkg %s %%s", gases[g].display, bkg[g], gases[g].key));
    left.push_back("Ranges");
    for (size_t g = 0; g < gases.size(); g++)
      left.push_back(Printf("  %s:%dd{%s}Lset range %s %%d", gases[g].display, range[g], codes.c_str(), gases[g].key));
  }
  if (single) left.push_back("");
  // Two bits can hold four values, so the list has four entries although the setting has three
  // words; the pair (0 1) follows the same order of words.
  left.push_back(Printf("Mode:%d.12-13x{local remote service service}(0 1)Tset mode %%s", status));
  left.push_back(Printf("Gas units:%d.2-3x{ppb ppm ug/m3 mg/m3}Tset gas unit %%s", status));
  // This command has its word before "gas", as in "set span gas", which is why TrySetting has a
  // branch for that form.
  left.push_back(Printf("Gas mode:%d.0-1x{sample zero span}Tset %%s gas", status));
  left.push_back(Printf("Avg time:%dd{1 2 5 10 20 30 60 90 120 180 240 300}Lset avg time %%d", avg));
  if (m.type == InstType::kNOx) {
    left.push_back(Printf("Meas:%d.8-9x{NO/NO\x04 NO NO\x04}Tset meas mode %%s", status));
    left.push_back(Printf("O\x03 Status:%d.15x{off on}Tset ozonator %%s", status));
    left.push_back(Printf("PMT Status:%d.14x{off on}Tset pmt %%s", status));
  }

  const std::string prog = Printf("%3d%s010203P", m.model, VariantLetters(id_.variant));
  const std::string link = Printf("%3d%s020100L", m.model, VariantLetters(id_.variant));
  right.push_back("Prog:\"" + (family() ? ProgramNo() : prog) + "\"");
  right.push_back("Link:\"" + (family() ? std::string("Ostrine") : link) + "\"");
  right.push_back("Time:1sBhh:mm;set time %s");
  right.push_back("Date:2sBmm-dd-yy;set date %s");
  right.push_back("");
  right.push_back("Temperature (\xB0" "C)");
  // Diagnostics that are not temperatures wait here, so the temperatures stay together under their
  // heading.
  std::vector<std::string> others;
  for (size_t i = 0; i < diags.size(); i++) {
    std::string title = diags[i].title;
    for (char& c : title)
      if (c == '_') c = ' ';
    std::string key = diags[i].key;
    bool temp = key.back() == 't' && key != "agci";
    std::string alarm = diags[i].alarm_bit >= 0 ? Printf("@%d.%d", flags, diags[i].alarm_bit) : "";
    if (temp)
      right.push_back(Printf("  %s:%df1%s", title.c_str(), diag[i], alarm.c_str()));
    else
      others.push_back(Printf("%s:%df%s", title.c_str(), diag[i], alarm.c_str()));
  }
  right.push_back(Printf("  Comp:%d.11x{off on}Tset temp comp %%s", status));
  right.push_back(Printf("Pres comp:%d.10x{off on}Tset pres comp %%s", status));
  right.push_back("");
  for (const std::string& o : others) right.push_back(o);

  std::string text = ascii + separator + binary + separator;
  // A column carries at most 22 lines and further ones are left out; the form feed after the loop
  // marks where the right column begins.
  for (size_t i = 0; i < left.size() && i < 22; i++) text += left[i] + separator;
  text += '\f';
  for (size_t i = 0; i < right.size() && i < 22; i++) text += right[i] + separator;
  return text;
}

std::string Instrument::RecLayout(bool long_recs) {
  const auto& fields = long_recs ? lrec_ : srec_;
  const auto gases = GasesOf(*id_.model);
  const auto diags = DiagsOf(*id_.model);
  std::string ascii, binary, titles;
  for (size_t i = 0; i < fields.size(); i++) {
    const Field& f = fields[i];
    ascii += (i ? " " : "") + f.format;
    binary += (i ? " " : "") + f.binary;
    std::string title;
    if (f.kind == Field::Kind::kFlags) title = "Flags";
    else if (f.kind == Field::Kind::kConc) title = gases[f.index].title;
    else if (f.kind == Field::Kind::kDiag) title = diags[f.index].title;
    // Time and date get no title, so the titles begin with the third field. They are divided by
    // blanks, which is why diagnostic titles keep their underscores here while ERecLayout and the
    // screen replace them.
    if (!title.empty()) titles += (titles.empty() ? "" : " ") + title;
  }
  return ascii + separator + binary + separator + titles;
}

// Writes record k as text. The verbose form puts a name before each value and the unit after a
// concentration, where the plain form has values alone.
std::string Instrument::RecordText(bool long_recs, unsigned k, bool verbose) {
  const RecordSlot slot = Slot(long_recs, k);
  const auto& fields = long_recs ? lrec_ : srec_;
  const auto gases = GasesOf(*id_.model);
  const auto diags = DiagsOf(*id_.model);
  const char* unit = kUnits[static_cast<int>(SettingValue("gas unit")) & 3];
  std::string text;
  for (size_t i = 0; i < fields.size(); i++) {
    const Field& f = fields[i];
    if (i) text += ' ';
    if (verbose && f.kind == Field::Kind::kFlags) text += "flags ";
    if (verbose && f.kind == Field::Kind::kConc) text += std::string(gases[f.index].key) + " ";
    if (verbose && f.kind == Field::Kind::kDiag) text += std::string(diags[f.index].key) + " ";
    text += FormatField(f, slot.For(f), false);
    if (verbose && f.kind == Field::Kind::kConc) text += std::string(" ") + unit;
  }
  return text;
}

std::vector<std::string> Instrument::OlderDataWords(bool* flags_last) {
  const time_t now = Now();
  std::vector<std::string> words;
  *flags_last = false;
  for (const Field& f : older_erec_) {
    words.push_back(FormatField(f, now, true));
    // BuildFields gives this kind only to the last conversion, so when it is reported the caller
    // may take the last word as the flags.
    if (f.kind == Field::Kind::kFlags) *flags_last = true;
  }
  return words;
}

Reply Instrument::Text(const std::string& echo, const std::string& value, bool multiline) {
  Reply r;
  // A single value follows the echoed command after a blank, a reply of several lines after the
  // separator.
  r.text = echo + (multiline ? std::string(1, separator) : std::string(" ")) + value;
  return r;
}

Reply Instrument::Bad(const std::string& echo) { return Text(echo, "bad cmd"); }

Reply Instrument::Handle(const std::string& command) {
  // Held for the whole command, so a reply never mixes settings from before and after a change
  // made by another thread.
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string echo = Lower(command);
  Reply r = Dispatch(echo, Words(command));
  // Set by RestoreConfig. The first real reply afterwards carries the stale mark once; a reply of
  // kind kNone leaves it waiting for the next.
  if (stale_pending_ && r.kind != Reply::Kind::kNone) {
    r.stale = true;
    stale_pending_ = false;
  }
  return r;
}

// Matches the command from the particular to the general. Fixed commands come first, then records,
// then those of newer and of family firmware, and the settings last. A generation that lacks a
// command lets it fall through to "bad cmd".
Reply Instrument::Dispatch(const std::string& echo, const std::vector<std::string>& w) {
  const bool newer = id_.generation != Generation::kOlder;
  const std::string all = Join(w, 0, w.size());
  // Must precede the tests below that read w[0].
  if (w.empty()) return Bad(echo);

  if (all == "program no") return Text(echo, ProgramNo());
  if (all == "date" || all == "time") {
    Field f{all == "date" ? Field::Kind::kDate : Field::Kind::kTime, 0, "%s", ""};
    return Text(echo, FormatField(f, Now(), true));
  }
  if (all == "set format 00" || all == "set format 01" || all == "set format 0" || all == "set format 1") {
    // Older firmware knows only ASCII records.
    if (newer) format_ = w[2].back() == '1' ? 1 : 0;
    return Text(echo, "ok");
  }
  if (all == "run" || all == "menu" || all == "up" || all == "down" || all == "left" || all == "right" || all == "enter" ||
      all == "help")
    return Key(echo, all);
  if (all == "set save params") return Text(echo, "ok");
  if (all == "screen") {
    std::string text;
    for (const std::string& line : ScreenLines()) text += (text.empty() ? "" : std::string(1, separator)) + line;
    return Text(echo, text, true);
  }
  if (all == "data" || all == "flags") {
    if (newer && all == "data") return ERecReply(echo);
    bool flags_last = false;
    std::vector<std::string> words = OlderDataWords(&flags_last);
    if (all == "flags") return Text(echo, flags_last ? words.back() : Printf("%08lx", static_cast<unsigned long>(FlagsWord(Now()))));
    // The flags word has a command of its own, so "data" leaves it out.
    if (flags_last) words.pop_back();
    return Text(echo, Join(words, 0, words.size()));
  }
  // Tested before the general record branch, which would take "format" for a record number and
  // refuse it.
  if ((w[0] == "lrec" || w[0] == "srec") && w.size() == 2 && w[1] == "format") {
    const bool l = w[0] == "lrec";
    return Text(echo, Printf("%02d %02d", l ? lrec_a_ : srec_a_, l ? lrec_b_ : srec_b_));
  }
  if (w.size() == 5 && w[0] == "set" && (w[1] == "lrec" || w[1] == "srec") && w[2] == "format") {
    long a, b;
    if (!ParseInt(w[3], &a) || !ParseInt(w[4], &b)) return Bad(echo);
    const bool l = w[1] == "lrec";
    const long verbose = l ? 3 : 1;
    // The second number selects the style: 2 or 3 for long records, 0 or 1 for short ones, and the
    // higher one is the verbose form that Records checks for.
    if (b < (l ? 2 : 0)) return Text(echo, "too low");
    if (b > verbose || a > 99) return Text(echo, "too high");
    if (a < 0) return Text(echo, "too low");
    (l ? lrec_a_ : srec_a_) = static_cast<int>(a);
    (l ? lrec_b_ : srec_b_) = static_cast<int>(b);
    return Text(echo, "ok");
  }
  // For newer firmware "mem" and "layout" are kept out of this branch, so that the commands below
  // can answer them.
  if ((w[0] == "lrec" || w[0] == "srec") && (w.size() < 2 || !newer || (w[1] != "mem" && w[1] != "layout")))
    return Records(echo, w[0] == "lrec", std::vector<std::string>(w.begin() + 1, w.end()), false);

  if (newer) {
    if (all == "instr name") return Text(echo, InstrName());
    if (all == "erec layout") return Text(echo, ERecLayout(), true);
    if (all == "lrec layout" || all == "srec layout") return Text(echo, RecLayout(w[0] == "lrec"), true);
    if (all == "er12") return ERecReply(echo);
    if (w[0] == "lr12" || w[0] == "sr12")
      return Records(echo, w[0] == "lr12", std::vector<std::string>(w.begin() + 1, w.end()), true);
    if (all == "lrec mem size" || all == "srec mem size") {
      const bool l = w[0] == "lrec";
      return Text(echo, Printf("%u recs, %d blocks", l ? lrec_capacity() : srec_capacity(), l ? 7 : 8));
    }
    if (id_.model->filter_records) {
      if (all == "no of frecs") return Text(echo, "25");
      if (all == "frec header") return Text(echo, Printf("filter samples of %s %s", id_.model->plain, "sampler"));
      if (w[0] == "frec" && w.size() == 3) {
        long s, n;
        if (!ParseInt(w[1], &s) || !ParseInt(w[2], &n) || s < 1 || n < 1) return Bad(echo);
        if (s > 25) return Text(echo, "too high");
        std::string lines;
        // Samples are numbered from 1, the oldest, to 25, the newest, one a day: number 24 is
        // dated a day before 25. A request that runs past 25 ends there, so "frec 24 5" gives two
        // lines.
        for (long i = s; i < s + n && i <= 25; i++) {
          time_t start = RecordTime(true, 0) - (25 - i) * 86400;
          Field date{Field::Kind::kDate, 0, "%s", ""};
          lines += Printf("%3ld %s %7.3f m3 %6.1f ug%c", i, FormatField(date, start, false).c_str(),
                          24.0 + 0.1 * Noise(i, 7), 400 + 50 * Noise(i, 8), separator);
        }
        return Text(echo, lines, true);
      }
    }
  }
  if (family()) {
    if (all == "iscreen") {
      Reply r;
      r.kind = Reply::Kind::kBinary;
      r.type = 1;
      r.data = PackedScreen();
      return r;
    }
    if (all == "send dirlist") {
      std::string list;
      // The files are kept in a sorted map, so the list comes in alphabetical order.
      for (const auto& [name, content] : files_) list += (list.empty() ? "" : std::string(1, separator)) + name;
      return Text(echo, list, true);
    }
    if (w.size() == 3 && w[0] == "send" && w[1] == "file") {
      auto it = files_.find(w[2]);
      // An unknown name gets a type 3 block without data, as Records does when it has nothing to
      // send; a file that exists comes as type 5.
      if (it == files_.end()) {
        Reply r;
        r.kind = Reply::Kind::kBinary;
        r.type = 3;
        return r;
      }
      Reply r;
      r.kind = Reply::Kind::kBinary;
      r.type = 5;
      r.data = it->second;
      return r;
    }
  }
  if (all == "set program firmware ethernet" || all == "set program firmware serial" ||
      all == "set restore config ethernet" || all == "set restore config serial") {
    // Word 2 of the mode setting is "service"; while it is on, none of the four commands is
    // carried out.
    if (static_cast<int>(SettingValue("mode")) == 2) return Text(echo, "refused, service mode on");
    Reply r = Text(echo, "ok");
    // The serial forms add a next step to the reply in `then`, to follow once "ok" is out; the
    // ethernet forms only answer.
    if (all == "set program firmware serial") r.then = Reply::Then::kFirmwareSerial;
    if (all == "set restore config serial") {
      if (!family()) return Bad(echo);
      r.then = Reply::Then::kRestoreSerial;
    }
    if (all == "set restore config ethernet" && !family()) return Bad(echo);
    return r;
  }

  bool handled = false;
  Reply r = TrySetting(echo, w, &handled);
  if (handled) return r;
  return Bad(echo);
}

// Tries the command as a reading or a change of a setting or the clock. `handled` starts as true
// and turns false only when nothing matched, so an error reply such as "too high" also counts as
// handled.
Reply Instrument::TrySetting(const std::string& echo, const std::vector<std::string>& w, bool* handled) {
  *handled = true;
  const std::string all = Join(w, 0, w.size());
  if (w.size() == 3 && w[0] == "set" && w[2] == "gas") {
    Setting* s = Find("gas mode");
    for (size_t i = 0; i < s->words.size(); i++)
      if (s->words[i] == w[1]) {
        s->value = static_cast<double>(i);
        return Text(echo, "ok");
      }
    return Bad(echo);
  }
  if (w.size() == 3 && w[0] == "set" && (w[1] == "time" || w[1] == "date")) {
    // The clock moves; the records move with it.
    time_t now = Now();
    struct tm t;
    localtime_r(&now, &t);
    int a, b, c;
    if (w[1] == "time") {
      if (sscanf(w[2].c_str(), "%d:%d", &a, &b) != 2) return Bad(echo);
      if (a > 23 || b > 59) return Text(echo, "too high");
      if (a < 0 || b < 0) return Text(echo, "too low");
      t.tm_hour = a, t.tm_min = b;
    } else {
      if (sscanf(w[2].c_str(), "%d-%d-%d", &a, &b, &c) != 3) return Bad(echo);
      if (a > 12 || b > 31 || c > 99) return Text(echo, "too high");
      if (a < 1 || b < 1 || c < 0) return Text(echo, "too low");
      // Two-digit years below 50 belong to 2000 and the others to 1900: 49 is 2049 and 50 is 1950.
      t.tm_mon = a - 1, t.tm_mday = b, t.tm_year = c < 50 ? c + 100 : c;
    }
    // Lets mktime work out daylight saving for the new moment; the old value would shift the time
    // by an hour when the date crosses a change.
    t.tm_isdst = -1;
    ChangeClock(mktime(&t));
    return Text(echo, "ok");
  }
  for (Setting& s : settings_) {
    if (all == s.name) {
      if (s.kind == Setting::Kind::kWord) return Text(echo, s.words[static_cast<size_t>(s.value)]);
      return Text(echo, Printf("%.*f", s.decimals, s.value));
    }
    const std::vector<std::string> set = Words(s.set);
    // The size test comes first: it makes sure w is at least as long as `set` before equal reads
    // both, and that exactly one word is left as the value.
    if (w.size() != set.size() + 1 || !std::equal(set.begin(), set.end(), w.begin())) continue;
    const std::string& arg = w.back();
    if (s.kind == Setting::Kind::kWord) {
      for (size_t i = 0; i < s.words.size(); i++)
        if (s.words[i] == arg) {
          s.value = static_cast<double>(i);
          return Text(echo, "ok");
        }
      return Bad(echo);
    }
    double v;
    if (!ParseNumber(arg, &v)) return Bad(echo);
    // Codes must be whole, so "set range 2.5" is a bad command rather than a rounded one.
    if (s.kind == Setting::Kind::kIndex && v != floor(v)) return Bad(echo);
    // A value outside the limits is refused and the old one stays; both limits themselves are
    // allowed.
    if (v > s.hi) return Text(echo, "too high");
    if (v < s.lo) return Text(echo, "too low");
    s.value = v;
    // A new averaging time or range changes what the layout describes.
    return Text(echo, "ok");
  }
  *handled = false;
  return {};
}

// Moves the simulated front panel: page 0 shows measurements, 1 the menu, 2 the chosen item and 3
// the help. A key without a meaning on the current page changes nothing but still gets "ok".
Reply Instrument::Key(const std::string& echo, const std::string& key) {
  if (key == "run") {
    menu_page_ = 0;
  } else if (key == "menu") {
    menu_page_ = 1;
  } else if (key == "help") {
    menu_page_ = 3;
  } else if (key == "up" && menu_page_ == 1) {
    // Adding the count before subtracting keeps the remainder from going negative: up from item 0
    // gives (0 + 5 - 1) % 5 = 4, the last item.
    menu_item_ = (menu_item_ + kMenuItems - 1) % kMenuItems;
  } else if (key == "down" && menu_page_ == 1) {
    menu_item_ = (menu_item_ + 1) % kMenuItems;
  } else if (key == "enter" && menu_page_ == 1) {
    menu_page_ = 2;
  } else if ((key == "left" || key == "right") && menu_page_ == 2 && menu_item_ < 2) {
    // The range and averaging-time pages change their setting.
    Setting* s = Find(menu_item_ == 0 ? (GasCount() == 1 ? "range" : "range " + Gas(0)) : "avg time");
    double v = s->value + (key == "right" ? 1 : -1);
    // At either end of the scale the key has no effect; the value does not wrap around.
    if (v >= s->lo && v <= s->hi) s->value = v;
  } else if (key == "left" && menu_page_ == 2) {
    menu_page_ = 1;
  }
  return Text(echo, "ok");
}

// Composes the text of the current page, which the "screen" command sends as it is and
// PackedScreen turns into a picture. Values come from the same FormatField as the records, so the
// panel and the data agree.
std::vector<std::string> Instrument::ScreenLines() {
  const InstModel& m = *id_.model;
  const auto gases = GasesOf(m);
  const time_t now = Now();
  const char* unit = kUnits[static_cast<int>(SettingValue("gas unit")) & 3];
  std::vector<std::string> lines;
  switch (menu_page_) {
    case 0: {
      const char* modes[] = {"LOCAL", "REMOTE", "SERVICE"};
      const char* gas_modes[] = {"SAMPLE", "ZERO", "SPAN"};
      lines.push_back(Printf("%s  %s", modes[static_cast<int>(SettingValue("mode")) % 3],
                             gas_modes[static_cast<int>(SettingValue("gas mode")) % 3]));
      for (size_t g = 0; g < gases.size(); g++) {
        Field f{Field::Kind::kConc, static_cast<int>(g), "%f", ""};
        lines.push_back(Printf("%-5s %10s %s", gases[g].title, FormatField(f, now, true).c_str(), unit));
      }
      lines.push_back(Printf("AVG %s SEC", kAvgTimes[static_cast<int>(SettingValue("avg time")) % 12]));
      Field t{Field::Kind::kTime, 0, "%s", ""}, d{Field::Kind::kDate, 0, "%s", ""};
      lines.push_back(FormatField(t, now, true) + " " + FormatField(d, now, true));
      break;
    }
    case 1:
      lines.push_back("MAIN MENU");
      for (int i = 0; i < kMenuItems; i++) lines.push_back(std::string(i == menu_item_ ? "> " : "  ") + kMenu[i]);
      break;
    case 2:
      lines.push_back(kMenu[menu_item_]);
      if (menu_item_ == 0) {
        for (size_t g = 0; g < gases.size(); g++)
          lines.push_back(Printf("%s RANGE %.0f %s", gases[g].title,
                                 50.0 * (1 << static_cast<int>(SettingValue(gases.size() == 1 ? "range" : "range " + Gas(static_cast<int>(g))))),
                                 unit));
        lines.push_back("< > CHANGE");
      } else if (menu_item_ == 1) {
        lines.push_back(Printf("AVG TIME %s SEC", kAvgTimes[static_cast<int>(SettingValue("avg time")) % 12]));
        lines.push_back("< > CHANGE");
      } else if (menu_item_ == 2) {
        for (size_t g = 0; g < gases.size(); g++)
          lines.push_back(Printf("%s COEF %.3f", gases[g].title, SettingValue(Gas(static_cast<int>(g)) + " coef")));
      } else if (menu_item_ == 3) {
        lines.push_back(Printf("PRES COMP %s", SettingValue("pres comp") ? "ON" : "OFF"));
        lines.push_back(Printf("TEMP COMP %s", SettingValue("temp comp") ? "ON" : "OFF"));
      } else {
        const auto diags = DiagsOf(m);
        // Six lines at most, though the model may have more diagnostics.
        for (size_t i = 0; i < diags.size() && i < 6; i++) {
          Field f{Field::Kind::kDiag, static_cast<int>(i), "%f", ""};
          std::string title = diags[i].title;
          for (char& c : title)
            if (c == '_') c = ' ';
          lines.push_back(title + " " + FormatField(f, now, true));
        }
      }
      break;
    default:
      lines.push_back("HELP");
      lines.push_back("RUN: MEASUREMENTS");
      lines.push_back("MENU: MAIN MENU");
      lines.push_back("UP DOWN: CHOOSE");
      lines.push_back("ENTER: OPEN");
      break;
  }
  for (std::string& l : lines)
    for (char& c : l) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return lines;
}

std::string Instrument::PackedScreen() {
  std::vector<std::string> lines = ScreenLines();
  int highlight = menu_page_ == 1 ? menu_item_ + 1 : -1;
  return PackScreen(RenderScreen(id_.model->plain, lines, highlight));
}

Reply Instrument::ERecReply(const std::string& echo) {
  // Taken once, so that all fields of the reply belong to the same moment.
  const time_t now = Now();
  if (format_ == 1) {
    Reply r;
    r.kind = Reply::Kind::kBinary;
    r.type = 1;
    for (const Field& f : erec_) PackBinary(r.data, f, now, true);
    return r;
  }
  std::string text;
  for (size_t i = 0; i < erec_.size(); i++) text += (i ? " " : "") + FormatField(erec_[i], now, true);
  return Text(echo, text);
}

// Answers a request by record number, or by time for newer commands. Numbers count back from the
// newest: "lrec 9 10" means records 9 to 0, and no arguments mean the newest alone. Records go out
// oldest first. `first` is -1 when no record matches, which is reported after the count has been
// checked.
Reply Instrument::Records(const std::string& echo, bool long_recs, const std::vector<std::string>& args, bool newer) {
  const unsigned held = HeldRecords(long_recs);
  long first = -1, n = 1;  // first: record number of the oldest record asked for
  if (args.size() == 3 && args[0].find(':') != std::string::npos) {
    // By time: the records at or after that moment, oldest first.
    if (!newer) return Bad(echo);
    int hh, mi, mo, dd, yy;
    if (sscanf(args[0].c_str(), "%d:%d", &hh, &mi) != 2 || sscanf(args[1].c_str(), "%d-%d-%d", &mo, &dd, &yy) != 3 ||
        !ParseInt(args[2], &n))
      return Bad(echo);
    struct tm t{};
    t.tm_hour = hh, t.tm_min = mi, t.tm_mon = mo - 1, t.tm_mday = dd, t.tm_year = yy < 50 ? yy + 100 : yy;
    t.tm_isdst = -1;
    first = FirstAtOrAfter(long_recs, mktime(&t));
  } else if (args.size() == 2 || args.size() == 1 || args.empty()) {
    first = 0;
    if (!args.empty() && !ParseInt(args[0], &first)) return Bad(echo);
    if (args.size() == 2 && !ParseInt(args[1], &n)) return Bad(echo);
    // Refused here because -1 is used further down to mean that nothing was found.
    if (first < 0) return Text(echo, "too low");
    // A range that reaches past the oldest record brings the records there are, as the
    // instruments do; one wholly past it brings none.
    if (first >= static_cast<long>(held) && n >= 1 && n <= 100) {
      // How many of the asked records lie past the oldest. With 1790 held, "lrec 1795 10" asks for
      // 1795 to 1786; 6 are missing, so first becomes 1789 and n 4. For 1799 all 10 are missing
      // and nothing is sent.
      const long beyond = first - (static_cast<long>(held) - 1);
      if (beyond < n) {
        first = static_cast<long>(held) - 1;
        n -= beyond;
      } else {
        first = -1;
      }
    }
  } else {
    return Bad(echo);
  }
  if (n < 1) return Text(echo, "too low");
  if (n > 100) return Text(echo, "too high");
  if (first < 0) {
    if (newer && format_ == 1) {
      Reply r;
      r.kind = Reply::Kind::kBinary;
      r.type = 3;
      return r;
    }
    return Text(echo, "too high");
  }
  // A count that reaches past the newest record ends at 0: first 3 with n 10 gives four records.
  const long last = std::max(0L, first - n + 1);
  if (newer && format_ == 1) {
    Reply r;
    r.kind = Reply::Kind::kBinary;
    r.type = 1;
    for (long k = first; k >= last; k--) {
      const RecordSlot slot = Slot(long_recs, static_cast<unsigned>(k));
      for (const Field& f : long_recs ? lrec_ : srec_) PackBinary(r.data, f, slot.For(f), false);
    }
    return r;
  }
  // The verbose form follows the "format" settings and applies to lrec and srec; the lr12 and sr12
  // commands always give plain values.
  const bool verbose = !newer && (long_recs ? lrec_b_ == 3 : srec_b_ == 1);
  std::string text;
  for (long k = first; k >= last; k--) {
    if (!text.empty()) text += separator;
    text += RecordText(long_recs, static_cast<unsigned>(k), verbose);
  }
  return Text(echo, text, true);
}

void Instrument::SetFaults(const Faults& f) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_ = f;
}

Faults Instrument::GetFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_;
}

// Delay, split and silence hold until they are changed, while the counted faults lose one for each
// reply they touch. A silent instrument uses up no counts, and a dropped reply uses only its own.
// Garbage, checksum and stale can all apply to the same reply.
ReplyFaults Instrument::TakeReplyFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  ReplyFaults r;
  r.delay_ms = faults_.delay_ms;
  r.split = faults_.split;
  r.split_gap_ms = faults_.split_gap_ms;
  r.silent = faults_.silent;
  if (r.silent) return r;
  if (faults_.drop > 0) faults_.drop--, r.drop = true;
  if (r.drop) return r;
  if (faults_.garbage > 0) faults_.garbage--, r.garbage = true;
  if (faults_.checksum_errors > 0) faults_.checksum_errors--, r.bad_checksum = true;
  if (faults_.stale > 0) faults_.stale--, r.stale = true;
  return r;
}

void Instrument::StoreFirmware(const std::string& header, const std::string& image, bool ok) {
  std::lock_guard<std::mutex> lock(mutex_);
  received_.firmware_header = header;
  received_.firmware = image;
  received_.firmware_ok = ok;
  // The size is in header bytes 20 to 23, highest byte first: 00 01 00 00 is 65536. Each byte
  // passes through uint8_t so that one above 0x7F is not extended with its sign. A shorter header
  // gives 0.
  received_.firmware_size = header.size() >= 24 ? static_cast<uint32_t>(static_cast<uint8_t>(header[20])) << 24 |
                                                      static_cast<uint32_t>(static_cast<uint8_t>(header[21])) << 16 |
                                                      static_cast<uint32_t>(static_cast<uint8_t>(header[22])) << 8 |
                                                      static_cast<uint8_t>(header[23])
                                                : 0;
}

// Splits a block into entries of a name, a zero byte, a length in four bytes with the lowest
// first, and the content. "a.cfg" with "x=1" takes 6 + 4 + 3 = 13 bytes, so the next entry starts
// at 13. Entries are collected in a local map, so a block that is cut short changes none of the
// files.
bool Instrument::RestoreConfig(const std::string& block) {
  std::map<std::string, std::string> files;
  size_t p = 0;
  while (p < block.size()) {
    size_t zero = block.find('\0', p);
    // XMODEM pads the last block with 0x1A: padding ends the entries.
    if (zero == std::string::npos || zero == p || block[p] == '\x1A') break;
    // The four bytes of the length must be there before they are read, and the second test does
    // the same for the content.
    if (zero + 5 > block.size()) return false;
    std::string name = block.substr(p, zero - p);
    uint32_t length = 0;
    for (int i = 0; i < 4; i++) length |= static_cast<uint32_t>(static_cast<uint8_t>(block[zero + 1 + i])) << (8 * i);
    if (zero + 5 + length > block.size()) return false;
    files[name] = block.substr(zero + 5, length);
    p = zero + 5 + length;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  received_.config = block;
  received_.restores++;
  // The block has been recorded as received by now, but without a single entry the restore counts
  // as failed and the files stay.
  if (files.empty()) return false;
  // Files that the block does not name are kept.
  for (auto& [name, content] : files) files_[name] = content;
  stale_pending_ = true;  // a restored configuration changes what the layout describes
  return true;
}

Received Instrument::GetReceived() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy made under the lock, so the caller can read it while other threads go on
  // changing the instrument.
  return received_;
}

std::map<std::string, std::string> Instrument::Files() {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_;
}

}  // namespace sim
