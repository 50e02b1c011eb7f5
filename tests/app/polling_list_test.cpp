// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/polling_commands.h"
#include "test_support.h"

namespace {
std::array<int32_t, 100> List(std::initializer_list<int32_t> items) {
  std::array<int32_t, 100> l{};
  size_t n = 0;
  for (int32_t a : items) l[n++] = a;
  l[n] = -1;
  return l;
}

TEST(EditConfig, CleansTheTypedList) {
  ConsoleCapture console;
  ResetGlobals();
  struct Case {
    std::array<int32_t, 100> before;
    const char* text;
    std::string after;
  };
  const Case cases[] = {
      {List({}), "5 3 5 -7 3 8", "5 3 8"},
      {List({7, 9}), "", "7 9"},   // empty text: unchanged
      {List({}), "", "1 2 3 4"},    // nothing typed, nothing there: the default list
      {List({5}), "  ", "5"},
      {List({7}), "-7 -2", ""},     // tokens were read, then all removed
      {List({7}), "x5 12", "12"},       // not a number: left out with a warning
      {List({}), "0", "0"},
      {List({}), "x y", "1 2 3 4"},
  };
  for (const Case& c : cases) {
    auto list = c.before;
    ParsePollingText(c.text, list);
    EXPECT_EQ(PollingListText(list), c.after) << "\"" << c.text << "\"";
  }
  EXPECT_TRUE(console.Has("\"x5\" is not an address")) << console.Text();
}
}  // namespace
