// Money: whole rupees as integers, and the one place their text forms are made.
//
// In a practice deployment the same amounts are coins: every form below then
// reads "250 coins" ("+ 40 coins", "- 10 coins"), so no screen shows a rupee sign
// for play money (see core/app_mode.h).
//
// Balances, stakes, prizes and fees are integers everywhere; no amount passes
// through a float. Where a rule takes a share of an amount the cut is computed
// in integers with the rounding the rule gives (toward zero), which equals the
// double-precision result for every amount the app can meet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

using Rupees = std::int64_t;

// The rupee sign in UTF-8.
inline constexpr std::string_view kRupeeSign = "\xE2\x82\xB9";

// "₹ 250": the usual balance and prize text.
std::string FormatRupees(Rupees amount);
// "₹250": no blank after the sign (referral balance, confirm texts, deposit rows).
std::string FormatRupeesTight(Rupees amount);
// "250 INR": prize texts of the game screen and history rows.
std::string FormatInr(Rupees amount);
// "+ ₹ 40" and "- ₹ 10": gains and losses in lists.
std::string FormatGain(Rupees amount);
std::string FormatLoss(Rupees amount);

// Whether the forms above write coins instead of rupees (false until set).
void SetPracticeMoney(bool practice);
bool PracticeMoney();

// `percent` per cent of `amount`, truncated toward zero.
Rupees PercentCut(Rupees amount, std::int64_t percent);
// The prize of a two-player challenge: the pot of both fees less the 20 per
// cent commission, the commission truncated toward zero (fee 10 gives 16,
// fee 13 gives 21).
Rupees ChallengeWinAmount(Rupees entry_fee);

}  // namespace core
