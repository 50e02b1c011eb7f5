// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One simulated instrument: its settings, front-panel menu, datalogger and files, answering one
// command at a time. Links (serial line, TCP/IP, the logger) frame what Handle returns.
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "instrument/models.h"
#include "sim_faults.h"

namespace sim {

enum class Generation { kOlder, kNewer, kFamily };
const char* GenerationKey(Generation g);  // "older", "newer", "family"

// What an instrument says to one command, before a link frames it.
struct Reply {
  enum class Kind { kText, kBinary, kNone } kind = Kind::kText;
  std::string text;   // kText: echo and value, without line end or trailer
  int type = 0;       // kBinary: type byte 1..5
  std::string data;   // kBinary: payload after the three-byte header
  bool stale = false;  // the instrument's layout changed since it was last read
  // Serial only: after this reply the line switches to a transfer the instrument leads.
  enum class Then { kNothing, kFirmwareSerial, kRestoreSerial } then = Then::kNothing;
};

// One value the instrument reports: a concentration, a setting or a diagnostic.
struct Field {
  enum class Kind { kTime, kDate, kConc, kStatus, kFlags, kCoef, kBkg, kRange, kAvgTime, kDiag } kind;
  int index = 0;        // gas or diagnostic number
  std::string format;   // ASCII conversion: "%f", "%lx", "%d", "%s"
  std::string binary;   // binary format letter(s): "f", "L", "n1", "C", "t", "D"
};

struct Identity {
  const InstModel* model = nullptr;
  Generation generation = Generation::kNewer;
  InstVariant variant = InstVariant::kStandard;
  int address = 0;  // 1..127 on a multi-drop line or behind the logger; 0 answers frames without one
};

// Bytes the family's transfer ports and the serial transfers delivered.
struct Received {
  std::string firmware_header;   // 28 bytes as they came
  uint32_t firmware_size = 0;    // from the header
  std::string firmware;          // the image
  bool firmware_ok = false;      // header and size checked
  std::string config;            // the last configuration block restored
  int restores = 0;
};

class Instrument {
 public:
  explicit Instrument(const Identity& id);

  // Answers one command (without address byte and line end). Thread-safe.
  Reply Handle(const std::string& command);

  // "nox-newer:5" style name, as the command line spells it.
  std::string Name() const;
  const Identity& id() const { return id_; }
  int address() const { return id_.address; }
  bool family() const { return id_.generation == Generation::kFamily; }

  // The "Program No" value and the memory the datalogger holds.
  std::string ProgramNo() const;
  unsigned lrec_capacity() const;
  unsigned srec_capacity() const;

  // Fault injection, from any thread.
  void SetFaults(const Faults& f);
  Faults GetFaults();
  ReplyFaults TakeReplyFaults();  // what applies to the reply about to go out

  // Transfers: the configuration files and what the transfer ports received.
  void StoreFirmware(const std::string& header, const std::string& image, bool ok);
  // A restored backup file: entries of name, zero byte, 32-bit little-endian length, content.
  // Replaces the files it names; false when the block does not parse.
  bool RestoreConfig(const std::string& block);
  Received GetReceived();
  std::map<std::string, std::string> Files();

  // Record k (0 newest) of a store as the instrument would send it; exposed for tests.
  std::string RecordText(bool long_recs, unsigned k, bool verbose);
  // The time record k carries; a clock set back gives later records the times of earlier ones.
  time_t RecordTime(bool long_recs, unsigned k) const;
  // The front-panel text lines, and the packed remote screen of a family instrument.
  std::vector<std::string> ScreenLines();
  std::string PackedScreen();

  // ASCII replies carry a checksum trailer.
  bool checksums = false;
  char separator = '\n';

  // The clock (seconds since the epoch) the instrument lives at; tests may pin the moment it
  // follows, and set its clock as an operator would (to a time of the instrument's own).
  time_t Now() const;
  void PinClock(time_t when);
  void SetClock(time_t instrument_now);

 private:
  struct Setting {
    std::string name;        // query words: "co coef"
    std::string set;         // set words: "set co coef"
    enum class Kind { kNumber, kIndex, kWord } kind = Kind::kNumber;
    double value = 0, lo = 0, hi = 0;
    int decimals = 3;
    std::vector<std::string> words;
  };

  Reply Dispatch(const std::string& echo, const std::vector<std::string>& w);
  Reply Text(const std::string& echo, const std::string& value, bool multiline = false);
  Reply Bad(const std::string& echo);
  Reply TrySetting(const std::string& echo, const std::vector<std::string>& w, bool* handled);
  Reply Key(const std::string& echo, const std::string& key);
  Reply Records(const std::string& echo, bool long_recs, const std::vector<std::string>& args, bool newer);
  Reply ERecReply(const std::string& echo);
  std::string ERecLayout();
  std::string RecLayout(bool long_recs);
  std::string InstrName();
  void BuildSettings();
  void BuildFields();
  Setting* Find(const std::string& name);
  double SettingValue(const std::string& name);
  std::string FormatField(const Field& f, time_t when, bool current);
  double FieldValue(const Field& f, time_t when, bool current);
  void PackBinary(std::string& out, const Field& f, time_t when, bool current);
  uint32_t StatusWord();
  uint32_t FlagsWord(time_t when);
  std::string Gas(int g) const;
  int GasCount() const;
  unsigned Period(bool long_recs) const;  // seconds between records
  // Record k of a store: the time it carries and the moment it was taken, which makes its values.
  struct RecordSlot {
    time_t stamp = 0, taken = 0;
    // The moment a field of the record shows: its time and date the stamp, its values the taking.
    time_t For(const Field& f) const {
      return f.kind == Field::Kind::kTime || f.kind == Field::Kind::kDate ? stamp : taken;
    }
  };
  RecordSlot Slot(bool long_recs, unsigned k) const;
  // The oldest record at or after `at`, searched from the oldest held → its number, or -1.
  long FirstAtOrAfter(bool long_recs, time_t at) const;
  time_t RealNow() const;
  long OffsetAt(time_t real) const;
  void ChangeClock(time_t instrument_now);
  unsigned HeldRecords(bool long_recs) const;
  std::vector<std::string> OlderDataWords(bool* flags_last);

  Identity id_;
  std::mutex mutex_;
  std::vector<Setting> settings_;
  std::vector<Field> erec_, lrec_, srec_;  // newer layouts; older Data follows the built-in formats
  std::vector<Field> older_erec_;
  int format_ = 0;                         // "Set Format": 0 ASCII records, 1 binary
  int lrec_a_ = 1, lrec_b_ = 2, srec_a_ = 1, srec_b_ = 0;
  // Each time the clock was set: the moment (of the clock the instrument follows) and the
  // clock's offset from it from then on. Before the first, the offset is 0.
  struct ClockChange {
    time_t real_at;
    long offset;
  };
  std::vector<ClockChange> clock_changes_;
  time_t pinned_ = 0;
  int menu_page_ = 0, menu_item_ = 0;      // 0 run, 1 menu, 2 item page, 3 help
  bool stale_pending_ = false;
  std::map<std::string, std::string> files_;
  Received received_;
  Faults faults_;
};

// Normalised words of a command: lower case, split at blanks.
std::vector<std::string> Words(const std::string& command);
std::string Lower(const std::string& text);

}  // namespace sim
