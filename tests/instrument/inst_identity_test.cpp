// SPDX-License-Identifier: GPL-3.0-or-later
// Identification from the "Program No" reply, and the value part of a reply.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>

#include "instrument/inst.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
struct Identity {
  const char* reply;  // the value ParseProgramNo is given
  int address;        // as the window set it: 0x80 | n, 0, or -1 for TCP/IP
  int result;
  const char* inst_name;
  int inst_model;
  int family_flag;
  const char* program_code;
  const char* clink_code;
};

// Test names show the reply, control bytes escaped.
std::string Shown(const std::string& text) {
  std::string shown;
  for (unsigned char c : text.substr(0, 40)) {
    if (c >= 0x20 && c < 0x7F && c != '"') {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}
void PrintTo(const Identity& c, std::ostream* os) { *os << Shown(c.reply); }

class ParseProgramNoTable : public ::testing::TestWithParam<Identity> {
 protected:
  void SetUp() override { ResetGlobals(); }
};

TEST_P(ParseProgramNoTable, Fields) {
  const Identity& c = GetParam();
  vekInst inst;
  inst.address = c.address;
  EXPECT_EQ(inst.ParseProgramNo(c.reply), c.result);
  EXPECT_EQ(inst.inst_name, c.inst_name);
  EXPECT_EQ(inst.inst_model, c.inst_model);
  EXPECT_EQ(inst.family_flag, c.family_flag);
  EXPECT_EQ(inst.program_code, c.program_code);
  EXPECT_EQ(inst.clink_code, c.clink_code);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ParseProgramNoTable,
    ::testing::Values(
        // Family shape: the word after the family name, and the text up to it.
        Identity{"Ostrine 42M rev 7\r", 0x85, 0, "42M", 42, 1, "Ostrine 42M", "unknown"},
        Identity{"Ostrine 9X\r", 0x85, 0, "9X", 9, 1, "Ostrine 9X", "unknown"},
        Identity{"Ostrine", 0x85, 0, "", 0, 1, "Ostrine", "unknown"},
        // A long run of digits is read with bounds, not overflowed.
        Identity{"Ostrine 98765432109876543210v", 0x85, 0, "987654321098765", 987654321, 1, "Ostrine 9876543",
                 "unknown"},
        // Newer shape: the link program's text ends in L (before the line end).
        Identity{"processor 42C 010203P clink 17C 040506L\r", 0xAA, 0, "42C", 42, 0, " 42C 010203P", " 17C 040506L"},
        Identity{"processor 42C 010203P clink 17C 040506L\r\n", 0x85, 0, "42C/5", 42, 0, " 42C 010203P", " 17C 040506L"},
        Identity{"processor 7FG112233P clink 3AB000102L", 0x87, 0, "7C-FG", 7, 0, "  7FG112233P", "  3AB000102L"},
        Identity{"processor 142HL990001P clink 9C 010101L", -1, 0, "142C-HL", 142, 0, "142HL990001P", "  9C 010101L"},
        // Older shape: the variant letter after the model digits.
        Identity{"processor 42 F v1.2 clink 17L v3.4  \r", 0x85, 0, "42C-FG/5", 42, 0, "F v1.2", " v3.4"},
        Identity{"processor 42 F v1.2 clink 17 L v3.4", 0x85, 0, "42C-FG/5", 42, 0, "F v1.2", "L v3.4"},
        Identity{"processor 42 x v1.2 clink 17 v3.4*", 0xAA, 0, "42C", 42, 0, "x v1.2", "v3.4"},
        Identity{"processor 0 clink 0 v1", 0x85, 0, "5C", 5, 0, "0", "0 v1"},
        Identity{"processor 42 T clink 17 abcdefghijklmnopqrstuvwxyz", 0x85, 0, "42C-TL/5", 42, 0, "T",
                 "abcdefghijklmno"},
        // Neither shape.
        Identity{"program no ???\r", 0x85, -1, "Unidentified", 0, 0, "unknown", "unknown"},
        Identity{"processor only", 0x85, -1, "Unidentified", 0, 0, "unknown", "unknown"},
        Identity{"", 0x85, -1, "Unidentified", 0, 0, "unknown", "unknown"},
        // Cut or odd replies never read past their end.
        Identity{"processor", 0x85, -1, "Unidentified", 0, 0, "unknown", "unknown"},
        Identity{"clink processor", 0x85, 0, "5C", 5, 0, "", "processor"},
        Identity{"processor 99999999999 clink L", 0x85, 0, "999999999C-99/5", 999999999, 0, "999999999999999",
                 "  0  000000L"}));

TEST(ParseProgramNo, VariantPairsAndAddressSuffix) {
  ResetGlobals();
  vekInst inst;
  inst.address = 0x85;
  ASSERT_EQ(inst.ParseProgramNo("processor 5C 010203P clink 5C 010203L"), 0);
  EXPECT_EQ(inst.inst_variant, vekInst::kNoVariant);
  EXPECT_EQ(inst.inst_name, "5C");
  EXPECT_EQ((std::array<int, 3>{1, 2, 3}), inst.program_version);
  ASSERT_EQ(inst.ParseProgramNo("processor 5PS010203P clink 5C 010203L"), 0);
  EXPECT_EQ(inst.inst_variant, 'P' | 'S' << 8);
  EXPECT_EQ(inst.inst_name, "5C-PS");
}

struct Value {
  const char* command;
  std::string reply;
  const char* value;
};

void PrintTo(const Value& c, std::ostream* os) { *os << Shown(c.reply); }

class ResponseValueTable : public ::testing::TestWithParam<Value> {};

TEST_P(ResponseValueTable, ValuePart) {
  ResetGlobals();
  const Value& c = GetParam();
  vekInst inst;
  inst.last_command = c.command;
  memcpy(inst.main_response.data(), c.reply.data(), c.reply.size());
  EXPECT_STREQ(inst.ResponseValue(true), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ResponseValueTable,
    ::testing::Values(
        Value{"gas", "gas 12.5\r", "12.5\r"},
        Value{"gas", "gas\n12.5\r", "12.5\r"},
        Value{"gas", "gas   12.5\r\n", "12.5\r\n"},
        // Short values keep a trailing mark; longer ones lose it, past the line end.
        Value{"gas", "gas 12.5*\r", "12.5*\r"},
        Value{"gas", "gas 123456789*\r", "123456789\r"},
        Value{"gas", "gas 123456789*\r\n", "123456789\r\n"},
        // The trailer goes, and a mark before it.
        Value{"gas", "gas 12.5\nsum 01AB\r", "12.5"},
        Value{"gas", "gas 12.5*\nsum 01AB\r", "12.5"},
        Value{"gas", "gas 12.5*\nsum 01AB\r\n", "12.5"},
        // No echo: the whole buffer.
        Value{"gas", "other 1\r", "other 1\r"},
        Value{"gas", std::string("\x05\x04\x00x", 4), "\x05\x04"},
        Value{"gas", "gas", ""}));
}  // namespace
