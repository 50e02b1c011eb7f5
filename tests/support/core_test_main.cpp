// SPDX-License-Identifier: GPL-3.0-or-later
// Widget-free code is tested as the tools use it: no application object, no event loop.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
