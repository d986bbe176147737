// Where the kit's test fixtures live: tests/ui/data. The folder comes from the build, not
// from __FILE__, which a compiler cache may have made relative.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ui {

inline std::string UiTestData(std::string_view name) {
  return (std::filesystem::path(LB_TEST_PROGRAM_DIR) / "data" / name).string();
}

}  // namespace ui
