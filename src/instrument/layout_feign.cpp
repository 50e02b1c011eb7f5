// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/layout_feign.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/messages.h"
#include "instrument/erec_layout.h"
#include "instrument/inst.h"
#include "instrument/inst_table.h"
#include "instrument/rec_layout.h"
#include "instrument/rec_parse.h"

namespace {
constexpr int kMaxVerboseWords = 128;
// ComputeParsingFormat refuses a list of this many titles or more.
constexpr size_t kMaxTitles = 128;

// What differs between the long- and short-record procedures.
struct RecKind {
  // Selects the record store, the parser and the built-in table, and whether the binary layout is
  // considered at all.
  bool is_long;
  const char* name;              // "LRec" / "SRec": the record command
  const char* format_query;      // "LRec Format"
  const char* format_set;        // "Set LRec Format"
  int verbose, terse;            // the format numbers of the two forms
  const char* who;               // "vekInstDialog::FeignLRecLayoutResponse"
  const char* cannot_query;      // the error when the format query fails
  const char* computed;          // "FeignLRecLayoutResponse ASCII format: \"%s\""
};

// The values are matched to RecKind's fields by position, so a field added there must be added at
// the same place in both tables.
const RecKind kLong{true,
                    "LRec",
                    "LRec Format",
                    "Set LRec Format",
                    3,
                    2,
                    "vekInstDialog::FeignLRecLayoutResponse",
                    "Can't set LRec Format while trying to determine LRec Layout",
                    "FeignLRecLayoutResponse"};
const RecKind kShort{false,
                     "SRec",
                     "SRec Format",
                     "Set SRec Format",
                     1,
                     0,
                     "vekInstDialog::FeignSRecLayoutResponse",
                     "Can't read SRec Format while trying to determine SRec Layout",
                     "FeignSRecLayoutResponse"};

// Words at blanks, line feeds counting as blanks; an underscore in a word stands for a blank.
std::vector<std::string> ReplyWords(std::string text) {
  // "O3_bkg 1.2\nFlags 0" gives "O3 bkg", "1.2", "Flags" and "0". Underscores are replaced only
  // after the split, or they would split the word themselves.
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) {
      std::string w = text.substr(start, i - start);
      std::replace(w.begin(), w.end(), '_', ' ');
      words.push_back(std::move(w));
    }
  }
  return words;
}


// Keeps store and parser matched. The line feed is passed as the row's separator, whatever the
// instrument itself uses.
int ParseRow(vekInst& inst, const RecKind& kind, const char* row, std::vector<std::string>& sources) {
  return kind.is_long ? ParseLRecLayoutResponse(inst.lrec, row, '\n', inst.inst_name, sources)
                      : ParseSRecLayoutResponse(inst.srec, row, '\n', inst.inst_name, sources);
}

// Builds a scanf-style format: two strings for time and date, then one number per title. The
// titles "O3" and "Flags" give "%s %s %f %lx". With too many titles it reports the error and
// leaves aformat as it was.
void ComputeParsingFormat(RecordSet& recs, const std::vector<std::string>& sources, bool is_long) {
  const char* store = is_long ? "lrec" : "srec";
  if (sources.size() >= kMaxTitles) {
    ErrorMsg("Off end of %s_sources in vekInstDialog::Compute%sParsingFormat.", store, is_long ? "LRec" : "SRec");
    return;
  }
  std::string format = "%s %s ";
  // Flags are read as a hexadecimal integer, other columns as floating point; the comparison
  // ignores case.
  for (const std::string& title : sources) format += strcasecmp(title.c_str(), "flags") == 0 ? "%lx " : "%f ";
  // Removes the blank that the last addition left; the text is never empty here.
  format.pop_back();
  recs.aformat = format;
  DebugMsg("%s_format computed as \"%s\"", store, format.c_str());
  for (size_t i = 0; i < sources.size(); i++)
    DebugMsg("%s_sources[%2d]: \"%s\"", store, static_cast<int>(i), sources[i].c_str());
}

// Learns the layout by asking for the same record twice, once in the verbose form that names its
// columns and once in the terse form that confirms their number. It returns 0 when the exchange
// worked, or the parser's result for a binary layout; -1 means the built-in text layout was used
// instead.
int FeignRecLayout(vekInst& inst, const RecKind& kind, std::vector<std::string>& sources,
                   const std::atomic<bool>& cancel) {
  DebugMsg("%s", kind.who);
  const InstType type = InstTypeOf(inst.inst_model);
  RecordSet& recs = kind.is_long ? inst.lrec : inst.srec;

  // Long records of such instruments take the built-in binary row, and nothing is sent to the
  // instrument.
  if (kind.is_long && (inst.layout_capable || inst.family_flag)) {
    if (type != InstType::kNOx && type != InstType::kSO2 && type != InstType::kCO && type != InstType::kO3)
      WarningMsg("Can't set lrec binary format; bad things will happen.");
    return ParseRow(inst, kind, LRecBinaryRow(type), sources);
  }

  const char* fallback = kind.is_long ? LRecAsciiRow(type) : SRecAsciiRow(type);
  // Lays down the built-in row and still reports -1, so the caller can tell it from a layout the
  // instrument confirmed. The parser's own result is dropped.
  auto fall_back = [&] {
    ParseRow(inst, kind, fallback, sources);
    return -1;
  };

  if (inst.SendCommandAndRead(kind.format_query, false, true, true, true) != 0) {
    ErrorMsg("%s", kind.cannot_query);
    return fall_back();
  }
  int a = 0, b = 0;
  // `a` is repeated unchanged in both set commands below; only the second number selects the form.
  ScanFormatReply(inst.ResponseBuffer(true), a, b);

  char command[64];
  if (b != 3) {
    // Cancelling is looked at between exchanges, so one already under way is finished first.
    if (cancel) return fall_back();
    // With `a` at 1 the long records give "Set LRec Format 01 03".
    snprintf(command, sizeof command, "%s %02d %02d", kind.format_set, a, kind.verbose);
    inst.SendCommandAndRead(command, false, true, true, true);
  }
  if (cancel) return fall_back();
  if (inst.SendCommandAndRead(kind.name, false, true, true, true) != 0) return fall_back();
  const std::string verbose = inst.ResponseValue(true);
  std::string shown = verbose;
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  DebugMsg("response_value: \"%s\"", shown.c_str());
  const std::vector<std::string> words = ReplyWords(verbose);
  DebugMsg("%d verbose words", static_cast<int>(words.size()));
  for (size_t i = 0; i < words.size(); i++) DebugMsg("all_words[%2d]: %s", static_cast<int>(i), words[i].c_str());

  // Time and date, then pairs of a mnemonic and its value; units stand after values.
  std::vector<std::string> titles;
  // Steps over the time and date.
  int i = 2;
  for (; i < kMaxVerboseWords; i++) {
    if (static_cast<size_t>(i) >= words.size()) break;
    if (IsUnitWord(words[i])) continue;
    DebugMsg("keeping all_words[%2d]: \"%s\" in verbose_n_titles: %d", i, words[i].c_str(),
             static_cast<int>(titles.size()));
    titles.emplace_back(MnemonicTitle(words[i]));
    // Steps over the value, and the loop's own increment then moves to the next word. For "O3 12.3
    // ppb Flags 0" the titles are "O3" and "Flags", given that IsUnitWord knows "ppb".
    ++i;
  }
  // Reaching the limit counts as too many, even when the words end just there.
  if (i >= kMaxVerboseWords) {
    ErrorMsg("%s counted too many words!", kind.who);
    return fall_back();
  }
  DebugMsg("Counted %d verbose titles", static_cast<int>(titles.size()));
  // Set before the terse check; a fallback after this point hands the same list to the parser.
  sources = titles;

  if (cancel) return fall_back();
  // Nothing switches back afterwards, so on success the instrument stays in the terse form that
  // the computed format describes.
  snprintf(command, sizeof command, "%s %02d %02d", kind.format_set, a, kind.terse);
  inst.SendCommandAndRead(command, false, true, true, true);
  if (cancel) return fall_back();
  if (inst.SendCommandAndRead(kind.name, false, true, true, true) != 0) return fall_back();
  const int count = static_cast<int>(ReplyWords(inst.ResponseValue(true)).size());

  // A terse record should be the time, the date and one word per title: two titles need four
  // words. A difference means the verbose reply was misread, and its titles would then label the
  // wrong columns.
  if (count != static_cast<int>(titles.size()) + 2) {
    ErrorMsg("Terse word count (%d) does not match verbose title count (%d).", count,
             static_cast<int>(titles.size()));
    ErrorMsg("The instrument's records could not be read as expected; its layout is taken from the built-in "
             "table. Please report this, with the console log, to the instrument's service.");
    return fall_back();
  }
  ComputeParsingFormat(recs, sources, kind.is_long);
  DebugMsg("%s ASCII format: \"%s\"", kind.computed, recs.aformat.c_str());
  int fields = 0;
  // Counts the starts of words. "%s %s %f %lx" has four, and without time and date max_data
  // becomes 2. The test for k == 0 keeps the look back inside the string.
  for (size_t k = 0; k < recs.aformat.size(); k++)
    if (recs.aformat[k] != ' ' && (k == 0 || recs.aformat[k - 1] == ' ')) ++fields;
  recs.max_data = static_cast<unsigned>(std::clamp<int>(fields - 2, 0, kMaxDataColumns));
  ParseOldFormat(recs);
  // Cut to the same limit as max_data, while `sources` keeps the full list.
  recs.titles.assign(sources.begin(), sources.begin() + std::min<size_t>(sources.size(), kMaxDataColumns));
  return 0;
}
}  // namespace

// Works from the built-in descriptions alone, without asking the instrument. An unknown model is a
// failure; an unknown variant returns 0 with the store left as it was.
int FeignERecLayoutResponse(vekInst& inst, ScreenItems& items) {
  DebugMsg("vekInstDialog::FeignERecLayoutResponse");
  ERecChoice choice;
  // `choice` tells whether there is a description to use, so it is examined before `text` is.
  const char* text = ERecDescription(inst.inst_model, inst.inst_variant, inst.layout_capable || inst.family_flag,
                                     &choice);
  if (choice == ERecChoice::kUnknownModel) {
    WarningMsg("Unknown instrument model %d", inst.inst_model);
    return -1;
  }
  if (choice == ERecChoice::kUnknownVariant) return 0;
  // The table's texts end their lines with line feeds, whatever the instrument's separator.
  return ParseERecLayoutResponse(inst.erec, text, '\n', items);
}

// A result of -1 does not mean the store has no layout, as the built-in row may have been laid
// down.
int FeignLRecLayoutResponse(vekInst& inst, std::vector<std::string>& lrec_sources, const std::atomic<bool>& cancel) {
  return FeignRecLayout(inst, kLong, lrec_sources, cancel);
}

// Short records have no binary shortcut, so the instrument is always asked first.
int FeignSRecLayoutResponse(vekInst& inst, std::vector<std::string>& srec_sources, const std::atomic<bool>& cancel) {
  return FeignRecLayout(inst, kShort, srec_sources, cancel);
}

void ComputeLRecParsingFormat(RecordSet& lrec, const std::vector<std::string>& lrec_sources) {
  ComputeParsingFormat(lrec, lrec_sources, true);
}

void ComputeSRecParsingFormat(RecordSet& srec, const std::vector<std::string>& srec_sources) {
  ComputeParsingFormat(srec, srec_sources, false);
}

// Skips the two words that name the reply and reads two numbers: "LRec Format 01 03" gives 1 and
// 3. A number that is missing stays 0.
void ScanFormatReply(const char* reply, int& a, int& b) {
  a = b = 0;
  const char* p = reply;
  // Both loops stop at the terminator, so a reply with fewer words leaves `p` there and no number
  // is read.
  for (int word = 0; word < 2; word++) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
  }
  for (int* n : {&a, &b}) {
    char* end = nullptr;
    // Base 10 is given outright, so that "08" is not taken as octal. The clamp to 0..99 then keeps
    // the number within the two digits of the set command.
    const long v = strtol(p, &end, 10);
    // Without a first number the second is not looked for either.
    if (end == p) return;
    *n = static_cast<int>(std::clamp(v, 0L, 99L));
    p = end;
  }
}
