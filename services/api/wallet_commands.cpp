/*
 * Lists the open withdrawals and decides them by id through WalletStore, writing results to the
 * streams given and returning an exit code. Ids are handled one at a time: a bad one is reported
 * and the rest still run, so a result of 1 can come with some requests decided.
 */
#include "api/wallet_commands.h"

#include <ctime>
#include <ostream>

#include "api/wallet_store.h"

namespace api {

int ListWithdrawals(Store& store, std::ostream& out) {
  WalletStore wallet(store);
  for (const Withdrawal& w : wallet.OpenWithdrawals()) {
    std::time_t t = static_cast<std::time_t>(w.created_at);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    out << w.id << ' ' << w.mobile << ' ' << w.amount << ' ' << w.target.method << ' '
        << w.target.masked << ' ' << when << '\n';
  }
  return 0;
}

int DecideWithdrawals(Store& store, const std::vector<std::string>& ids, bool approve, int64_t now,
                      std::ostream& out, std::ostream& err) {
  WalletStore wallet(store);
  int rc = 0;
  const char* what = approve ? "approve" : "reject";
  for (const std::string& text : ids) {
    // At most 18 digits, because std::stoll throws on values beyond int64_t, and 18 nines still
    // fit.
    const bool digits = !text.empty() && text.size() <= 18 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) {
      // Cuts a long argument to 32 bytes to keep the error line short.
      err << what << ": " << (text.size() <= 32 ? text : text.substr(0, 32) + "...")
          << " is not a request id\n";
      rc = 1;
      continue;
    }
    switch (wallet.Decide(std::stoll(text), approve, now)) {
      case Decision::kDone:
        out << (approve ? "approved " : "rejected ") << text << '\n';
        break;
      case Decision::kAlreadyDecided:
        err << what << ": request " << text << " was decided before; nothing changed\n";
        rc = 1;
        break;
      case Decision::kUnknown:
        err << what << ": no request " << text << '\n';
        rc = 1;
        break;
    }
  }
  return rc;
}

}  // namespace api
