// Where the kit's test fixtures live: tests/ui/data next to this file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ui {

inline std::string UiTestData(std::string_view name) {
  return (std::filesystem::path(__FILE__).parent_path() / "data" / name).string();
}

}  // namespace ui
