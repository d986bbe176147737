// Comparing application versions as the backend and the build write them.
//
// A version is one or more dot-separated parts of decimal digits ("1", "1.10",
// "1.2.3"); parts are compared as whole numbers from the left, so 1.10 is newer
// than 1.9, and missing parts count as 0 ("1.2" equals "1.2.0"). Leading zeros
// do not count and parts of any length compare correctly (no overflow).
#pragma once

#include <optional>
#include <string_view>

namespace core {

// -1, 0 or 1 as `a` is older than, equal to or newer than `b`; nullopt when
// either is not a version (empty, a blank part, a sign, letters, "1.2 beta").
std::optional<int> CompareVersions(std::string_view a, std::string_view b);

}  // namespace core
