// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/rec_layout.h"

#include <algorithm>

#include "base/messages.h"
#include "instrument/rec_parse.h"

namespace {
// Takes a layout reply apart into its ASCII format, binary format and column titles, and fills the
// store from them. Long and short records share ParseRecLayout; `is_long` affects nothing but the
// debug messages. The order matters: each format line is put in the store before its format parser
// runs, because the parser is handed only the store.
constexpr size_t kFormatLineMax = 2047;

// Blanks between words; a line end left on the reply's last line counts as one too.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Runs of blanks count as one gap, so no empty word comes out and the word counts can serve as
// field counts.
std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    const size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    // Blanks at the end of the text leave nothing after them; without this test they would add an
    // empty word.
    if (i > start) words.emplace_back(s.substr(start, i - start));
  }
  return words;
}

// The next line of `rest` (up to the separator), which `rest` then leaves behind.
std::string_view TakeLine(std::string_view& rest, char separator) {
  // When no separator is left, the whole remainder is the line and `rest` becomes empty, so a
  // further call gives an empty line.
  const size_t s = rest.find(separator);
  std::string_view line = rest.substr(0, s);
  rest = s == std::string_view::npos ? std::string_view{} : rest.substr(s + 1);
  return line;
}

int ParseRecLayout(RecordSet& recs, std::string_view text, char separator, const std::string& inst_name,
                   std::vector<std::string>& sources, bool is_long) {
  // Anything after the first zero byte is ignored; without one the text stays whole.
  text = text.substr(0, text.find('\0'));
  std::string_view rest = text;
  const std::string ascii(TakeLine(rest, separator).substr(0, kFormatLineMax));
  if (is_long)
    DebugMsg("ParseLRecLayoutResponse ASCII format: \"%s\"", ascii.c_str());
  else
    DebugMsg("ParseSRecLayoutResponse ASCII  format: \"%s\"", ascii.c_str());
  recs.aformat = ascii;
  // The first two words are the time and date, not data columns: "%s %s %lx %f %f" has five words
  // and three fields. An empty line gives -2, which the clamp below raises to 0.
  const int ascii_fields = static_cast<int>(Words(ascii).size()) - 2;
  // The store holds 0..40 columns whatever the instrument announces.
  recs.max_data = static_cast<unsigned>(std::clamp<int>(ascii_fields, 0, kMaxDataColumns));
  // The second test catches a negative count, for which both sides of the first are 0.
  if (recs.max_data != static_cast<unsigned>(std::max(ascii_fields, 0)) || ascii_fields < 0)
    DebugMsg("Layout announces %d fields; using %u", ascii_fields, recs.max_data);
  ParseOldFormat(recs);

  const std::string binary(TakeLine(rest, separator).substr(0, kFormatLineMax));
  DebugMsg("ParseLRecLayoutResponse binary format: \"%s\"", binary.c_str());
  recs.bformat = binary;
  ParseBinFormat(recs);
  if (is_long) DebugMsg("second max_data =%d", static_cast<int>(recs.max_data));
  // A differing count is reported but does not stop the parse; the titles are still taken and the
  // result is still 0.
  const int binary_words = static_cast<int>(Words(binary).size());
  // A layout without binary records (the built-in fallback rows) has nothing to compare.
  if (!binary.empty() && binary_words != ascii_fields + 2)
    ErrorMsg("ASCII (%d) and Binary (%d) datum count differ for instrument %s", ascii_fields, binary_words - 2,
             inst_name.c_str());

  const std::string titles_text(rest);
  if (is_long)
    DebugMsg("ParseLRecLayoutResponse sources: \"%s\"", titles_text.c_str());
  else
    DebugMsg("ParseSRecLayoutResponse sources: \"%s\"", titles_text.c_str());
  // Splitting has to come before the underscores are replaced, or a title such as "Flow_rate"
  // would fall into two words.
  sources = Words(titles_text);
  for (std::string& w : sources) std::replace(w.begin(), w.end(), '_', ' ');
  DebugMsg("n_words: %d", static_cast<int>(sources.size()));
  // `sources` keeps all the titles while the store takes at most kMaxDataColumns; the minimum also
  // keeps the end iterator inside a shorter list.
  recs.titles.assign(sources.begin(), sources.begin() + std::min<size_t>(sources.size(), kMaxDataColumns));
  return 0;
}
}  // namespace

int ParseLRecLayoutResponse(RecordSet& lrec, std::string_view text, char separator, const std::string& inst_name,
                            std::vector<std::string>& sources) {
  return ParseRecLayout(lrec, text, separator, inst_name, sources, true);
}

int ParseSRecLayoutResponse(RecordSet& srec, std::string_view text, char separator, const std::string& inst_name,
                            std::vector<std::string>& sources) {
  return ParseRecLayout(srec, text, separator, inst_name, sources, false);
}
