// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/messages.h"
#include "instrument/rec_parse.h"

namespace {
// Appends the records of one binary block to a RecordSet. ParseBinRecResponse checks the block's
// header, grows the store through ReallocRecs and then walks the field letters of bformat once per
// record, turning little-endian bytes into 32-bit slots and into time and date texts. A complete
// row gets its minute count from set_timestamp, which reads those two texts back, so their layout
// must suit both sides. The letters that use a column have to be counted as ParseBinFormat counts
// them, or values end up under the wrong type.
bool TakesNoColumn(char c) { return c == ' ' || c == 'D' || c == 'P' || c == 'i' || c == 't'; }
bool IsColumnLetter(char c) { return c && std::strchr("ACELMNceflmn", c) != nullptr; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes a field letter reads.
size_t FieldBytes(char c) {
  switch (c) {
    case 'i':
    case 'c':
    case 'C': return 1;
    case 't':
    case 'P':
    case 'n':
    case 'N': return 2;
    case 'D':
    case 'm':
    case 'M':
    case 'e':
    case 'E': return 3;
    case 'l':
    case 'A':
    case 'L':
    case 'f': return 4;
    default: return 0;
  }
}

// Narrows without converting a value outside float's range, which C++ leaves undefined; such
// values become infinity with their sign.
float ToFloat(double v) {
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

constexpr float kPow10[10] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f};

// Writes the formatted text into a fixed-size row text, cut to fit.
template <size_t N>
void SetText(std::array<char, N>& dest, const char* text) {
  const size_t n = std::min(std::strlen(text), N - 1);
  std::memcpy(dest.data(), text, n);
  dest[n] = 0;
}
}  // namespace

int ParseBinRecResponse(RecordSet& recs, std::string_view block, unsigned n_recs, RecParseEnv& env) {
  DebugMsg("vekInst::ParseBinRecResponse(recs: %p  d: %p  n_recs: %d)", static_cast<void*>(&recs),
           static_cast<const void*>(block.data()), static_cast<int>(n_recs));
  const auto* d = reinterpret_cast<const unsigned char*>(block.data());
  const unsigned char type = block.empty() ? 0 : d[0];
  if (type != 0x01 && !(type & 0x80))
    return ErrorMsg("Data starts with 0x%02X ('%c') rather than 0x01 ('%c') in ParseBinRecResponse", type,
                    type, 0x01);
  // The length is little-endian: bytes 0x34 0x01 give 308, so the field area ends at offset 311,
  // or at the end of the buffer if that comes first.
  const unsigned length = block.size() >= 3 ? d[1] | (d[2] << 8) : 0;
  // The field area starts after the three header bytes; it never reaches past the buffer.
  const size_t area_end = std::min<size_t>(3 + size_t{length}, block.size());

  const uint64_t rows = uint64_t{recs.count} + n_recs;
  if (rows > UINT32_MAX) return ErrorMsg("Out of memory in ReallocRecs().");
  if (ReallocRecs(recs, static_cast<unsigned>(rows)) < 0) return -1;
  const unsigned first = recs.count, end = first + n_recs, columns = recs.Columns();
  // The rows may hold values left from earlier use; a column the format does not reach must read
  // 0.
  for (unsigned c = 0; c < columns; ++c) std::fill(recs.data[c].begin() + first, recs.data[c].begin() + end, 0u);
  DebugMsg("bformat '%s' max_data %u count %u n_recs %u", recs.bformat.c_str(), recs.max_data, recs.count, n_recs);
  DebugMsg("block %02X %02X %02X %02X, length %u", type, block.size() > 1 ? d[1] : 0, block.size() > 2 ? d[2] : 0,
           block.size() > 3 ? d[3] : 0, length);

  const std::string& f = recs.bformat;
  size_t dp = 3;
  unsigned added = 0;
  for (unsigned r = first; r < end && dp < area_end; ++r) {
    DebugMsg("record %d", static_cast<int>(r));
    recs.times[r] = TimeText{};
    recs.dates[r] = DateText{};
    unsigned col = 0;
    size_t k = 0;
    bool short_record = false;
    while (k < f.size() && f[k]) {
      const char c = f[k];
      const bool column = !TakesNoColumn(c);
      // Once the columns are full, only another column letter stops the walk. Fields without a
      // column are still consumed, which keeps dp in step with the next record.
      if (column && col >= columns) break;
      const size_t need = FieldBytes(c);
      if (dp >= area_end && need > 0) {  // the area ended before this field
        short_record = true;
        break;
      }
      ++k;
      if (dp + need > area_end) {
        short_record = true;
        dp += need;
        break;
      }
      const unsigned char* b = d + dp;
      dp += need;
      int scale = -1;
      // A digit after a column letter is a power of ten to divide by: n1 with the raw value 253
      // gives 25.3, stored as float bits.
      if (IsColumnLetter(c) && k < f.size() && IsDigit(f[k])) scale = f[k++] - '0';

      uint32_t slot = 0;
      bool is_float = false, is_signed = false;
      switch (c) {
        case 't': {
          if (b[0] > 24 || b[1] > 59) WarningMsg("Bad time parsed!");
          char text[16];
          std::snprintf(text, sizeof text, "%02u:%02u", b[0], b[1]);
          SetText(recs.times[r], text);
          continue;
        }
        case 'D':
        case 'P': {
          unsigned month = b[0], day = b[1], year = c == 'D' ? b[2] : b[1];
          // P packs month and day in one byte: 0x7C 0x35 is month 7, day 12, year byte 53.
          if (c == 'P') {
            month = b[0] >> 4;
            day = b[0] & 0x0F;
          }
          if (c == 'D' && (month > 12 || day > 31 || year > 99)) {
            WarningMsg("Bad date parsed!");
            month = day = year = 0;
          }
          char text[16];
          // The year byte counts from 1950 and two digits remain: 53 gives 2003 and so 03, which
          // set_timestamp maps back to 2003. Bytes 0 to 99 cover 1950 to 2049.
          std::snprintf(text, sizeof text, "%02u-%02u-%02u", month, day, (year + 1950) % 100);
          SetText(recs.dates[r], text);
          continue;
        }
        case ' ':
        case 'i': continue;
        case 'c':
        case 'C': slot = b[0]; break;
        case 'n':
          slot = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(b[0] | (b[1] << 8))));
          is_signed = true;
          break;
        case 'N': slot = b[0] | (b[1] << 8); break;
        case 'm': {
          uint32_t v = b[0] | (b[1] << 8) | (uint32_t{b[2]} << 16);
          // Copies bit 23 into the top byte, so 0xFFFFFE becomes 0xFFFFFFFE, which is -2.
          slot = (v & 0x800000u) ? (v | 0xFF000000u) : v;
          is_signed = true;
          break;
        }
        case 'M': slot = b[0] | (b[1] << 8) | (uint32_t{b[2]} << 16); break;
        case 'l':
          is_signed = true;
          [[fallthrough]];
        case 'A':
        case 'L': slot = b[0] | (b[1] << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24); break;
        case 'f':
          slot = b[0] | (b[1] << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
          is_float = true;
          break;
        case 'e':
        case 'E': {
          // The third byte is an unsigned decimal exponent: 5, 0, 3 reads as 5 * 10^3 = 5000.
          // Large exponents exceed a float, hence ToFloat.
          const int mant = c == 'e' ? static_cast<int16_t>(b[0] | (b[1] << 8)) : (b[0] | (b[1] << 8));
          slot = std::bit_cast<uint32_t>(ToFloat(mant * std::pow(10.0, b[2])));
          is_float = true;
          break;
        }
        default: break;  // unknown letter: its column keeps 0
      }
      if (scale >= 0) {
        float v;
        if (is_float)
          v = std::bit_cast<float>(slot);
        else if (is_signed)
          v = static_cast<float>(static_cast<int32_t>(slot));
        else
          v = static_cast<float>(slot);
        slot = std::bit_cast<uint32_t>(v / kPow10[scale]);
      }
      recs.data[col][r] = slot;
      ++col;
    }
    // An incomplete record is not counted, so its row stays beyond recs.count and the next append
    // writes over it.
    if (short_record) {
      DebugMsg("parse not full record dp 0x%x, d 0x%x, d_length %d offset %d", static_cast<unsigned>(dp), 0u,
               static_cast<int>(length), static_cast<int>(dp - 3));
      break;
    }
    recs.minutes[r] = set_timestamp(recs.times[r].data(), recs.dates[r].data());
    ++added;
  }
  // The count moves before the notice, so RowsAdded gets a store that already includes the new
  // rows.
  recs.count += added;
  if (added > 0) env.query.RowsAdded(recs, recs.count - added, added);
  return static_cast<int>(added);
}
