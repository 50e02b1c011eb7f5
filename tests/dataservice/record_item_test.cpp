// SPDX-License-Identifier: GPL-3.0-or-later
// Record items of an instrument topic as clients write them.
#include <gtest/gtest.h>

#include <climits>

#include "dataservice/record_item.h"

namespace {
TEST(RecordItem, NamesAndRanges) {
  struct Case {
    std::string item;
    bool ok;
    std::string store;
    unsigned first, count;
  } cases[] = {
      {"SRec", true, "srec", 0, 1},
      {"lrec", true, "lrec", 0, 1},
      {"lrec(5)", true, "lrec", 5, 1},
      {"srec(10, 3)", true, "srec", 10, 3},
      {" lrec (2,4)", true, "lrec", 2, 4},
      {"\tLREC ( 2 , 4 ) tail", true, "lrec", 2, 4},
      {"lrec(2,4", true, "lrec", 2, 4},      // no closing parenthesis needed
      {"srec(,3)", true, "srec", 0, 1},      // no first row: no count either
      {"srec2", true, "srec", 0, 1},         // digits after the name are not a range
      {"srec 2", true, "srec", 0, 1},
      {"lrec(7,)", true, "lrec", 7, 1},
      {"lrec(7 3)", true, "lrec", 7, 1},
      {"lrec(3, 0)", true, "lrec", 3, 0},
      {"lrec(-1, 5)", true, "lrec", 0, 1},   // a sign is not a digit
      {"lrec(+1)", true, "lrec", 0, 1},
      {"lrec(99999999999999999999, 99999999999999999999)", true, "lrec", UINT_MAX, UINT_MAX},
      {"lrec(4294967295,1)", true, "lrec", UINT_MAX, 1},
      {"erec", false, "", 0, 1},
      {"ERec(1)", false, "", 0, 1},
      {"lrecs", false, "", 0, 1},
      {"l rec", false, "", 0, 1},
      {"", false, "", 0, 1},
      {"(1,2)", false, "", 0, 1},
      {std::string(98, 'a') + "lrec", false, "", 0, 1},
      {std::string(100000, 'l'), false, "", 0, 1},
      {std::string("lrec\0(1,2)", 10), true, "lrec", 0, 1},
      {"lrec(" + std::string(100000, '9'), true, "lrec", UINT_MAX, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.substr(0, 60));
    RecordItem r;
    ASSERT_EQ(ParseRecordItem(c.item, r), c.ok);
    EXPECT_EQ(r.store, c.store);
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.count, c.count);
  }
}
}  // namespace
