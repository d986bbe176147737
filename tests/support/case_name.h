// Names for the cases of a parameterised test, so a failure says which case it was
// instead of an index or a dump of the case's bytes. Test names hold only letters,
// digits and "_".
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <string_view>

namespace test_support {

// `text` with every run of other characters made one "_" (none at either end).
inline std::string CaseName(std::string_view text) {
  std::string out;
  bool gap = false;
  for (const char ch : text) {
    if (std::isalnum(static_cast<unsigned char>(ch)) != 0) {
      if (gap && !out.empty()) out += '_';
      out += ch;
      gap = false;
    } else {
      gap = true;
    }
  }
  return out.empty() ? "unnamed" : out;
}

// A name generator for INSTANTIATE_TEST_SUITE_P: the case as its operator<< writes it.
struct StreamedCaseName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    std::ostringstream text;
    text << info.param;
    return CaseName(text.str());
  }
};

}  // namespace test_support
