#include "core/money.h"

#include <string>

namespace core {

namespace {

// The app has one deployment mode per run; only the main loop writes it.
bool g_practice = false;

std::string Coins(Rupees amount) { return std::to_string(amount) + " coins"; }

}  // namespace

void SetPracticeMoney(bool practice) { g_practice = practice; }
bool PracticeMoney() { return g_practice; }

std::string FormatRupees(Rupees amount) {
  if (g_practice) return Coins(amount);
  return std::string(kRupeeSign) + " " + std::to_string(amount);
}

std::string FormatRupeesTight(Rupees amount) {
  if (g_practice) return Coins(amount);
  return std::string(kRupeeSign) + std::to_string(amount);
}

std::string FormatInr(Rupees amount) {
  if (g_practice) return Coins(amount);
  return std::to_string(amount) + " INR";
}

std::string FormatGain(Rupees amount) { return "+ " + FormatRupees(amount); }

std::string FormatLoss(Rupees amount) { return "- " + FormatRupees(amount); }

// Multiplying first keeps the fraction until the end: 26 * 20 / 100 is 5, while 26 / 100 * 20
// would be 0.
Rupees PercentCut(Rupees amount, std::int64_t percent) {
  // C++ integer division truncates toward zero, as the rule asks.
  return amount * percent / 100;
}

Rupees ChallengeWinAmount(Rupees entry_fee) {
  const Rupees pot = 2 * entry_fee;
  return pot - PercentCut(pot, 20);
}

}  // namespace core
