#include "instrument/rec_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <strings.h>
#include <vector>

#include "base/messages.h"
#include "settings/preferences.h"

namespace {
bool IsFlagsTitle(const std::string& title) { return strcasecmp(title.c_str(), "flags") == 0; }

void AppendPadded(std::string& out, std::string_view text, size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

// One value in its column, as printf's "%*lx", "%*lu", "%*ld" or "%*g" writes it.
void AppendValue(std::string& out, char type, uint32_t v, size_t width) {
  char buf[64];
  std::to_chars_result r{buf, std::errc()};
  switch (type) {
    case 'A': r = std::to_chars(buf, buf + sizeof buf, v, 16); break;
    case 'C':
    case 'L':
    case 'M':
    case 'N': r = std::to_chars(buf, buf + sizeof buf, v); break;
    case 'E':
    case 'e':
    case 'f':
      r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(std::bit_cast<float>(v)),
                        std::chars_format::general, 6);
      break;
    default: r = std::to_chars(buf, buf + sizeof buf, static_cast<int32_t>(v)); break;
  }
  AppendPadded(out, std::string_view(buf, static_cast<size_t>(r.ptr - buf)), width);
}

struct Column {
  unsigned index;
  size_t width;
};
}  // namespace

std::string FlagSymbols(uint32_t flags) {
  static constexpr char kSymbols[4] = {'-', 'L', 'H', '?'};
  std::string s(8, '-');
  for (unsigned i = 0; i < 8; ++i) s[i] = kSymbols[(flags >> (2 * i)) & 3u];
  return s;
}

std::string FormatRec(const RecordSet& recs, unsigned first, unsigned n, bool titles, std::string_view separator,
                      std::string_view line_end, bool layout_capable) {
  DebugMsg("FormatRec -- idx: %d  len: %d  titles: %d", static_cast<int>(first), static_cast<int>(n), titles ? 1 : 0);
  // The titled columns, in order, up to the first without a title; the flags column goes first.
  const unsigned columns = recs.Columns();
  std::vector<Column> shown;
  int flag_column = layout_capable && columns > 0 ? 0 : -1;
  for (unsigned c = 0; c < columns && recs.HasTitle(c); ++c) {
    const std::string& title = recs.titles[c];
    if (IsFlagsTitle(title)) {
      if (flag_column < 0) flag_column = static_cast<int>(c);
      continue;
    }
    shown.push_back({c, std::max<size_t>(title.size(), 8)});
  }

  std::string out;
  unsigned rows = 0;
  if (titles) {
    rows = 1;
  } else if (first < recs.count) {
    rows = static_cast<unsigned>(std::min<uint64_t>(n, recs.count - first));
  }
  size_t line_size = 32 + 2 * separator.size() + line_end.size();
  for (const Column& col : shown) line_size += col.width + separator.size() + 4;
  out.reserve(line_size * rows);

  for (unsigned k = 0; k < rows; ++k) {
    const unsigned row = first + k;
    if (titles) {
      out.append("Time ").append(separator).append(" Date").append(separator);
      AppendPadded(out, "  Flags", 8);
    } else {
      out.append(recs.times[row].data()).append(separator).append(" ").append(recs.dates[row].data());
      out.append(separator);
      uint32_t flags = 0;
      if (flag_column >= 0 && row < recs.data[flag_column].size()) flags = recs.data[flag_column][row];
      if (prefs.rawflags) {
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof buf, flags, 16);
        out.append(buf, r.ptr);
      } else {
        out.append(FlagSymbols(flags));
      }
    }
    out.append(separator);
    for (const Column& col : shown) {
      if (titles) {
        AppendPadded(out, recs.titles[col.index], col.width);
      } else {
        const char type = recs.types[col.index];
        if (std::string_view("ACLMNEefclmn").find(type) == std::string_view::npos || type == 0) {
          out.append("????");
        } else {
          const auto& data = recs.data[col.index];
          AppendValue(out, type, row < data.size() ? data[row] : 0, col.width);
        }
      }
      out.append(separator);
    }
    out.resize(out.size() - separator.size());
    if (line_end.empty())
      out.push_back('\0');
    else
      out.append(line_end);
  }
  DebugMsg("FormatRec returning: %s", out.c_str());
  return out;
}
