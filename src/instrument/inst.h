// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "dataservice/topic_handler.h"
#include "instrument/inst_snapshot.h"
#include "instrument/rec_parse.h"
#include "instrument/record_set.h"
#include "links/reply_checks.h"

class esc8832;
class tcpip;
class vekTransport;
class vekPort;
struct LinkExchange;
class vekInstObserver;
class vekItemTexts;

// One instrument: its address, identity, link, reply buffers, traffic log and record stores.
// Every command reaches the instrument through SendCommandAndRead or SendCommand plus
// ReadResponse; each exchange is one command and one checked reply.
//
// It is also a topic of the data service, under inst_name once its window registers it. The
// instrument is used on its link's thread only; everyone else (the service, the MQTT bridge,
// the windows) reads the snapshot its jobs publish.
class vekInst : public TDDETopicHandler {
 public:
  static constexpr size_t kCommandSize = 256;
  static constexpr size_t kIdentitySize = 16;
  static constexpr size_t kIpAddressSize = 25;
  static constexpr size_t kLogPathSize = 256;
  static constexpr uint16_t kNoVariant = 0x2043;  // "C "

  // How the instrument is reached and read. The program takes it from the preferences; tools
  // give their own.
  struct Setup {
    enum class Link { kSerial, kTcpip, kEsc8832 };
    char separator = '\n';
    char terminator = '\r';
    unsigned timeout = 2000;
    bool log = false;
    int pause_ms = 150;  // quiet time around an exchange
    Link link = Link::kSerial;
    std::string logger;  // the ESC 8832 logger's address
    // On a serial line: the line's port when the instrument has one of its own (several lines
    // read at once); none: the program's one line, the_port.
    vekPort* serial_port = nullptr;
  };
  static Setup SetupFromPreferences();
  // The quiet time the program's instruments get (tests and the simulator's users shorten it).
  static int default_pause_ms;

  vekInst();
  explicit vekInst(const Setup& setup);
  ~vekInst() override;
  vekInst(const vekInst&) = delete;
  vekInst& operator=(const vekInst&) = delete;

  // --- Protocol.
  int SendCommand(const char* command);  // 0 or negative
  // 0 good, -1 refused or failed, -2 checksum error, or the link's negative code.
  int ReadResponse(bool report, bool use_main, bool check);
  int SendCommandAndRead(const char* command, bool retry, bool report, bool use_main, bool check);
  char* ResponseBuffer(bool use_main) { return use_main ? main_response.data() : aux_response.data(); }
  bool IsAsciiResponse(bool use_main);
  int ResponseLength(bool use_main);
  // The value part of an ASCII reply, edited in place in the chosen buffer.
  char* ResponseValue(bool use_main);

  // --- Identification from the "Program No" reply: 0, or -1 when unidentified.
  int ParseProgramNo(const char* text);

  // --- Traffic log: closes it when open, else opens it (given name, or from the identity).
  void LogFile(const char* name = nullptr);
  // Name of the log from the identity, without the working directory.
  std::string LogFileName() const;

  // --- Records: the stores' parsers and formatter, run for this instrument.
  // Gives all three stores their arrays → 0 or -1.
  int Init();
  // A record reply into `recs` → records added, 0 or -1. A reply that lies in one of the reply
  // buffers is read no further than that buffer's end; any other text ends at its zero byte.
  // With `replace` the reply's records take the place of the store's rows (the values
  // command's parse).
  int ParseRecResponse(RecordSet& recs, const char* reply, unsigned n_recs, bool wrap, bool replace = false);
  // A reply kept elsewhere (a copy of a binary block holds zero bytes): read to its size.
  int ParseRecResponse(RecordSet& recs, std::string_view reply, unsigned n_recs, bool wrap, bool replace = false);
  int ParseOldRecResponse(RecordSet& recs, const char* text, unsigned n_recs, bool wrap);
  int doParseRecResponse(RecordSet& recs, const char* text, unsigned n_recs, bool wrap);
  int ParseBinRecResponse(RecordSet& recs, const char* block, unsigned n_recs);
  // Rows (or, with `titles`, the title line) of a store as text; the flag column follows
  // layout_capable.
  std::string FormatRec(const RecordSet& recs, unsigned first, unsigned n, bool titles,
                        std::string_view separator, std::string_view line_end) const;

  // --- Snapshots. Only the link's thread touches srec, lrec, erec and layout_capable; what
  // others read is the snapshot. A parse publishes erec at once (an advise then carries the new
  // values); a change made otherwise is marked with Changed, and every marked store goes out
  // with PublishSnapshot at the end of the job.
  std::shared_ptr<const vekInstSnapshot> Snapshot() const;
  void Changed(const RecordSet& recs);
  void PublishSnapshot();

  // --- The instrument's topic of the data service.
  std::optional<std::string> Request(unsigned format, HCONV conv, HSZ item) override;
  std::optional<std::string> Advreq(unsigned format, HCONV conv, HSZ item, unsigned pending) override;
  bool AdvStart(unsigned format, HCONV conv, HSZ item) override;
  int AdvStop(unsigned format, HCONV conv, HSZ item) override;
  int Poke(unsigned format, HCONV conv, HSZ item, const std::string& data) override;
  int XactComplete(unsigned format, HCONV conv, HSZ item, const std::optional<std::string>& data,
                   uint32_t transaction, uint32_t status) override;
  // Rows were added to erec: an advise for the clients that follow "ERec". The parsers call it
  // once the new values are published; the advise goes out on the service's thread.
  void ERecAdvise();
  // The source of "ERecFields" and "ERec": the window showing the values; nullptr for none
  // (those items then have no data). The window clears it (or unregisters the topic) before it
  // goes: the instrument may outlive it while its last jobs end. On the window thread only,
  // like the service's answers that read it.
  void SetItemTexts(vekItemTexts* texts);
  // "ERecFields" and "ERec" as the service answers them, for those who pass them on elsewhere;
  // false without a source of them. On the window thread, as the service.
  bool ItemTexts(std::string& names, std::string& values, std::string* kinds = nullptr);
  // Who is told of new rows besides the service's clients (nullptr: no one). Callable from any
  // thread; once it returns, the previous observer is called no more.
  void SetObserver(vekInstObserver* observer);

  // The connection that carries this instrument's commands; tcp or esc name it when it is the
  // instrument's own TCP/IP connection or a logger's.
  vekTransport& Transport() { return *transport_; }
  bool OnTcpip() const { return tcp != nullptr; }
  bool OnEsc8832() const { return esc != nullptr; }

  int address = 0;  // 0 no address byte, else 0x80 | address; -1 for a TCP/IP instrument
  std::string ip_address;  // 25: host, optionally ":port"
  int family_flag = 0;
  int inst_model = 0;
  int inst_variant = 0;
  std::array<int, 3> program_version{};
  int clink_model = 0;
  int clink_variant = 0;
  std::array<int, 3> clink_version{};
  char separator;
  char terminator;
  unsigned timeout;
  std::string inst_name;  // 16
  std::string program_code = "unknown";  // 16
  std::string clink_code = "unknown";    // 16
  esc8832* esc = nullptr;  // the transport, when it is a logger's connection
  tcpip* tcp = nullptr;    // the transport, when it is a TCP/IP connection
  bool log_open = false;
  std::array<char, kReplySize> main_response{};
  std::array<char, kReplySize> aux_response{};
  std::string last_command;  // 256, lower-cased
  std::string log_path;      // 256
  FILE* log_file = nullptr;
  RecordSet srec{"SRec", 4094};
  RecordSet lrec{"LRec", 1790};
  RecordSet erec{"ERec", 1};
  unsigned base_year = 0;
  // "Date" was asked in the download under way (the downloads clear it when they start).
  bool year_asked = false;
  bool stale_layout = false;
  bool layout_capable = false;
  // Advise loops on "ERec" started and not stopped.
  std::atomic<int> erec_advise{0};

  // Quiet time the instruments need around an exchange, in milliseconds.
  int pause_ms = 150;

 private:
  std::unique_ptr<vekTransport> transport_;
  // What the link frames and reads this instrument's exchanges with.
  LinkExchange Exchange() const;

  // What the record parsers ask of this instrument: its Init, the year from "Date", and
  // word of new rows.
  class RecHost : public RecQuery {
   public:
    explicit RecHost(vekInst& inst) : inst_(inst) {}
    int Init() override;
    int QueryDate(std::string& value) override;
    void RowsAdded(RecordSet& recs, unsigned first, unsigned n) override;

   private:
    vekInst& inst_;
  };
  RecHost rec_host{*this};
  RecParseEnv RecEnv() { return RecParseEnv{rec_host, base_year, separator, &year_asked}; }

  // Publishes erec and sends the advise after one parse.
  class ParseScope;
  bool erec_rows_added_ = false;
  // Held only to swap or copy the pointer, never across anything else.
  mutable std::mutex snapshot_mutex_;
  std::shared_ptr<const vekInstSnapshot> snapshot_ = std::make_shared<const vekInstSnapshot>();
  bool srec_changed_ = false;
  bool lrec_changed_ = false;
  bool erec_changed_ = false;
  void Publish(bool srec_too, bool lrec_too, bool erec_too);
  vekItemTexts* item_texts_ = nullptr;
  // Held while the observer is called, so that SetObserver(nullptr) returns only once no call
  // is under way; the observer only copies and never waits.
  std::mutex observer_mutex_;
  vekInstObserver* observer_ = nullptr;
  // The answer to an item of this topic, from the snapshot.
  std::optional<std::string> ItemAnswer(unsigned format, HSZ item);
  // The reply from `reply` to the end of the buffer it lies in (or to its zero byte).
  std::string_view ReplyView(const char* reply) const;

  void LogLine(const char* what, const char* text);
};

// Local date and time as the traffic log writes it: "Wed Dec 16 09:33:31 2026".
std::string LogTimeNow();
