// The wallet's rules without a screen: masking, the checks of each money form in
// their order, the payment page's query read back, and the history rows and texts
// byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_mode.h"
#include "core/game_manager.h"
#include "core/money.h"
#include "wallet/history_rows.h"
#include "wallet/wallet_checks.h"

namespace wallet {
namespace {

using platform::Json;
// UTF-8 bytes of the rupee sign, U+20B9, written as escapes so the expected texts do not depend on
// how the source file is encoded.
const std::string kRupee = "\xE2\x82\xB9";

// The first three and last four characters stay and the middle becomes one X per character, so the
// length is kept: eight characters give one X, twelve give five, and seven have no middle to hide.
// Masking an already masked number gives the same text, so a value may pass through
// MaskAccountNumber twice.
TEST(WalletRules, AccountNumbersKeepTheirFirstThreeAndLastFour) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"12345678", "123X5678"},         {"1234567", "1234567"},
      {"123456789012", "123XXXXX9012"}, {"", ""},
      {"123XXXXX9012", "123XXXXX9012"},  // masked by the backend: stays as it is
      {"abc@okaxis", "abcXXXaxis"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MaskAccountNumber(in), out) << in;
}

// Both fields must hold something, and the word "null" counts as nothing. A masked number is
// enough, since only its presence matters here.
TEST(WalletRules, ABankIsOnFileOnlyWithANameAndANumber) {
  struct Case {
    const char* bank;
    const char* number;
    bool on_file;
  };
  for (const Case& c :
       {Case{"SBI", "123XXX7890", true}, Case{"", "123XXX7890", false},
        Case{"null", "123XXX7890", false}, Case{"SBI", "", false}, Case{"SBI", "null", false}}) {
    // A new GameManager for each case, so no field is left over from the case before.
    core::GameManager gm;
    gm.bankname = c.bank;
    gm.ac_no = c.number;
    EXPECT_EQ(HasBank(gm), c.on_file) << c.bank << "/" << c.number;
  }
}

// The digit check comes before the range: "-5" is told to use whole rupees, not that it is below
// the minimum. The minimum goes by value, so "000" is refused like "0". Twenty nines do not fit in
// 64 bits and must still read as above the maximum, not wrap round to an accepted number. Only
// ASCII digits count.
TEST(WalletRules, DepositAmountsAreDigitsFromOneToTheMaximum) {
  struct Case {
    const char* text;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"", "Please fill amount"},
      {"0", "Minimum Deposit Balance is 1"},
      {"000", "Minimum Deposit Balance is 1"},
      {"1", ""},
      {"5000", ""},
      {"5001", "Maximum Deposit Balance is 5000"},
      {"99999999999999999999", "Maximum Deposit Balance is 5000"},
      {"-5", "Enter the amount in whole rupees"},
      {"+5", "Enter the amount in whole rupees"},
      {" 5", "Enter the amount in whole rupees"},
      {"5.0", "Enter the amount in whole rupees"},
      {"1e3", "Enter the amount in whole rupees"},
      {"\xD9\xA5", "Enter the amount in whole rupees"},  // an Arabic-Indic five
  };
  for (const Case& c : cases) {
    const AmountCheck r = CheckDepositAmount(c.text, 5000);
    // An accepted amount has no error, which value_or turns into the empty text that the table
    // uses for "accepted".
    EXPECT_EQ(r.error.value_or(""), c.error) << c.text;
  }
  // The loop looks only at the error, so the parsed number gets its own check.
  EXPECT_EQ(CheckDepositAmount("250", 5000).amount, 250);
}

// Both bounds are inclusive. With winnings of 200 and a minimum of 50, the amounts 50 and 200 pass
// while 49 and 201 do not. The entry "5O" ends in the letter O, and a number too long for an
// integer is answered as more than the winnings.
TEST(WalletRules, BankWithdrawalsStayWithinTheWinningsAndAboveTheMinimum) {
  struct Case {
    const char* text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"49", "Minimum Withdrw Balance is :50"},
      {"50", ""},
      {"200", ""},
      {"201", "You don't have enough win balance.!"},
      {"", "Please fill amount"},
      {"5O", "Enter the amount in whole rupees"},
      {"99999999999999999999", "You don't have enough win balance.!"},
  };
  for (const Case& c : cases) {
    // The winnings come before the minimum in the call; swapped, 50 would be refused as below a
    // minimum of 200.
    EXPECT_EQ(CheckBankWithdraw(c.text, 200, 50).error.value_or(""), c.error) << c.text;
  }
  // A minimum of 0 still asks for one rupee.
  EXPECT_EQ(CheckBankWithdraw("0", 200, 0).error.value_or(""), "Minimum Withdrw Balance is :0");
}

// Each row after the first spoils one thing in the whole set, so its message can only come from
// that check. The rows for a bad account number change the repeat too, or the mismatch message
// would come first. Ten digits pass, nine and nineteen do not. An IFSC here has eleven characters:
// four letters, a zero, then the rest, so "SBIN1001234" fails on its fifth character.
TEST(WalletRules, BankDetailsAreCheckedInTheirOrder) {
  struct Case {
    const char* what;
    // The same order as the parameters of CheckBankDetails. All are plain text, so the compiler
    // would not notice two of them swapped.
    const char *bank, *account, *repeat, *ifsc, *holder;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"whole", "SBI", "1234567890", "1234567890", "SBIN0001234", "Meera K", ""},
      {"holder empty", "SBI", "1234567890", "1234567890", "SBIN0001234", "",
       "Please fill all Details..!"},
      {"repeat differs", "SBI", "1234567890", "1234567891", "SBIN0001234", "Meera K",
       "Account numbers not matched..!"},
      {"nine digits", "SBI", "123456789", "123456789", "SBIN0001234", "Meera K",
       "Please enter valid Account Number..!"},
      {"nineteen digits", "SBI", "1234567890123456789", "1234567890123456789", "SBIN0001234",
       "Meera K", "Please enter valid Account Number..!"},
      {"letters", "SBI", "12345678AB", "12345678AB", "SBIN0001234", "Meera K",
       "Please enter valid Account Number..!"},
      {"IFSC of nine", "SBI", "1234567890", "1234567890", "SBIN00012", "Meera K",
       "Please enter valid IFSC Code..!"},
      {"IFSC without its zero", "SBI", "1234567890", "1234567890", "SBIN1001234", "Meera K",
       "Please enter valid IFSC Code..!"},
      {"IFSC with a digit first", "SBI", "1234567890", "1234567890", "1BIN0001234", "Meera K",
       "Please enter valid IFSC Code..!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckBankDetails(c.bank, c.account, c.repeat, c.ifsc, c.holder).value_or(""), c.error)
        << c.what;
  }
}

// A new GameManager has neither mode yet, and that unknown state refuses money actions just as
// practice does. Only kReal gives no refusal, so a mode that was never loaded cannot let a payment
// through.
TEST(WalletRules, MoneyActionsWaitForThisRunsRealMode) {
  core::GameManager gm;
  EXPECT_EQ(MoneyActionRefusal(gm).value_or(""), "Your wallet is still loading, try again");
  gm.appMode = core::AppMode::kPractice;
  EXPECT_EQ(MoneyActionRefusal(gm).value_or(""), "Not available in practice mode");
  gm.appMode = core::AppMode::kReal;
  EXPECT_FALSE(MoneyActionRefusal(gm));
}

TEST(WalletRules, ThePageQueryReadsBackAsItWasGiven) {
  // Each awkward character could break the query in its own way: a bare "&" would end the name
  // early, "=" and "%" could be misread, and the Hindi letters take several bytes each. The
  // email's "+" would come back as a space if it were sent unescaped to a form decoder.
  const std::string name = "Asha & Ravi = 100% \xE0\xA4\x86\xE0\xA4\xB6\xE0\xA4\xBE";  // "आशा"
  const std::string page =
      "https://pay.example.test/payment/index.php" +
      PaymentPageQuery("1001", "250", name, "a+b@example.test", "98765 43210") +
      "&order_id=" + PercentEncode("0123abcd");
  // Looked for in the raw page text, before decoding, because the name and the phone both contain
  // spaces that must have been escaped.
  EXPECT_EQ(page.find(' '), std::string::npos);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Player_ID", "1001"},         {"amount", "250"},        {"name", name},
      {"email", "a+b@example.test"}, {"phone", "98765 43210"}, {"order_id", "0123abcd"}};
  // The pairs are compared as a list, so their order counts as well as their values. The order_id
  // appended by hand must come last.
  EXPECT_EQ(ParseQuery(page), expected);
  EXPECT_EQ(PageWithoutQuery(page), "https://pay.example.test/payment/index.php");
}

// A refusal passes through only when it matches a known form, and the minimum is known with any
// such number in it: "is 50" passes, "is fifty" does not. Other text, including markup and an
// empty answer, is replaced by the fallback, so the screen shows no arbitrary server text.
TEST(WalletRules, OnlyTheBackendsOwnRefusalsAreShownAsTheyCame) {
  const std::string fallback = "Payment Request Unsuccessfull, Please try again.";
  for (const char* known :
       {"Not available in practice mode", "Minimum Withdraw Amount is 50", "Invalid Amount",
        "You don't have enough win balance.!", "Please Add Bank Details"})
    EXPECT_EQ(RefusalText(known, fallback), known);
  for (const char* other : {"", "Minimum Withdraw Amount is fifty", "<script>", "Server error"})
    EXPECT_EQ(RefusalText(other, fallback), fallback) << other;
}

// --- history rows --------------------------------------------------------------

TEST(HistoryRows, GameRowsSayTheOutcomeInItsColour) {
  struct Case {
    const char* entry;
    std::string status;
    ui::Color statusColor;
    std::string amount;
    ui::Color amountColor;
  };
  // The status picks which amount is read: a win shows Win_amount with a plus, a loss shows
  // loss_amount with a minus. Any other status, "void" included, reads as joined with "NA", so its
  // null amount does no harm. Amounts may be JSON strings or numbers, as the "40" and the bare 0
  // show.
  const std::vector<Case> cases = {
      {R"({"status":"win","Win_amount":"40","loss_amount":"0"})", "Status : Win", kWinGreen,
       "+ " + kRupee + " 40", kWinGreen},
      {R"({"status":"loss","Win_amount":"0","loss_amount":"10"})", "Status : Loss", kLossRed,
       "- " + kRupee + " 10", kLossRed},
      {R"({"status":"joined"})", "Status : Joined", kPlainBlack, "NA", kPlainBlack},
      {R"({"status":"void","Win_amount":null})", "Status : Joined", kPlainBlack, "NA", kPlainBlack},
      {R"({"status":"win","Win_amount":0})", "Status : Win", kWinGreen, "+ " + kRupee + " 0",
       kWinGreen},
  };
  for (const Case& c : cases) {
    const GameRow r = MakeGameRow(Json::parse(c.entry));
    EXPECT_EQ(r.status.text, c.status) << c.entry;
    EXPECT_EQ(r.status.color, c.statusColor) << c.entry;
    EXPECT_EQ(r.amount.text, c.amount) << c.entry;
    EXPECT_EQ(r.amount.color, c.amountColor) << c.entry;
  }
  // A row without a status is enough for the remaining labels, which do not depend on the outcome.
  // The entry fee is written with INR, not with the rupee sign.
  const GameRow r = MakeGameRow(Json::parse(
      R"({"game_name":"Ludo","seat_limit":"2","bid_amount":"10","playtime":"2026-12-31 10:00:00"})"));
  EXPECT_EQ(r.title.text, "Ludo");
  EXPECT_EQ(r.type.text, "Type : 2 Players");
  EXPECT_EQ(r.entry.text, "Entry : 10 INR");
  EXPECT_EQ(r.time.text, "2026-12-31 10:00:00");
}

TEST(HistoryRows, DepositAndWithdrawalRowsReadAsTheyShould) {
  const DepositRow d =
      MakeDepositRow(Json::parse(R"({"order_id":"ab12","status":"Pending","amount":"100"})"));
  EXPECT_EQ(d.order.text, "Order ID:ab12");
  EXPECT_EQ(d.status.text, "Pending");
  EXPECT_EQ(d.amount.text, kRupee + "100");

  const std::optional<WithdrawalRow> w = MakeWithdrawalRow(
      Json::parse(R"({"created_at":"2026-12-31","bank_name":"SBI","account_number":"123456789012",)"
                  R"("ifsc_code":"SBIN0001234","amount":"50","status":0})"));
  // Stops the test here if there is no row, because the lines below dereference w.
  ASSERT_TRUE(w);
  EXPECT_EQ(w->details.text,
            "Date: 2026-12-31\nBank Name: SBI\n Ac: 123XXXXX9012\n IFSC: SBIN0001234");
  EXPECT_EQ(w->amount.text, kRupee + "50");
  EXPECT_EQ(w->status.text, "Processing");
  // The extra parentheses keep the commas inside the braces from being taken as separate macro
  // arguments.
  EXPECT_EQ(w->status.color, (ui::Color{255, 235, 4, 255}));
  struct Case {
    const char* status;
    const char* label;
  };
  // Status 0 is processing and 1 is success; the other numbers tried, 2 and 7, both read as
  // rejected. These entries hold nothing but a status, so the missing fields must not cost the
  // row.
  for (const Case& c : {Case{"1", "Success"}, Case{"2", "Rejected"}, Case{"7", "Rejected"}}) {
    const std::string entry = std::string(R"({"status":)") + c.status + "}";
    EXPECT_EQ(MakeWithdrawalRow(Json::parse(entry))->status.text, c.label);
  }
  // A status that is not a number gives no row at all, instead of a guessed label.
  EXPECT_FALSE(MakeWithdrawalRow(Json::parse(R"({"status":"open"})")));
}

TEST(HistoryRows, TheWalletHistoryTextIsBuiltByteForByte) {
  struct Case {
    const char* what;
    const char* answer;
    std::optional<std::string> text;
  };
  // Each entry starts with a line break and its heading already ends with one, which makes the
  // blank line under the heading. An empty list leaves out its heading, as the single withdrawal
  // shows. The two "nothing yet" texts differ on purpose in the comparison: one answers the
  // notice, the other answers two empty lists. An unknown notice gives no text, so the caller can
  // tell it from an empty history.
  const std::vector<Case> cases = {
      {"none", R"({"notice":"No Any History Found"})", "No Transactions Yet !"},
      {"both empty",
       R"({"notice":"Player Withdraw & Transaction History","withdrawhistory":[],"transactionhistory":[]})",
       " No Transaction Yet !"},
      {"one open withdrawal",
       R"({"notice":"Player Withdraw & Transaction History","withdrawhistory":[{"amount":"50",)"
       R"("payment_method":"bank","account_number":"1234567890","status":"0"}],"transactionhistory":[]})",
       "Withdrawal History \n\nAmount : 50\nPayment Method : bank\nPayment ID : 123XXX7890"
       "\nStatus :  Pending ! "},
      {"two of each",
       R"({"notice":"Player Withdraw & Transaction History","withdrawhistory":[)"
       R"({"amount":"50","payment_method":"upi","account_number":"meera@okaxis","status":"1"},)"
       R"({"amount":"60","payment_method":"paytm","account_number":"9876543210","status":"2"}],)"
       R"("transactionhistory":[{"amount":"100","txn_id":"o1","status":"Success","created_at":"d1"},)"
       R"({"amount":"200","txn_id":"o2","status":"Failed","created_at":"d2"}]})",
       "Withdrawal History \n\nAmount : 50\nPayment Method : upi\nPayment ID : meeXXXXXaxis"
       "\nStatus :  Successfull ! \nAmount : 60\nPayment Method : paytm\nPayment ID : 987XXX3210"
       "\nStatus :  Rejected ! \n\nTransaction History \n\nAmount : 100\nTransaction ID : o1"
       "\nStatus : Success\nTransaction Date : d1\nAmount : 200\nTransaction ID : o2"
       "\nStatus : Failed\nTransaction Date : d2"},
      {"another notice", R"({"notice":"Server Busy"})", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WalletHistoryText(Json::parse(c.answer)), c.text) << c.what;
  }
  // A status outside 0, 1 and 2 has no label, and the result is empty text, not an error.
  EXPECT_EQ(WithdrawalStatusLabel("3"), "");
}

TEST(PracticeMoney, EveryMoneyFormWritesCoins) {
  // The switch is shared by the whole process and changes what the formatters write, not the
  // numbers they are given.
  core::SetPracticeMoney(true);
  EXPECT_EQ(core::FormatRupees(250), "250 coins");
  EXPECT_EQ(core::FormatRupeesTight(250), "250 coins");
  EXPECT_EQ(core::FormatInr(250), "250 coins");
  EXPECT_EQ(core::FormatGain(40), "+ 40 coins");
  EXPECT_EQ(core::FormatLoss(10), "- 10 coins");
  // Switched back before the test ends, or later tests in the same process would read coins where
  // they expect rupees. The checks above are EXPECTs, so a failure among them still reaches this
  // line.
  core::SetPracticeMoney(false);
  EXPECT_EQ(core::FormatRupees(250), kRupee + " 250");
}

}  // namespace
}  // namespace wallet
