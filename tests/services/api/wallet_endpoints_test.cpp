// The wallet against a real ludobrisk-api process on loopback, in each mode: deposits credited
// only by a sound provider notice, the sandbox page, bank details sealed at rest, withdrawals
// decided once by the operator, the histories, and practice mode's refusals and daily grant.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <iterator>
#include <thread>

#include "api/wallet_crypto.h"
#include "test_support.h"

namespace {

using apitest::Fields;
using apitest::HttpResult;
using apitest::PostForm;

// Both sides must hold the same value: WriteSettings gives it to the service as payment_secret,
// and Signed uses it by default to sign notices.
constexpr const char* kSecret = "wallet-test-payment-secret-0123456789";
// 64 hex digits, so 32 bytes. It stays the same across restarts because WriteSettings writes it
// each time.
constexpr const char* kWalletKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// Play sends this as x-service-key, so it has to match the service_key in the settings file.
constexpr const char* kServiceKey = "wallet-test-service-key";

using Who = std::pair<std::string, std::string>;  // playerid, token

// Owns one data folder, its settings file and the process running on them. The folder outlives the
// process: Stop or Kill followed by Start brings up a new process on the same database, which the
// restart tests rely on. server_ is declared last, so it is destroyed before dir_.
class WalletProcess {
 public:
  // The settings file has to exist before Start passes its path to the process.
  explicit WalletProcess(const std::string& mode) {
    settings_ = dir_.path() + "/settings.json";
    WriteSettings(mode);
    Start();
  }
  // Replaces the whole file; the tests call it while no process runs, and the next Start picks it
  // up. The temporary stream closes at the end of the statement, so the text is on disk before a
  // process reads it. Values go in without JSON escaping. The tests probe both limits from just
  // outside: 19 against min_withdraw and 100001 against max_deposit.
  void WriteSettings(const std::string& mode) {
    std::ofstream(settings_) << R"({"service_key": ")" << kServiceKey << R"(", "payment_secret": ")"
                             << kSecret << R"(", "wallet_key": ")" << kWalletKey
                             << R"(", "otp_resend_after_seconds": 0, "min_withdraw": 20,)"
                             << R"( "max_deposit": 100000, "mode": ")" << mode << R"("})";
  }
  // Call Stop or Kill first, since the new process is built before server_ lets go of an old one.
  // If the process refuses to start, the constructor throws and server_ keeps its former value,
  // null after a Stop, so Start can be tried again. The port may differ after a restart; read
  // port() again.
  void Start() {
    server_ = std::make_unique<apitest::ServerProcess>(
        dir_.path(), std::vector<std::string>{"--settings", settings_});
  }
  // Leaves server_ null: port, Call, Data, SignUp, Play and Kill need a Start before they are used
  // again.
  void Stop() { server_.reset(); }
  // Ends the process with SIGKILL, giving it no chance to finish requests in flight or close the
  // database.
  void Kill() {
    server_->Kill();
    server_.reset();
  }
  unsigned short port() const { return server_->port(); }
  const std::string& dir() const { return dir_.path(); }
  // Runs an operator command such as "approve 1" as a second process on the same folder and
  // settings, mostly while the service is still up. Returns its exit status; the tests expect 0
  // when it took effect and 1 when it was refused.
  int Command(std::vector<std::string> args) {
    args.insert(args.end(), {"--data", dir_.path(), "--settings", settings_});
    return apitest::RunApiCommand(args);
  }

  Who SignUp(const std::string& mobile) {
    return apitest::SignUpWithSandboxCode(port(), dir_.path(), mobile);
  }
  // Takes `fields` by value so that playerid can be put in front without touching the caller's
  // form; the token travels separately.
  HttpResult Call(const Who& who, const std::string& path, Fields fields = {}) {
    fields.insert(fields.begin(), {"playerid", who.first});
    return PostForm(port(), path, fields, who.second);
  }
  // A reply without playerdata gives null, and value() on null throws, so a broken reply fails the
  // test instead of reading as an empty balance.
  nlohmann::json Data(const Who& who) { return Call(who, "api/player/details").json["playerdata"]; }
  // A paid two-seat table that `winner` wins against `loser`.
  void Play(const Who& winner, const Who& loser, int64_t stake, const std::string& key) {
    // `key` names both the room and the session, so each table needs its own. The winner is seated
    // first, which the places below depend on.
    auto open = apitest::PostFormWith(port(), "svc/session/open",
                                      {{"room", "r-" + key},
                                       {"key", key},
                                       {"kind", "menu"},
                                       {"stake", std::to_string(stake)},
                                       {"seats", winner.first + "," + loser.first}},
                                      {{"x-service-key", kServiceKey}});
    // A failed ASSERT leaves this helper but not the calling test, so callers check the resulting
    // balance themselves.
    ASSERT_EQ(open.status, 200) << open.body;
    // Places follow the seat order: "0,1" puts the first seat, the winner, ahead of the loser.
    auto record = apitest::PostFormWith(port(), "svc/session/record",
                                        {{"gs", open.json.value("gs", "")}, {"places", "0,1"}},
                                        {{"x-service-key", kServiceKey}});
    ASSERT_EQ(record.status, 200) << record.body;
  }

 private:
  apitest::TempDir dir_;
  std::string settings_;
  std::unique_ptr<apitest::ServerProcess> server_;
};

// Every field is text, so a test can send values that are not valid numbers or statuses. The order
// matters to the brace initialisers below.
struct Notice {
  std::string order_id, payment_id, amount, status, time;
};

// Signs exactly the values it sends, so a notice with a wrong amount or time still carries a
// matching signature and reaches the later checks. Tests rely on the positions: amount is at index
// 2 and signature is last.
Fields Signed(const Notice& n, const std::string& secret = kSecret) {
  return {{"order_id", n.order_id},
          {"payment_id", n.payment_id},
          {"amount", n.amount},
          {"status", n.status},
          {"time", n.time},
          {"signature", api::SignHex(secret, api::NoticeText(n.order_id, n.payment_id, n.amount,
                                                             n.status, n.time))}};
}

// The service runs on the real clock here, so notices must too; `shift` is in seconds, negative
// for the past.
std::string Now(int64_t shift = 0) { return std::to_string(std::time(nullptr) + shift); }

// Reads raw bytes, as the database is not text. A file that cannot be opened gives "", which
// covers a write-ahead log that SQLite removed on closing.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WalletEndpointsTest, OnlyASoundNoticeCreditsADepositAndOnlyOnce) {
  WalletProcess w("real");
  const Who asha = w.SignUp("9000000001");
  const Who bilal = w.SignUp("9000000002");
  ASSERT_EQ(w.Data(asha).value("totalcoin", ""), "100");  // the sign-up grant, bonus

  // Amounts must be plain decimal digits with no sign, space, leading zero or exponent, from 1 up
  // to max_deposit. The last value does not fit in 64 bits and must be refused, not wrapped into a
  // smaller number.
  for (const char* bad :
       {"", "0", "-5", "1.5", " 5", "05", "1e3", "100001", "+7", "12abc", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(w.Call(asha, "api/payment/create", {{"amount", bad}}).json.value("message", ""),
              "Invalid Amount");
  }
  auto created = w.Call(asha, "api/payment/create", {{"amount", "250"}});
  ASSERT_EQ(created.json.value("message", ""), "Order Created") << created.body;
  const std::string order = created.json.value("order_id", "");
  EXPECT_EQ(created.json.value("amount", ""), "250");
  EXPECT_EQ(w.Call(asha, "api/payment/status", {{"order_id", order}}).json.value("status", ""),
            "pending");
  // Somebody else's order is no order at all.
  EXPECT_EQ(w.Call(bilal, "api/payment/status", {{"order_id", order}}).json.value("message", ""),
            "Order Not Found");
  // The client's own word credits nothing.
  w.Call(asha, "api/gameplay/status",
         {{"winamount", "250"}, {"status", "win"}, {"wintype", "player"}});
  EXPECT_EQ(w.Data(asha).value("totalcoin", ""), "100");

  // The time is fixed once here, so the later replay of `good` sends the same fields as the notice
  // that was credited.
  const Notice good{order, "pay_1", "250", "paid", Now()};
  // The amount changes after signing, so the signature still covers 250 while the form says 2500.
  Fields altered = Signed(good);
  altered[2].second = "2500";
  Fields unsigned_notice = Signed(good);
  unsigned_notice.pop_back();
  struct Bad {
    const char* what;
    Fields form;
    int status;
    const char* answer;
  };
  // Each row breaks one thing, and the expected answer shows which check caught it. The row for 25
  // has a valid signature and a fresh time, so only the comparison with the order's own 250 stops
  // it. The stale and future rows lie 400 seconds to either side of now.
  const Bad bad[] = {
      {"forged", Signed(good, "another-secret-of-32-characters-or-more"), 401, "bad_signature"},
      {"altered amount", altered, 401, "bad_signature"},
      {"no signature", unsigned_notice, 400, "malformed"},
      {"stale", Signed({order, "pay_1", "250", "paid", Now(-400)}), 401, "stale"},
      {"from the future", Signed({order, "pay_1", "250", "paid", Now(400)}), 401, "stale"},
      {"signed, another amount", Signed({order, "pay_1", "25", "paid", Now()}), 409,
       "wrong_amount"},
      {"unknown order", Signed({std::string(32, 'a'), "pay_1", "250", "paid", Now()}), 404,
       "unknown_order"},
      {"bad payment id", Signed({order, "pay 1", "250", "paid", Now()}), 400, "malformed"},
      {"bad status", Signed({order, "pay_1", "250", "refunded", Now()}), 400, "malformed"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    auto answer = PostForm(w.port(), "api/payment/notify", b.form);
    EXPECT_EQ(answer.status, b.status) << answer.body;
    EXPECT_EQ(answer.json.value("status", ""), b.answer);
  }
  // Nine refused notices later, the balance is still the sign-up grant.
  EXPECT_EQ(w.Data(asha).value("totalcoin", ""), "100");

  auto credited = PostForm(w.port(), "api/payment/notify", Signed(good));
  EXPECT_EQ(credited.json.value("status", ""), "credited") << credited.body;
  // Replayed, or a later "failed" for the decided order: nothing more moves.
  EXPECT_EQ(PostForm(w.port(), "api/payment/notify", Signed(good)).json.value("status", ""),
            "already");
  // A new payment id and a valid signature make no difference: the order was settled by the first
  // notice and stays paid.
  EXPECT_EQ(
      PostForm(w.port(), "api/payment/notify", Signed({order, "pay_2", "250", "failed", Now()}))
          .json.value("status", ""),
      "already");
  auto status = w.Call(asha, "api/payment/status", {{"order_id", order}});
  EXPECT_EQ(status.json.value("status", ""), "paid");
  // 100 from sign-up plus the 250 deposit, counted once despite three accepted signatures.
  EXPECT_EQ(status.json.value("totalcoin", ""), "350");
  auto data = w.Data(asha);
  EXPECT_EQ(data.value("wincoin", ""), "0");  // a deposit is not winnings
  // The bonus part is unchanged, so the 250 is held apart from both bonus and winnings.
  EXPECT_EQ(data.value("refrelCoin", ""), "100");

  // A paid payment id cannot pay a second order, even signed.
  const std::string second =
      w.Call(bilal, "api/payment/create", {{"amount", "250"}}).json.value("order_id", "");
  // Order, amount, time and signature are all in order here; the refusal rests on pay_1 having
  // already paid asha's order.
  EXPECT_EQ(
      PostForm(w.port(), "api/payment/notify", Signed({second, "pay_1", "250", "paid", Now()}))
          .json.value("status", ""),
      "payment_reused");
  EXPECT_EQ(w.Data(bilal).value("totalcoin", ""), "100");
  auto history = w.Call(asha, "api/player/trxhistory").json["gamedata"];
  // One row for the one order: the refused amounts at the top created none.
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].value("status", ""), "Success");
  EXPECT_EQ(w.Command({"audit"}), 0);
}

TEST(WalletEndpointsTest, TheSandboxPageConfirmsOrFailsThroughASignedNotice) {
  WalletProcess w("real");
  const Who asha = w.SignUp("9000000001");
  // Creates a pending order and returns its id, or "" if the service refused it.
  auto order_of = [&](const char* amount) {
    return w.Call(asha, "api/payment/create", {{"amount", amount}}).json.value("order_id", "");
  };
  const std::string paid = order_of("40");
  // The query claims 999999 for an order of 40, to show that the page takes its amount from the
  // stored order.
  auto page = apitest::Get(w.port(), "payment/index.php?Player_ID=" + asha.first +
                                         "&amount=999999&name=A%20%26%20B&order_id=" + paid);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("Confirm payment"), std::string::npos);
  EXPECT_NE(page.body.find("Fail payment"), std::string::npos);
  // The entity is the rupee sign. The closing "<" pins the end of the number, so 400 would not
  // match.
  EXPECT_NE(page.body.find("&#8377; 40<"), std::string::npos);  // the order's, not the query's
  // Posted without a player or token: the order id alone tells the service whose payment this is.
  auto confirmed = PostForm(w.port(), "payment/pay", {{"order_id", paid}, {"action", "confirm"}});
  EXPECT_NE(confirmed.body.find("success?order_id=" + paid), std::string::npos) << confirmed.body;
  // 100 from sign-up plus the confirmed 40.
  EXPECT_EQ(w.Call(asha, "api/payment/status", {{"order_id", paid}}).json.value("totalcoin", ""),
            "140");

  const std::string failed = order_of("60");
  auto refused = PostForm(w.port(), "payment/pay", {{"order_id", failed}, {"action", "fail"}});
  EXPECT_NE(refused.body.find("failed?order_id=" + failed), std::string::npos);
  EXPECT_EQ(w.Call(asha, "api/payment/status", {{"order_id", failed}}).json.value("status", ""),
            "failed");
  EXPECT_EQ(apitest::Get(w.port(), "payment/success?order_id=" + paid).status, 200);
  auto panel = w.Call(asha, "api/payment/history").json;
  EXPECT_EQ(panel.value("notice", ""), "Player Withdraw & Transaction History");
  // Both orders are listed, the failed one as well as the paid one.
  ASSERT_EQ(panel["transactionhistory"].size(), 2u);

  // Not from loopback: no page, no button.
  const std::string request = "GET /payment/index.php?order_id=" + failed +
                              " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  // The request reaches the same port but comes from 127.0.0.2. "Connection: close" matters
  // because SendRaw reads until the server closes, and the spaces around 403 match it within the
  // status line.
  EXPECT_NE(apitest::SendRaw(w.port(), request, false, "127.0.0.2").find(" 403 "),
            std::string::npos);
}

TEST(WalletEndpointsTest, BankDetailsAreSealedAndWithdrawalsAreDecidedOnce) {
  WalletProcess w("real");
  const Who asha = w.SignUp("9000000001");
  const Who bilal = w.SignUp("9000000002");
  w.Play(asha, bilal, 50, "t1");  // asha's winnings: 90
  // Two stakes of 50 make 100, of which the winner receives 90. This also stops the test if Play
  // gave up early.
  ASSERT_EQ(w.Data(asha).value("wincoin", ""), "90");

  // A form that passes every check; each case below spoils one field of a fresh copy.
  const Fields good = {{"bankname", "Canara Bank"},
                       {"ac_no", "12345678901234"},
                       {"ifsc", "CNRB0001234"},
                       {"holder", "Asha Rao"}};
  struct BankCase {
    const char* field;
    const char* value;
    const char* message;
  };
  // Account numbers of 9 and 19 digits fall outside the accepted length, while the 14 digits above
  // are inside it. An IFSC code is four capitals, a zero and six more characters: the cases are
  // one too short, one with a 1 in place of the zero, and one in lower case. Blank fields and a
  // line break get different messages.
  const BankCase bank_cases[] = {
      {"holder", "", "Please fill all Details..!"},
      {"bankname", "   ", "Please fill all Details..!"},
      {"ac_no", "123456789", "Please enter valid Account Number..!"},
      {"ac_no", "1234567890123456789", "Please enter valid Account Number..!"},
      {"ac_no", "12345 67890", "Please enter valid Account Number..!"},
      {"ifsc", "CNRB000123", "Please enter valid IFSC Code..!"},
      {"ifsc", "CNRB1001234", "Please enter valid IFSC Code..!"},
      {"ifsc", "cnrb0001234", "Please enter valid IFSC Code..!"},
      {"holder", "Asha\nRao", "Please enter valid Details..!"},
  };
  for (const BankCase& c : bank_cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value);
    Fields form = good;
    for (auto& [name, value] : form) {
      if (name == c.field) value = c.value;
    }
    EXPECT_EQ(w.Call(asha, "api/player/updatebank", form).json.value("message", ""), c.message);
    // A refusal stores nothing, not even the fields of the form that were valid.
    EXPECT_EQ(w.Data(asha).value("bankname", ""), "");
  }
  ASSERT_EQ(w.Call(asha, "api/player/updatebank", good).json.value("message", ""),
            "Bank Details Updated");
  auto data = w.Data(asha);
  // First three and last four of the 14 digits stay visible, with seven X between them.
  EXPECT_EQ(data.value("accountNumber", ""), "123XXXXXXX1234");
  EXPECT_EQ(data.value("bankname", ""), "Canara Bank");

  struct WithdrawCase {
    Fields form;
    const char* notice;
  };
  // Amounts sit right at the limits: 19 is one under the minimum and 91 one over the winnings.
  // Asha's total is 140, so refusing 91 also shows that the 50 bonus cannot be withdrawn. The last
  // three rows have a good amount and fail on the method or its account.
  const WithdrawCase refusals[] = {
      {{{"withdrawmethod", "bank"}, {"requestAmount", "ten"}}, "Invalid Amount"},
      {{{"withdrawmethod", "bank"}, {"requestAmount", "-30"}}, "Invalid Amount"},
      {{{"withdrawmethod", "bank"}, {"requestAmount", "0"}}, "Invalid Amount"},
      {{{"withdrawmethod", "bank"}, {"requestAmount", "19"}}, "Minimum Withdraw Amount is 20"},
      {{{"withdrawmethod", "bank"}, {"requestAmount", "91"}},
       "You don't have enough win balance.!"},
      {{{"withdrawmethod", "paytm"}, {"requestAmount", "30"}, {"Paytm_ID", "987654321"}},
       "Please fill all the details."},
      {{{"withdrawmethod", "upi"}, {"requestAmount", "30"}, {"upi_id", "no-handle"}},
       "Please fill all the details."},
      {{{"withdrawmethod", "cash"}, {"requestAmount", "30"}}, "Please fill all the details."},
  };
  for (const WithdrawCase& c : refusals) {
    SCOPED_TRACE(c.notice);
    EXPECT_EQ(w.Call(asha, "api/amount/withdraw", c.form).json.value("notice", ""), c.notice);
  }
  // Bilal lost the table and has no winnings either, yet the answer names the missing bank
  // details, so that check comes before the balance check.
  EXPECT_EQ(
      w.Call(bilal, "api/amount/withdraw", {{"withdrawmethod", "bank"}, {"requestAmount", "20"}})
          .json.value("notice", ""),
      "Please Add Bank Details");
  EXPECT_EQ(w.Data(asha).value("wincoin", ""), "90");  // nothing moved

  // The masked number names the stored account.
  auto asked = w.Call(
      asha, "api/amount/withdraw",
      {{"withdrawmethod", "bank"}, {"requestAmount", "60"}, {"account_number", "123XXXXXXX1234"}});
  EXPECT_EQ(asked.json.value("notice", ""), "Final Amount Update") << asked.body;
  // The 60 leaves the winnings at the request, not at approval: 90 - 60 = 30.
  EXPECT_EQ(asked.json.value("wincoin", ""), "30");
  EXPECT_EQ(asked.json.value("totalcoin", ""), "80");  // bonus 50 left of the stake, winnings 30
  // 20 meets the minimum and fits in the remaining 30, so the undecided first request is the one
  // reason to refuse.
  EXPECT_EQ(w.Call(asha, "api/amount/withdraw",
                   {{"withdrawmethod", "upi"}, {"requestAmount", "20"}, {"upi_id", "asha@okbank"}})
                .json.value("notice", ""),
            "Already Requested");
  // Withdrawal numbers start at 1 in this fresh database, so 1 is the bank request, 2 the UPI one
  // below, and 77 does not exist.
  EXPECT_EQ(w.Command({"approve", "1"}), 0);
  EXPECT_EQ(w.Command({"approve", "1"}), 1);  // decided once
  EXPECT_EQ(w.Command({"reject", "1"}), 1);
  EXPECT_EQ(w.Command({"approve", "77"}), 1);
  // Approval moves no coins, since they were taken when the withdrawal was requested.
  EXPECT_EQ(w.Data(asha).value("wincoin", ""), "30");

  // Accepted now that the first request is decided; it takes all of the remaining 30.
  auto upi =
      w.Call(asha, "api/amount/withdraw",
             {{"withdrawmethod", "upi"}, {"requestAmount", "30"}, {"upi_id", "asha@okbank"}});
  EXPECT_EQ(upi.json.value("notice", ""), "Final Amount Update");
  EXPECT_EQ(upi.json.value("wincoin", ""), "0");
  EXPECT_EQ(w.Command({"reject", "2"}), 0);
  EXPECT_EQ(w.Data(asha).value("wincoin", ""), "30");  // back in winnings

  auto rows = w.Call(asha, "api/player/wthhistory").json["gamedata"];
  // Newest first: row 0 is the rejected UPI request (status 2), row 1 the approved bank one
  // (status 1). The -1 default keeps a missing status from passing as a real one.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].value("status", -1), 2);
  // Two letters of "asha" are hidden behind four stars, so the mask does not give away the length.
  EXPECT_EQ(rows[0].value("account_number", ""), "as****@okbank");
  EXPECT_EQ(rows[1].value("status", -1), 1);
  EXPECT_EQ(rows[1].value("account_number", ""), "123XXXXXXX1234");
  auto games = w.Call(asha, "api/player/gamehistory").json["gamedata"];
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].value("game_name", ""), "Ludo");
  EXPECT_EQ(games[0].value("status", ""), "win");
  EXPECT_EQ(games[0].value("Win_amount", ""), "90");
  EXPECT_EQ(w.Command({"audit"}), 0);

  // Neither the account number nor the UPI id is kept or logged in clear.
  w.Stop();
  // The process has ended, so the files no longer change. The write-ahead log is searched too,
  // because recent writes can sit there before they reach the main file.
  for (const char* file : {"/api.sqlite3", "/api.sqlite3-wal", "/stdout.log"}) {
    const std::string text = FileText(w.dir() + file);
    EXPECT_EQ(text.find("12345678901234"), std::string::npos) << file;
    EXPECT_EQ(text.find("asha@okbank"), std::string::npos) << file;
  }
}

// The service killed while notices and a withdrawal are in flight: after a restart the
// provider's and the app's retries move each payment and the withdrawal exactly once.
TEST(WalletEndpointsTest, AKilledServiceMovesEachPaymentAndTheWithdrawalOnce) {
  WalletProcess w("real");
  const Who asha = w.SignUp("9000000001");
  const Who bilal = w.SignUp("9000000002");
  w.Play(asha, bilal, 50, "t1");  // bonus 50, winnings 90
  // Each notice is signed once and kept, so the retries after the restart repeat the same orders,
  // payment ids and times.
  std::vector<Fields> notices;
  int64_t paid = 0;
  // Amounts run 10, 20, up to 120, so `paid` ends at 780. Different amounts make a lost or doubled
  // payment show in the total.
  for (int i = 1; i <= 12; ++i) {
    const std::string amount = std::to_string(10 * i);
    const std::string order =
        w.Call(asha, "api/payment/create", {{"amount", amount}}).json.value("order_id", "");
    notices.push_back(Signed({order, "kill_" + std::to_string(i), amount, "paid", Now()}));
    paid += 10 * i;
  }
  const Fields withdrawal = {
      {"withdrawmethod", "upi"}, {"requestAmount", "40"}, {"upi_id", "asha@okbank"}};
  std::atomic<int> answered{0};
  // Copied because Kill clears server_ while the sender thread is still posting.
  const unsigned short port = w.port();
  std::thread sender([&] {
    for (const Fields& n : notices) {
      // Status 0 means no answer came. Such a notice may still have been stored before the kill,
      // which is why the retries accept two outcomes.
      if (PostForm(port, "api/payment/notify", n).status != 0) ++answered;
      // Puts the withdrawal in among the notices. It builds the form by hand, as Call would read
      // w.port() from this thread, and ignores the answer because the retry settles the matter.
      if (answered == 3) {
        Fields form = withdrawal;
        form.insert(form.begin(), {"playerid", asha.first});
        PostForm(port, "api/amount/withdraw", form, asha.second);
      }
    }
  });
  while (answered.load() < 5) std::this_thread::yield();
  // Killed after at least five answers and before the join, so the rest of the sender's posts meet
  // a dying or dead service. They fail with status 0 and the thread runs to its end.
  w.Kill();
  sender.join();

  w.Start();
  for (const Fields& n : notices) {
    const std::string got = PostForm(w.port(), "api/payment/notify", n).json.value("status", "");
    // "already" when the first attempt was stored before the kill, "credited" when it was lost.
    EXPECT_TRUE(got == "credited" || got == "already") << got;
  }
  const std::string again =
      w.Call(asha, "api/amount/withdraw", withdrawal).json.value("notice", "");
  // Nobody decides withdrawals in this test, so one stored before the kill is still open and
  // blocks the retry; otherwise the retry is the first.
  EXPECT_TRUE(again == "Final Amount Update" || again == "Already Requested") << again;
  auto data = w.Data(asha);
  // 90 - 40, whichever attempt went through.
  EXPECT_EQ(data.value("wincoin", ""), "50");
  // Bonus 50, winnings 50 and deposits 780 make 880.
  EXPECT_EQ(data.value("totalcoin", ""), std::to_string(50 + 50 + paid));
  EXPECT_EQ(w.Call(asha, "api/player/wthhistory").json["gamedata"].size(), 1u);
  EXPECT_EQ(w.Command({"audit"}), 0);
}

TEST(WalletEndpointsTest, PracticeModeRefusesMoneyGrantsDailyAndKeepsItsDatabase) {
  WalletProcess w("practice");
  const Who asha = w.SignUp("9000000001");
  auto data = w.Call(asha, "api/player/details").json;
  EXPECT_EQ(data["gameconfig"].value("mode", ""), "practice");
  EXPECT_EQ(data["playerdata"].value("totalcoin", ""), "200");  // sign-up plus the day's grant
  EXPECT_EQ(w.Data(asha).value("totalcoin", ""), "200");        // once a day
  // The day's grant of 100 is bonus, like the sign-up grant, so bonus equals the total.
  EXPECT_EQ(w.Data(asha).value("refrelCoin", ""), "200");
  // The notify form here is unsigned and would be malformed in real mode; the 403 shows that the
  // mode is checked before the fields.
  for (const char* path : {"api/payment/create", "api/payment/status", "api/payment/notify",
                           "api/amount/withdraw", "api/player/updatebank"}) {
    SCOPED_TRACE(path);
    auto answer = w.Call(asha, path, {{"amount", "10"}, {"requestAmount", "10"}});
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(answer.json.value("message", ""), "Not available in practice mode");
  }
  EXPECT_EQ(apitest::Get(w.port(), "payment/index.php?order_id=" + std::string(32, 'a')).status,
            403);

  // The database keeps its mode.
  w.Stop();
  w.WriteSettings("real");
  // The database was created in practice mode, so a start with real settings must fail. server_
  // stays null after the throw, which lets the Start below succeed.
  EXPECT_THROW(w.Start(), std::runtime_error);
  w.WriteSettings("practice");
  w.Start();
  EXPECT_EQ(w.Data(asha).value("totalcoin", ""), "200");  // restarted: still once today
}

// The opposite direction of the mode check at the end of the practice test.
TEST(WalletEndpointsTest, ARealDatabaseRefusesPracticeMode) {
  WalletProcess w("real");
  // Signs a player up first, so the database has been used in real mode before the settings
  // change.
  EXPECT_EQ(
      w.Call(w.SignUp("9000000001"), "api/player/details").json["gameconfig"].value("mode", ""),
      "real");
  w.Stop();
  w.WriteSettings("practice");
  EXPECT_THROW(w.Start(), std::runtime_error);
}

}  // namespace
