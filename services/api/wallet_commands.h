// The operator's withdrawal commands: the open requests, and each decided once.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "api/store.h"

namespace api {

// One open request a line: id, mobile, amount, method, masked destination, created (UTC).
int ListWithdrawals(Store& store, std::ostream& out);
// Approves (held → paid out) or rejects (held → winnings) each id; 1 when any was unknown,
// already decided or not an id.
int DecideWithdrawals(Store& store, const std::vector<std::string>& ids, bool approve, int64_t now,
                      std::ostream& out, std::ostream& err);

}  // namespace api
