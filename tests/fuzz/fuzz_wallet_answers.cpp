// The wallet's readers of outside input: any history answer makes rows and a wallet
// history text without failing, account numbers masked to their own length; any
// typed amount passes the deposit check only as a whole number within its bounds; and
// any player data put into the payment page's query reads back exactly.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "platform/address_opener.h"
#include "platform/json_reader.h"
#include "platform/log.h"
#include "wallet/history_rows.h"
#include "wallet/wallet_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::SetSink([](platform::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);

  const wallet::AmountCheck deposit = wallet::CheckDepositAmount(body, 100000);
  if (!deposit.error) {
    fuzz::Check(deposit.amount >= 1 && deposit.amount <= 100000, "a deposit within its bounds");
    fuzz::Check(std::to_string(deposit.amount).size() <= body.size(), "digits only");
  }
  fuzz::Check(wallet::MaskAccountNumber(body).size() == body.size(), "a mask keeps the length");

  // Five values cut from the input, through the query and back.
  fuzz::Input in(data, size);
  std::string parts[5];
  for (std::string& p : parts) p = in.Short();
  const std::string url =
      "https://pay.example.test/payment/index.php" +
      wallet::PaymentPageQuery(parts[0], parts[1], parts[2], parts[3], parts[4]);
  const auto back = wallet::ParseQuery(url);
  fuzz::Check(back.size() == 5, "five pairs");
  for (std::size_t i = 0; i < back.size() && i < 5; ++i)
    fuzz::Check(back[i].second == parts[i], "a value reads back as it was");
  fuzz::Check(platform::IsWebAddress(url), "the page is a web address");

  std::optional<platform::Json> doc = platform::ParseJsonBody(body, "fuzz");
  if (!doc) return 0;
  if (const platform::Json* rows = platform::FindArray(*doc, "gamedata")) {
    for (const platform::Json& e : *rows) {
      const wallet::GameRow g = wallet::MakeGameRow(e);
      fuzz::Check(g.status.text.rfind("Status : ", 0) == 0, "a game status");
      const wallet::DepositRow d = wallet::MakeDepositRow(e);
      fuzz::Check(d.order.text.rfind("Order ID:", 0) == 0, "a deposit row");
      if (std::optional<wallet::WithdrawalRow> w = wallet::MakeWithdrawalRow(e))
        fuzz::Check(w->details.text.rfind("Date: ", 0) == 0, "a withdrawal row");
    }
  }
  if (std::optional<std::string> text = wallet::WalletHistoryText(*doc))
    fuzz::Check(!text->empty(), "a wallet history says something");
  return 0;
}
