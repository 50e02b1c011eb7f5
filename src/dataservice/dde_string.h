// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>

#include "dataservice/dde_types.h"

// The text of a string handle, copied out when the wrapper is made. It equals a text when the
// two are equal without regard to case, as the service compares topic and item names.
class TDDEString {
 public:
  explicit TDDEString(HSZ hsz);
  const std::string& text() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  bool empty() const { return text_.empty(); }
  bool operator==(std::string_view other) const;

 private:
  std::string text_;
};
