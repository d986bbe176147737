// The rows of the history lists and the wallet history text, made from the answers'
// entries: one function per kind, so each text is made, and tested, in one place.
//
// Account numbers and payment addresses are shown masked whatever the answer carries.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json_reader.h"
#include "platform/ui/ui_types.h"

namespace wallet {

// At most this many rows per list: the newest, as the backend orders them.
inline constexpr std::size_t kMaxHistoryRows = 100;

inline constexpr ui::Color kWinGreen{46, 125, 50, 255};
inline constexpr ui::Color kLossRed{198, 40, 40, 255};
inline constexpr ui::Color kPlainBlack{0, 0, 0, 255};
inline constexpr ui::Color kPendingYellow{255, 235, 4, 255};

struct Cell {
  std::string text;
  ui::Color color = kPlainBlack;
};

struct GameRow {
  Cell title, type, entry, status, amount, time;
};
GameRow MakeGameRow(const platform::Json& entry);

struct DepositRow {
  Cell order, status, amount;
};
DepositRow MakeDepositRow(const platform::Json& entry);

struct WithdrawalRow {
  Cell details, amount, status;
};
// nullopt when "status" is not an integer: the list ends at that row.
std::optional<WithdrawalRow> MakeWithdrawalRow(const platform::Json& entry);

// " Pending ! " for "0", " Successfull ! " for "1", " Rejected ! " for "2", else "".
std::string WithdrawalStatusLabel(std::string_view code);

// The wallet history panel's text for an "api/payment/history" answer; nullopt when
// its "notice" is neither of the two known ones (the text then stays as it was).
std::optional<std::string> WalletHistoryText(const platform::Json& answer);

}  // namespace wallet
