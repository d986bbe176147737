/*
 * Copies the backend's details answer into three places: the returned StoredDetails, the live game
 * state and the saved preferences. StoreDetails checks the message, reads the plain texts and then
 * runs a writer whose steps go in a fixed order. A step that cannot read a required number ends
 * the run, and what earlier steps wrote stays written. The outcome tells the caller whether the
 * run reached its end, so a stopped result can still carry a valid balance beside fields that were
 * not filled.
 */
#include "home/store_details.h"

#include "core/app_mode.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "platform/address_opener.h"
#include "platform/log.h"
#include "platform/preference_store.h"

namespace home {

namespace keys = core::pref_keys;
using platform::Json;

namespace {

// The steps that may stop the storing; each returns false where a member that must be
// a number is not.
class DetailsWriter {
 public:
  // Holds references only, so the answer, both sections and the result have to outlive the writer;
  // StoreDetails uses it within a single call.
  DetailsWriter(const Json& answer, const Json& pd, const Json& gc, core::GameManager& gm,
                platform::PreferenceStore& prefs, StoredDetails& out)
      : answer_(answer), pd_(pd), gc_(gc), gm_(gm), prefs_(prefs), out_(out) {}

  // The order decides what survives a stop: an unreadable commission leaves the balance and bank
  // details stored, but the stakes, picture, wallet and game counts untouched.
  bool Run() {
    Mode();
    Contact();
    if (!Balance() || !Totals()) return false;
    Account();
    if (!MinimumWithdrawal() || !Bots()) return false;
    Bank();
    if (!Commission()) return false;
    Stakes();
    Picture();
    return Wallet() && Games();
  }

 private:
  std::string P(const char* name) const { return platform::ReadTextOr(pd_, name, ""); }
  std::string G(const char* name) const { return platform::ReadTextOr(gc_, name, ""); }
  // The word "null" counts as no value, just like an empty text.
  static bool Blank(const std::string& t) { return t.empty() || t == "null"; }

  // First: whatever step the storing stops at, the money texts know their unit.
  void Mode() {
    const core::AppMode mode = core::ParseAppMode(G("mode"));
    core::ApplyAppMode(mode, gm_);
    prefs_.SetString(keys::kAppMode, core::AppModeName(mode));
  }

  void Contact() {
    prefs_.SetString(keys::kPlayerName, out_.username);
    gm_.nameMy = out_.username;
    prefs_.SetString(keys::kPlayerEmail, out_.email);
    prefs_.SetString(keys::kPlayerPhone, out_.phone);
  }

  bool Balance() {
    const std::string playcoin = P("playcoin");
    // Only the text "null" falls back to the total: playcoin "null" with totalcoin "250" stores
    // 250. Any other playcoin has to parse by itself.
    out_.balance = platform::ParseInt(playcoin == "null" ? out_.totalCoinText : playcoin);
    if (!out_.balance) return false;
    gm_.TotalCoins = *out_.balance;
    prefs_.SetInt(keys::kCoins, *out_.balance);  // whole rupees, whoever writes it
    return true;
  }

  bool Totals() {
    const std::optional<std::int64_t> played = platform::ParseInt(P("game_played_amount"));
    const std::optional<std::int64_t> won = platform::ParseInt(P("game_win_amount"));
    // Both numbers are parsed before either is assigned, so the game state does not get one new
    // total beside an old one.
    if (!played || !won) return false;
    gm_.playertotalplayedamount = *played;
    gm_.playertotalwinamount = *won;
    return true;
  }

  void Account() {
    prefs_.SetString(keys::kGEmail, out_.email);
    prefs_.SetString(keys::kPhone, out_.phone);
    gm_.holdername = P("accountHolder");
    gm_.ac_no = P("accountNumber");
    gm_.ifsc = P("ifsc");
    gm_.bankname = P("bankname");
    // Unlike the required numbers, an unreadable code or bonus here becomes 0 and the storing goes
    // on.
    prefs_.SetInt(keys::kReferCode, platform::ParseInt(out_.referCode).value_or(0));
    prefs_.SetInt(keys::kSignupBonus, platform::ParseInt(G("signup_bonus")).value_or(0));
    // What a friend's sign-up pays the player: the amount the invite texts name.
    prefs_.SetInt(keys::kReferBonus, platform::ParseInt(G("refer_bonus")).value_or(0));
    prefs_.SetString(keys::kGameTimer, G("game_time"));
    prefs_.SetString(keys::kGameName, G("website_name"));
  }

  bool MinimumWithdrawal() {
    const std::string text = G("min_withdraw");
    // A blank minimum means 50, while a text that is present but not a number stops the storing.
    const std::optional<std::int64_t> mw = Blank(text) ? 50 : platform::ParseInt(text);
    if (!mw) return false;
    prefs_.SetInt(keys::kMW, *mw);
    return true;
  }

  bool Bots() {
    out_.botStatus = platform::ParseInt(G("bot_status"));
    if (!out_.botStatus) return false;
    prefs_.SetString(keys::kBotWinPer, G("bot_win_per"));
    return true;
  }

  void Bank() {
    const std::string holder = P("accountHolder");
    if (Blank(holder)) {
      prefs_.SetString(keys::kBank, "NO");  // the account on file stays as it was
      return;
    }
    prefs_.SetString(keys::kHN, holder);
    prefs_.SetString(keys::kAN, P("accountNumber"));
    prefs_.SetString(keys::kIFSC, P("ifsc"));
    prefs_.SetString(keys::kBank, "YES");
  }

  bool Commission() {
    const std::string text = G("commission");
    // Blank is accepted and leaves the saved commission as it was; there is no default here.
    if (Blank(text)) return true;
    const std::optional<double> comm = platform::ParseDecimal(text);
    if (!comm) return false;
    prefs_.SetFloat(keys::kComm, *comm);
    return true;
  }

  void Stakes() {
    const Json* bids = platform::FindArray(answer_, "bidvalues");
    if (bids == nullptr || bids->empty()) return;
    // Built in locals and handed over only when the whole list is read: if the third fee is
    // unreadable, the first two are dropped as well. That sets stakesMalformed but does not stop
    // the later steps.
    std::vector<core::Rupees> stakes;
    std::vector<core::StaticStrings::TablePrize> prizes;
    for (const Json& entry : *bids) {
      const std::optional<std::int64_t> fee = platform::ReadInt(entry, "entry_fee");
      if (!fee) {
        out_.stakesMalformed = true;
        return;
      }
      stakes.push_back(*fee);
      // A prize is shown only as the backend states it; a bad one is shown as none.
      auto prize = [&entry](const char* key) -> core::Rupees {
        const std::optional<std::int64_t> v = platform::ReadInt(entry, key);
        return v && *v > 0 ? *v : 0;
      };
      // One prize pair is added per fee, so the same index finds a stake and its prizes in the two
      // lists.
      prizes.push_back({prize("first_prize"), prize("first_prize_four")});
    }
    out_.stakes = std::move(stakes);
    out_.prizes = std::move(prizes);
  }

  void Picture() {
    const std::string photo = P("photo");
    // Neither a blank nor a refused address changes the saved picture, and neither stops the
    // storing.
    if (Blank(photo)) return;
    if (!platform::IsWebAddress(photo)) {
      platform::Log::Warning("details: the picture address is not a web address; not kept");
      return;
    }
    prefs_.SetString(keys::kPicName, photo);
    prefs_.SetString(keys::kPicUrl, photo);
  }

  bool Wallet() {
    const std::string refrel = P("refrelCoin");
    out_.winCoin = platform::ParseInt(out_.winCoinText);
    out_.referralCoin =
        refrel == "null" ? std::optional<std::int64_t>(0) : platform::ParseInt(refrel);
    if (!out_.winCoin || !out_.referralCoin) {
      // One unreadable amount clears both, so the caller sees the two coin amounts together or not
      // at all.
      out_.winCoin.reset();
      out_.referralCoin.reset();
      return false;
    }
    gm_.winCoins = *out_.winCoin;
    return true;
  }

  bool Games() {
    const std::optional<std::int64_t> played = platform::ParseInt(out_.gamesPlayed);
    const std::optional<std::int64_t> two = platform::ParseInt(out_.twoSeatWins);
    const std::optional<std::int64_t> four = platform::ParseInt(out_.fourSeatWins);
    // All three counts have to parse before any is saved. The saved wins are the sum of both table
    // sizes: 3 two-seat and 4 four-seat wins give 7.
    if (!played || !two || !four) return false;
    prefs_.SetInt(keys::kGamePlayed, *played);
    prefs_.SetInt(keys::kTotalWin, *two + *four);
    const std::string refrel = P("refrelCoin");
    prefs_.SetString(keys::kRefrelCoin, refrel == "null" ? "0" : refrel);
    return true;
  }

  const Json& answer_;
  const Json& pd_;
  const Json& gc_;
  core::GameManager& gm_;
  platform::PreferenceStore& prefs_;
  StoredDetails& out_;
};

}  // namespace

StoredDetails StoreDetails(const Json& answer, core::GameManager& gm,
                           platform::PreferenceStore& prefs) {
  StoredDetails out;
  // Any other message returns the untouched default result, before the game state or the
  // preferences are written.
  if (platform::ReadTextOr(answer, "message", "") != kDetailsFetched) return out;
  // Stands in for an absent section, so its members read as empty texts. It is static because the
  // pointers below and the writer's references refer to it.
  static const Json kEmpty = Json::object();
  const Json* pd = platform::FindMember(answer, "playerdata");
  const Json* gc = platform::FindMember(answer, "gameconfig");
  if (pd == nullptr) pd = &kEmpty;
  if (gc == nullptr) gc = &kEmpty;
  auto text = [](const Json& j, const char* name) { return platform::ReadTextOr(j, name, ""); };
  // These texts are filled before the writer runs, since several of its steps read them from the
  // result; they are also there for the caller when the run stops early.
  out.username = text(*pd, "username");
  out.email = text(*pd, "useremail");
  out.phone = text(*pd, "userphone");
  out.referCode = text(*pd, "refer_code");
  out.notification = text(*gc, "notification");
  out.winCoinText = text(*pd, "wincoin");
  out.totalCoinText = text(*pd, "totalcoin");
  out.gamesPlayed = text(*pd, "GamePlayed");
  out.twoSeatWins = text(*pd, "twoPlayWin");
  out.fourSeatWins = text(*pd, "FourPlayWin");
  out.handGamesPlayed = text(*pd, "HandGamePlayed");
  out.handGameWins = text(*pd, "hg_win");

  DetailsWriter writer(answer, *pd, *gc, gm, prefs, out);
  out.outcome = writer.Run() ? StoredDetails::Outcome::kComplete : StoredDetails::Outcome::kStopped;
  return out;
}

}  // namespace home
