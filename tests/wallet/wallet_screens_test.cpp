// The wallet's screens on the home scene, headless against a loopback backend on a
// virtual clock: a deposit credited only by the backend's status, the status poll's
// bound, the withdrawal and bank screens deciding by the answer, histories whose
// older load is dropped, practice mode hiding money, and the link poll backing off.
#include "wallet/wallet_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pref_keys.h"
#include "home/home_backend.h"
#include "home/init_home.h"
#include "platform/log.h"
#include "platform/ui/node.h"
#include "support/screen_rig.h"
#include "wallet/bankwithdraw.h"
#include "wallet/dialog_gui_controller.h"
#include "wallet/history.h"
#include "wallet/history_controller.h"
#include "wallet/history_rows.h"
#include "wallet/update_bank_details.h"
#include "wallet/wallet_checks.h"
#include "wallet/web_view.h"
#include "wallet/withdraw_money_script.h"

namespace wallet {
namespace {

namespace keys = core::pref_keys;
using test_support::DetailsJson;
using test_support::JsonBackend;

const std::string kRupee = "\xE2\x82\xB9";

// Fills in real mode and a minimum withdrawal of 10 unless the test gave its own. With {{"mode",
// "practice"}} the mode stays practice and only the minimum is added. The maps are taken by value,
// so the caller's copies do not change. A test that needs details without a mode calls DetailsJson
// directly.
std::string Details(std::map<std::string, std::string> player = {},
                    std::map<std::string, std::string> config = {}) {
  if (!config.count("mode")) config["mode"] = "real";
  if (!config.count("min_withdraw")) config["min_withdraw"] = "10";
  return DetailsJson(player, config);
}

// A signed-in player's device set up against one backend. It keeps a reference to that backend,
// which must therefore outlive it; in the tests the backend is always declared first.
struct WalletDevice : test_support::ScreenRig {
  explicit WalletDevice(JsonBackend& b) : ScreenRig(b.BaseUrl()), backend_(b) {
    services.appWebUrl = "https://www.example.test/";
    services.paymentUrl = b.BaseUrl();
    services.successUrl = b.BaseUrl() + "payment/success";
    services.maxDeposit = 5000;
    // These answers are set when the device is built, so a test that wants other details must set
    // them after constructing the device and before OpenHome, or they are overwritten here.
    b.Set("api/player/details", Details());
    b.Set("api/player/getbots", R"({"bots":[]})");
    b.Set("api/player/referhistory", R"({"referraldata":[]})");
    // The player id, the login flag and the session token together stand for a finished login. The
    // name holds an "&" so that the payment query has something to escape.
    prefs.SetString(keys::kPID, "1001");
    prefs.SetInt(keys::kPavixLogin, 1);
    prefs.SetString(keys::kSessionToken, "t0ken");
    prefs.SetString(keys::kGName, "Asha & Ravi");
    prefs.SetString(keys::kGEmail, "asha@example.test");
    prefs.SetString(keys::kPhone, "9876543210");
  }
  // The coin wording is a process-wide switch that practice mode turns on, so it is cleared here
  // for the next test.
  ~WalletDevice() { core::SetPracticeMoney(false); }

  // Must run before Wallet() or In(), which look into the loaded scene. The second PumpIdle gives
  // requests started by the first round's answers time to finish. A failed ASSERT leaves only this
  // helper, not the test that called it.
  void OpenHome() {
    home::InitHome::Register(driver.Scenes(), services);
    driver.Scenes().Register("Authentication", {}, false);
    ASSERT_TRUE(driver.LoadScene("Home"));
    PumpIdle();
    PumpIdle();
  }
  // Works only while Home is the current scene, because the controller is cast to InitHome and
  // used without a check.
  WalletScreens& Wallet() {
    auto* home = dynamic_cast<home::InitHome*>(driver.Scenes().Current()->Controller());
    return *home->Wallet();
  }
  // Looks for the node inside its own panel, so equal names in two panels do not mix. A missing
  // node records a failure and returns a shared dummy, which lets the test run on and report its
  // other checks without following a null pointer.
  ui::Node& In(const char* panel, const char* node) {
    ui::Node* p = driver.Find(std::string("WalletLayer/") + panel);
    ui::Node* n = p != nullptr ? p->FindNode(node) : nullptr;
    if (n == nullptr) ADD_FAILURE() << panel << "/" << node;
    static ui::Node missing("missing", ui::NodeType::kPanel);
    return n != nullptr ? *n : missing;
  }
  // Calls the handler directly, without a hit test, so a hidden or covered button can be tapped
  // too. The ASSERT comes first because calling an empty handler would throw.
  void Tap(const char* panel, const char* node) {
    ui::Node& n = In(panel, node);
    ASSERT_TRUE(n.on_tap) << node;
    n.on_tap();
  }
  // Advances the clock by `d` once nothing is in flight, then lets the answers land.
  void Later(platform::Duration d) {
    // Answers travel over a real loopback connection while the clock is virtual. Without this
    // first pump a timer that an answer starts could be set after the advance and miss it.
    PumpIdle();
    driver.Advance(d);
    PumpIdle();
  }
  JsonBackend& backend_;
};

class WalletScreensTest : public ::testing::Test {
 protected:
  // The framework builds a new fixture for each test, so request counts start at zero and no
  // answers carry over.
  JsonBackend backend;
};

TEST_F(WalletScreensTest, ADepositIsCreditedOnlyByTheBackendsStatus) {
  WalletDevice d(backend);
  // The order is created, but its status stays pending with a total of 150 until the test changes
  // it further down.
  backend.Set("api/payment/create",
              R"({"message":"Order Created","order_id":"0123abcd","amount":"250"})");
  backend.Set("api/payment/status",
              R"({"message":"Order Status","status":"pending","amount":"250","totalcoin":"150"})");
  d.OpenHome();
  platform::ScopedLogCapture log;
  d.Wallet().OpenDeposit();
  d.In("WebView", "Amount").text = "250";
  d.Tap("WebView", "PayButton");
  d.Tap("WebView", "PayButton");  // a double tap makes one order
  d.PumpIdle();
  EXPECT_EQ(backend.Count("api/payment/create"), 1);
  // Exactly one page was opened, which also makes the index on the next line valid.
  ASSERT_EQ(d.opener.opened.size(), 1u);
  const auto query = ParseQuery(d.opener.opened[0]);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Player_ID", "1001"},       {"amount", "250"},       {"name", "Asha & Ravi"},
      {"email", "m@example.test"}, {"phone", "9876543210"}, {"order_id", "0123abcd"}};
  EXPECT_EQ(query, expected);
  // The log may name the payment page but not its query, which carries the player's phone and
  // email.
  EXPECT_TRUE(log.Contains("payment/index.php"));
  EXPECT_FALSE(log.Contains("9876543210"));
  EXPECT_FALSE(log.Contains("m@example.test"));
  EXPECT_EQ(d.In("WebView", "PYSF").text, "Complete the payment in your browser");

  // The client's word: a success address and Check("P") only read the status.
  WebView& w = *d.Wallet().Deposit();
  w.CheckStatus(d.services.successUrl + "?order_id=0123abcd");
  w.Check("P");
  d.PumpIdle();
  EXPECT_EQ(d.In("WebView", "PYSF").text, "Payment Success!");
  // Whatever the popup says, the coins stay at the 150 of the pending answer and the polling goes
  // on. Only a status of paid ends it.
  EXPECT_EQ(d.prefs.GetInt(keys::kCoins), 150);
  EXPECT_TRUE(w.Polling());

  backend.Set("api/payment/status",
              R"({"message":"Order Status","status":"paid","amount":"250","totalcoin":"400"})");
  // The details were already loaded when Home opened, so the reload is judged against this count
  // and not against zero.
  const int detailsBefore = backend.Count("api/player/details");
  // One poll interval brings one more status request, now answered with paid. The coins become
  // that answer's totalcoin of 400, which agrees with 150 plus the 250 deposited, and both the
  // stored and the live balance follow it.
  d.Later(WebView::kPollEvery);
  d.PumpIdle();
  EXPECT_FALSE(w.Polling());
  EXPECT_EQ(d.prefs.GetInt(keys::kCoins), 400);
  EXPECT_EQ(d.gameState.TotalCoins, 400);
  // ... and the details are loaded again, for the wallet card.
  EXPECT_TRUE(d.Pump([&] { return backend.Count("api/player/details") > detailsBefore; }));
  EXPECT_EQ(backend.Count("api/gameplay/status"), 0);
}

TEST_F(WalletScreensTest, TheStatusIsAskedEveryThreeSecondsForFifteenMinutesAtMost) {
  WalletDevice d(backend);
  backend.Set("api/payment/create",
              R"({"message":"Order Created","order_id":"ff00","amount":"5"})");
  backend.Set("api/payment/status", R"({"message":"Order Status","status":"pending"})");
  d.OpenHome();
  d.Wallet().OpenDeposit();
  d.Wallet().Deposit()->OnOpenWebView("5");
  d.PumpIdle();
  // One second short of the first poll: two seconds have passed since the order and nothing may
  // have been asked yet.
  d.Later(WebView::kPollEvery - platform::Seconds(1));
  EXPECT_EQ(backend.Count("api/payment/status"), 0);
  // Fifteen minutes at three seconds each make 300 polls, so 320 rounds leave some slack and still
  // end the loop if the polling never stops.
  for (int i = 0; i < 320 && d.Wallet().Deposit()->Polling(); ++i) d.Later(platform::Seconds(3));
  EXPECT_FALSE(d.Wallet().Deposit()->Polling());
  // Dividing one duration by the other gives the plain count, 900 s / 3 s = 300. It must be met
  // exactly, neither one poll short nor one over.
  EXPECT_EQ(backend.Count("api/payment/status"), WebView::kPollFor / WebView::kPollEvery);
  EXPECT_EQ(d.In("WebView", "PYSF").text, kPaymentNotConfirmed);
  // Another minute brings no further request, so the timer really ended and did not just change
  // its text.
  d.Later(platform::Seconds(60));
  EXPECT_EQ(backend.Count("api/payment/status"), WebView::kPollFor / WebView::kPollEvery);
}

TEST_F(WalletScreensTest, DepositOutcomesAndRefusalsAreSaid) {
  struct Case {
    const char* what;
    const char* amount;
    const char* create;  // the create answer
    const char* status;  // the status answer
    std::string statusText, popup;
  };
  // A refusal before there is an order goes to StatusText, while the outcome of an order goes to
  // the popup, so each row fills one of the two and expects the other empty. The id "a/../b" is
  // refused although the backend said the order was created.
  const std::vector<Case> cases = {
      {"failed", "100", R"({"message":"Order Created","order_id":"a1"})",
       R"({"status":"failed","totalcoin":"150"})", "", "Payment Failed!"},
      {"above the maximum", "5001", "{}", "{}", "Maximum Deposit Balance is 5000", ""},
      {"no order", "100", R"({"message":"Invalid Amount"})", "{}", "Invalid Amount", ""},
      {"an order id that is no id", "100", R"({"message":"Order Created","order_id":"a/../b"})",
       "{}", std::string(kPaymentNotStarted), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A backend and a device for each case, because popup text and request counts from one case
    // would spoil the next.
    JsonBackend b;
    WalletDevice d(b);
    b.Set("api/payment/create", c.create);
    b.Set("api/payment/status", c.status);
    d.OpenHome();
    d.Wallet().OpenDeposit();
    d.In("WebView", "Amount").text = c.amount;
    d.Tap("WebView", "PayButton");
    // The pump inside Later lands the create answer and starts the polling; the advance then
    // triggers the first status request. In the refused cases there is no order, and nothing is
    // polled.
    d.Later(WebView::kPollEvery);
    d.PumpIdle();
    EXPECT_EQ(d.In("WebView", "StatusText").text, c.statusText);
    EXPECT_EQ(d.In("WebView", "PYSF").text, c.popup);
    EXPECT_EQ(b.Count("api/gameplay/status"), 0);
  }
}

TEST_F(WalletScreensTest, ATileIsCheckedLikeATypedAmount) {
  WalletDevice d(backend);
  // Lowered before OpenHome, where the services are handed to the home scene.
  d.services.maxDeposit = 150;
  d.OpenHome();
  d.Wallet().OpenDeposit();
  // The first tile offers 200, which is above this test's limit of 150. Its tap must be refused on
  // the device, so no order request is sent.
  EXPECT_EQ(d.In("WebView", "Tile1").FindNode("AmountShow")->text, " " + kRupee + " 200");
  d.Tap("WebView", "Tile1");
  d.PumpIdle();
  EXPECT_EQ(d.In("WebView", "StatusText").text, "Maximum Deposit Balance is 150");
  EXPECT_EQ(backend.Count("api/payment/create"), 0);
}

TEST_F(WalletScreensTest, PracticeModeHidesMoneyAndRefusesItsActions) {
  WalletDevice d(backend);
  backend.Set("api/player/details", Details({}, {{"mode", "practice"}}));
  d.OpenHome();
  EXPECT_EQ(d.gameState.appMode, core::AppMode::kPractice);
  // The same balance of 150 is now written in coins, since the loaded mode also switches the money
  // wording.
  EXPECT_EQ(d.driver.Text("Coins"), "150 coins");
  for (const char* hidden : {"AddCashButton", "WithdrawButton", "HistoryButton", "WinBalance"})
    EXPECT_FALSE(d.driver.IsVisible(hidden)) << hidden;
  EXPECT_TRUE(d.driver.IsVisible("PracticeNote"));
  d.Wallet().OpenDeposit();
  d.Wallet().OpenWithdraw();
  d.Wallet().OpenHistory();
  EXPECT_FALSE(d.In("WebView", "Amount").IsShown());
  EXPECT_FALSE(d.In("Bankwithdraw", "amount").IsShown());
  // Called directly, past the hidden fields, to show that the actions refuse by themselves and do
  // not rely on their buttons being out of reach.
  d.Wallet().Deposit()->OnOpenWebView("100");
  d.Wallet().Withdraw()->WithdrawNow();
  d.PumpIdle();
  EXPECT_EQ(d.In("WebView", "StatusText").text, "Not available in practice mode");
  EXPECT_EQ(backend.Count("api/payment/create"), 0);
  EXPECT_EQ(backend.Count("api/amount/withdraw"), 0);
  // The third argument asks for the practice wording; left out, the ordinary text with its "kamao"
  // is used.
  const std::string share = home::ReferralShareText("55123", "https://x.test/", true);
  EXPECT_EQ(share.find("kamao"), std::string::npos);
  EXPECT_NE(home::ReferralShareText("55123", "https://x.test/").find("kamao"), std::string::npos);
}

TEST_F(WalletScreensTest, DetailsWithoutAModeOfferNoMoneyActions) {
  WalletDevice d(backend);
  // DetailsJson is used here, not Details, because Details would add a real mode and the unknown
  // state would never be seen.
  backend.Set("api/player/details", DetailsJson());
  d.OpenHome();
  d.Wallet().Deposit()->OnOpenWebView("100");
  d.PumpIdle();
  EXPECT_EQ(d.In("WebView", "StatusText").text, std::string(kModeNotKnown));
  EXPECT_EQ(backend.Count("api/payment/create"), 0);
}

TEST_F(WalletScreensTest, TheBankPanelShowsABankOnlyWhenOneIsOnFile) {
  struct Case {
    const char* bank;
    const char* number;
    bool onFile;
  };
  // A name without a number is not a bank, and neither is the word "null" in both fields. The two
  // panels must agree: where one shows the verified bank, the other hides its entry form.
  for (const Case& c : {Case{"SBI", "123XXX7890", true}, Case{"", "", false},
                        Case{"null", "null", false}, Case{"SBI", "", false}}) {
    SCOPED_TRACE(c.bank);
    JsonBackend b;
    WalletDevice d(b);
    b.Set("api/player/details", Details({{"bankname", c.bank}, {"accountNumber", c.number}}));
    d.OpenHome();
    d.Wallet().OpenWithdraw();
    EXPECT_EQ(d.In("Bankwithdraw", "BankVerifyBtn").IsShown(), !c.onFile);
    EXPECT_EQ(d.In("Bankwithdraw", "VerifiedWindow").IsShown(), c.onFile);
    d.Wallet().OpenBankDetails();
    EXPECT_EQ(d.In("UpdateBankDetails", "BankDetailsWIndow").IsShown(), !c.onFile);
  }
}

TEST_F(WalletScreensTest, AWithdrawalShowsTheWinningsTheBackendAnswers) {
  WalletDevice d(backend);
  // Winnings of 40 are part of a total of 150, and Details adds the minimum of 10. The full
  // account number is given so that the masking happens on the device.
  backend.Set("api/player/details",
              Details({{"accountNumber", "1234567890"}, {"wincoin", "40"}, {"playcoin", "150"}}));
  backend.Set("api/amount/withdraw",
              R"({"notice":"Final Amount Update","wincoin":"0","totalcoin":"110"})");
  d.OpenHome();
  d.Wallet().OpenWithdraw();
  EXPECT_EQ(d.In("Bankwithdraw", "ac_no").text, "123XXX7890");
  EXPECT_EQ(d.In("Bankwithdraw", "winbalance").text, kRupee + " 40");
  // One rupee above the winnings is refused on the device. The single request counted further down
  // shows that this attempt was not sent.
  d.In("Bankwithdraw", "amount").text = "41";
  d.Tap("Bankwithdraw", "WithdrawNowButton");
  EXPECT_EQ(d.In("Bankwithdraw", "alerttext").text, "You don't have enough win balance.!");
  d.In("Bankwithdraw", "amount").text = "40";
  d.Tap("Bankwithdraw", "WithdrawNowButton");
  // The second tap comes while the first request is still open and must not withdraw the money
  // twice.
  d.Tap("Bankwithdraw", "WithdrawNowButton");
  d.PumpIdle();
  const auto sent = backend.RequestsTo("api/amount/withdraw");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Field("requestAmount"), "40");
  EXPECT_EQ(sent[0].Field("withdrawmethod"), "bank");
  EXPECT_EQ(d.In("Bankwithdraw", "alerttext").text, "Payment Request Successfull");
  // The new figures are the backend's: winnings of 0 and a total of 110, which is 150 less the 40
  // withdrawn.
  EXPECT_EQ(d.In("Bankwithdraw", "winbalance").text, kRupee + " 0");
  EXPECT_EQ(d.prefs.GetInt(keys::kCoins), 110);

  struct Case {
    const char* answer;
    std::string alert;
  };
  // The first notice gets its own wording, the second is shown as it came, and the unknown one is
  // replaced by the general failure text.
  for (const Case& c :
       {Case{R"({"notice":"Already Requested"})",
             "Previous Request Pending , Please try after some time."},
        Case{R"({"notice":"Minimum Withdraw Amount is 50"})", "Minimum Withdraw Amount is 50"},
        Case{R"({"notice":"Something Else"})",
             "Payment Request Unsuccessfull, Please try again."}}) {
    // The successful withdrawal left the winnings at 0. Without this the device itself would
    // refuse the 20 and the backend's answer would never be read.
    d.gameState.winCoins = 40;
    backend.Set("api/amount/withdraw", c.answer);
    d.In("Bankwithdraw", "amount").text = "20";
    d.Tap("Bankwithdraw", "WithdrawNowButton");
    d.PumpIdle();
    EXPECT_EQ(d.In("Bankwithdraw", "alerttext").text, c.alert);
  }
}

TEST_F(WalletScreensTest, BankDetailsAreSavedOnlyWhenTheBackendSaysSo) {
  WalletDevice d(backend);
  // No bank is on file at the start, which is what makes the entry form appear.
  backend.Set("api/player/details", Details({{"bankname", ""}, {"accountNumber", ""}}));
  backend.Set("api/player/updatebank", R"({"message":"Please enter valid IFSC Code..!"})");
  d.OpenHome();
  d.Wallet().OpenBankDetails();
  // Used before both saves, so each attempt starts from the same complete entries. The IFSC is
  // typed in small letters on purpose.
  auto fill = [&] {
    d.In("UpdateBankDetails", "bankname").text = "SBI";
    d.In("UpdateBankDetails", "accountnumber").text = "123456789012";
    d.In("UpdateBankDetails", "reaccountnumber").text = "123456789012";
    d.In("UpdateBankDetails", "ifsc").text = "sbin0001234";
    d.In("UpdateBankDetails", "holdername").text = "Asha K";
  };
  // Captures from before the first save to the end of the test, so the check on the full account
  // number covers the refused save as well as the accepted one.
  platform::ScopedLogCapture log;
  fill();
  d.Tap("UpdateBankDetails", "SaveBankButton");
  d.Tap("UpdateBankDetails", "SaveBankButton");
  d.PumpIdle();
  EXPECT_EQ(backend.Count("api/player/updatebank"), 1);
  // The typed "sbin0001234" must be sent in capitals.
  EXPECT_EQ(backend.RequestsTo("api/player/updatebank")[0].Field("ifsc"), "SBIN0001234");
  EXPECT_EQ(d.In("UpdateBankDetails", "AlertText").text, "Please enter valid IFSC Code..!");
  EXPECT_TRUE(d.In("UpdateBankDetails", "BankDetailsWIndow").IsShown());
  // A refusal leaves the form open and writes no bank flag, so a later start does not take the
  // bank for saved.
  EXPECT_FALSE(d.prefs.HasKey(keys::kBank2));

  backend.Set("api/player/updatebank", R"({"message":"Bank Details Updated"})");
  const int detailsBefore = backend.Count("api/player/details");
  fill();
  d.Tap("UpdateBankDetails", "SaveBankButton");
  d.PumpIdle();
  d.PumpIdle();
  EXPECT_EQ(d.In("UpdateBankDetails", "AlertText").text, "Bank Details Updated");
  EXPECT_FALSE(d.In("UpdateBankDetails", "BankDetailsWIndow").IsShown());
  // The details answer still has an empty bank and the save answer holds only a message, so this
  // text can only come from what was typed, with the number masked.
  EXPECT_EQ(d.In("UpdateBankDetails", "BankOnFileText").text, "SBI\n123XXXXX9012");
  EXPECT_EQ(d.prefs.GetString(keys::kBank2), "1");
  EXPECT_TRUE(d.Pump([&] { return backend.Count("api/player/details") > detailsBefore; }));
  EXPECT_FALSE(log.Contains("123456789012"));
}

TEST_F(WalletScreensTest, TheWithdrawalFormChecksInItsOrder) {
  struct Case {
    int mode;
    const char *amount, *account, *bank, *ifsc;
    std::string error, dialog;  // field message, or the dialog's
  };
  // Mode 0 asks for a UPI id, 1 for a Paytm id and 2 for a bank account. Missing entries are
  // reported beside the fields, while bad values go to the dialog, so each row expects one of the
  // two texts. With winnings of 40 and a minimum of 10, both 41 and 9 get the same dialog. "2O"
  // ends in a letter, and a nine-digit Paytm id is one short of the ten that pass.
  const std::vector<Case> cases = {
      {0, "", "a@ok", "", "", "Please Enter Withdrawal Amount", ""},
      {2, "20", "1234567890", "SBI", "", "Please Enter IFSC Code", ""},
      {2, "20", "1234567890", "", "SBIN0001234", "Please Enter Bank Name", ""},
      {0, "20", "", "", "", "Please Enter UPI Id", ""},
      {1, "20", "", "", "", "Please Enter Paytm Id", ""},
      {2, "20", "", "SBI", "SBIN0001234", "Please Enter Bank Account", ""},
      {0, "2O", "a@ok", "", "", "", "Enter numeric amount "},
      {0, "41", "a@ok", "", "", "", "You don't have enough coins"},
      {0, "9", "a@ok", "", "", "", "You don't have enough coins"},
      {1, "20", "987654321", "", "", "", "Please fill all the details."},
      {1, "20", "9876543210", "", "", "", "Payment Request Successfull"},
  };
  WalletDevice d(backend);
  backend.Set("api/player/details", Details({{"wincoin", "40"}}));
  // The answer leaves the winnings at 40, which is the figure the net balance line shows at the
  // end.
  backend.Set("api/amount/withdraw", R"({"notice":"Final Amount Update","wincoin":"40"})");
  d.OpenHome();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.amount) + "/" + c.account);
    // One device serves all the rows, so the form is opened again each time and a message from the
    // row before must be gone.
    d.Wallet().OpenWithdrawForm();
    WithdrawMoneyScript& f = *d.Wallet().WithdrawForm();
    f.HandleDropdownInputData(c.mode);
    d.In("WithdrawMoneyScript", "withdrawlAmount").text = c.amount;
    d.In("WithdrawMoneyScript", "accountNumber").text = c.account;
    d.In("WithdrawMoneyScript", "bankName").text = c.bank;
    d.In("WithdrawMoneyScript", "ifscCode").text = c.ifsc;
    d.Tap("WithdrawMoneyScript", "saveBtn");
    d.PumpIdle();
    EXPECT_EQ(d.In("WithdrawMoneyScript", "ErrorText").text, c.error);
    // The dialog's text is read only while the dialog is visible; a hidden one counts as no
    // message, whatever text it still holds.
    const bool dialog = d.In("WithdrawMoneyScript", "WithdrawDialog").visible;
    EXPECT_EQ(dialog ? d.In("WithdrawMoneyScript", "dialogNew").text : "", c.dialog);
  }
  const auto sent = backend.RequestsTo("api/amount/withdraw");
  // Of all the rows only the last passes every check, so a single request means the refused ones
  // stopped on the device.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Field("withdrawmethod"), "paytm");
  EXPECT_EQ(sent[0].Field("Paytm_ID"), "9876543210");
  EXPECT_EQ(d.In("WithdrawMoneyScript", "NetAmountText").text, "Net Balance  Rs.40");
}

TEST_F(WalletScreensTest, ANewHistoryLoadDropsTheOneBeforeIt) {
  std::string games = R"({"message":"Game History","gamedata":[)";
  // The comma goes before each entry but the first, which keeps the JSON valid. Each amount is its
  // own index, so a row shows which entry it came from.
  for (int i = 0; i < 150; ++i) {
    games += std::string(i ? "," : "") + R"({"game_name":"Ludo","status":"win","Win_amount":")" +
             std::to_string(i) + "\"}";
  }
  games += "]}";
  backend.Set("api/player/gamehistory", games);
  backend.Set("api/player/trxhistory", R"({"message":"Transaction History","gamedata":[]})");
  WalletDevice d(backend);
  d.OpenHome();
  d.Wallet().OpenHistory();  // the games tab loads
  HistoryController& h = *d.Wallet().Histories();
  // The tab changes while the games request is still open. Its 150 entries must not fill the list
  // afterwards, and the "no data" note belongs to the empty deposits.
  h.CallDepositHistory();  // before the games answer came
  d.PumpIdle();
  d.PumpIdle();
  EXPECT_TRUE(d.In("HistoryController", "GameList").Children().empty());
  EXPECT_TRUE(d.In("HistoryController", "NoDataFund").visible);

  // Now the other way round: the empty deposit answer is the dropped one, and it must not raise
  // the "no data" note over the games.
  h.CallDepositHistory();
  h.CallGameHistory();
  d.PumpIdle();
  d.PumpIdle();
  const auto& rows = d.In("HistoryController", "GameList").Children();
  // The 150 entries are cut to the row limit. The second row shows amount 1, so the answer's order
  // is kept and the cut falls at the end.
  ASSERT_EQ(rows.size(), kMaxHistoryRows);
  EXPECT_EQ(rows[1]->FindNode("Amount")->text, "+ " + kRupee + " 1");
  EXPECT_FALSE(d.In("HistoryController", "NoDataFund").visible);
  EXPECT_TRUE(d.In("HistoryController", "DepositList").Children().empty());
}

TEST_F(WalletScreensTest, TheWalletHistoryShowsTheAnswersText) {
  // This answer has no transactionhistory at all, which must read like an empty list. The account
  // number arrives masked and is shown unchanged.
  backend.Set(
      "api/payment/history",
      R"({"notice":"Player Withdraw & Transaction History","withdrawhistory":[{"amount":"50",)"
      R"("payment_method":"bank","account_number":"123XXX7890","status":"0"}]})");
  WalletDevice d(backend);
  d.OpenHome();
  d.Wallet().OpenWalletHistory();
  d.PumpIdle();
  EXPECT_EQ(d.In("History", "HistoryText").text,
            "Withdrawal History \n\nAmount : 50\nPayment Method : bank\nPayment ID : 123XXX7890"
            "\nStatus :  Pending ! ");
}

TEST_F(WalletScreensTest, TheLinkPollBacksOffOnFailureAndKeepsGoing) {
  WalletDevice d(backend);
  // Set before the poll is built, because the poll sends its first request without being told to.
  backend.Set("links", "oops", 500, "text/plain");
  std::vector<std::pair<std::string, std::string>> got;
  DialogGUIController poll(
      d.driver.Loop(), d.http, backend.BaseUrl() + "links",
      [&](const std::string& t, const std::string& w) { got.emplace_back(t, w); });
  d.PumpIdle();
  std::vector<int> waits;
  for (int i = 0; i < 6; ++i) {
    // The wait is noted before the clock moves, since the next failure changes it.
    waits.push_back(poll.WaitSeconds());
    d.Later(platform::Seconds(poll.WaitSeconds()));
  }
  // The wait doubles from its base of 4 with each failure, 8, 16, 32, and the 64 that would follow
  // is held at 60. It never gives up, however many failures come.
  EXPECT_EQ(waits, (std::vector<int>{8, 16, 32, 60, 60, 60}));
  backend.Set("links", "50|https://t.me/old|https://wa.me/old", 200, "text/plain");
  d.Later(platform::Seconds(poll.WaitSeconds()));
  // One good answer puts the wait back to its base at once. This answer, which begins with 50,
  // counts as a success but hands over no links.
  EXPECT_EQ(poll.WaitSeconds(), 4);
  EXPECT_TRUE(got.empty());
  // An answer beginning with 1 does hand over its links, and the line break at its end must not
  // become part of the second one.
  backend.Set("links", "1|https://t.me/x|https://wa.me/y\n", 200, "text/plain");
  d.Later(platform::Seconds(4));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (std::pair<std::string, std::string>{"https://t.me/x", "https://wa.me/y"}));
  // One request at the start, six in the loop and one for each of the two good answers make nine,
  // so no timer fired twice.
  EXPECT_EQ(backend.Count("links"), 9);
}

}  // namespace
}  // namespace wallet
