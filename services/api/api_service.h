// The backend's endpoints: routing by path and method, form parsing, the token check, and
// each endpoint's answer with the member names and "message" texts the client compares.
// Reads are answered on the calling thread; endpoints that write run on the service's write
// pool (many writes in flight share SQLite's group commits) and SMS sends on their own small
// pool (a gateway may take seconds), each answering from there.
#pragma once

#include <boost/asio/thread_pool.hpp>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "api/api_settings.h"
#include "api/compete.h"
#include "api/game_sessions.h"
#include "api/otp_service.h"
#include "api/profile_store.h"
#include "api/seed_data.h"
#include "api/sms_gateway.h"
#include "api/store.h"
#include "api/wallet_crypto.h"
#include "api/wallet_store.h"
#include "common/form.h"
#include "common/http_server.h"

namespace api {

class ApiService {
 public:
  // `send` carries first codes, `resend` the codes of "api/mobile/resendotp".
  ApiService(Store& store, SeedData seed, ApiSettings settings, std::unique_ptr<SmsGateway> send,
             std::unique_ptr<SmsGateway> resend, Clock clock);
  ~ApiService();

  void Handle(svc::HttpRequest request, svc::HttpReply reply);
  // Voids the game sessions nobody renewed or recorded in time and drops expired sign-in
  // sessions; the server calls it every few seconds. Returns how many game sessions.
  int SweepSessions();
  // Where the sandbox payment page posts its notices when the setting payment_notify_url is
  // not given: this service's own port on loopback.
  void SetOwnPort(unsigned short port);

 private:
  struct Call {
    const svc::HttpRequest& request;
    const svc::Form& form;
  };
  using Endpoint = void (ApiService::*)(const Call&, svc::HttpReply&);
  struct Route {
    const char* method;
    Endpoint endpoint;
    // Runs on the write pool: a write waits for its group's commit (SQLite) or for its row
    // locks (PostgreSQL) there, not on a request thread.
    bool writes = false;
  };

  // Parses the form and runs the endpoint, answering a failure it throws.
  void Run(Endpoint endpoint, const svc::HttpRequest& request, svc::HttpReply& reply);

  void CheckUser(const Call& call, svc::HttpReply& reply);
  void ResendOtp(const Call& call, svc::HttpReply& reply);
  void VerifyOtp(const Call& call, svc::HttpReply& reply);
  void Registration(const Call& call, svc::HttpReply& reply);
  void GetBots(const Call& call, svc::HttpReply& reply);
  void AppVersion(const Call& call, svc::HttpReply& reply);
  void Details(const Call& call, svc::HttpReply& reply);
  void ReferHistory(const Call& call, svc::HttpReply& reply);
  void Banners(const Call& call, svc::HttpReply& reply);
  // Ends the session of the request's token.
  void Logout(const Call& call, svc::HttpReply& reply);
  void Health(const Call& call, svc::HttpReply& reply);
  // The site's pages: the legal texts as plain text for the app (with "player_id"), the
  // same texts and the contact page as web pages for a browser.
  void TermsText(const Call& call, svc::HttpReply& reply);
  void PrivacyText(const Call& call, svc::HttpReply& reply);
  void TermsPage(const Call& call, svc::HttpReply& reply);
  void PrivacyPage(const Call& call, svc::HttpReply& reply);
  void ContactPage(const Call& call, svc::HttpReply& reply);
  // The app's download page (the store page's stand-in on the desktop). All in site_pages.cpp.
  void DownloadPage(const Call& call, svc::HttpReply& reply);
  // Server to server (the room service), behind the service key.
  void SessionOpen(const Call& call, svc::HttpReply& reply);
  void SessionRenew(const Call& call, svc::HttpReply& reply);
  void SessionRecord(const Call& call, svc::HttpReply& reply);
  // Whose player session a token is (the room service's hello check); token_owner.cpp.
  void TokenOwner(const Call& call, svc::HttpReply& reply);
  // Players' game requests, answered from the session named by "gamesession".
  void JoinGame(const Call& call, svc::HttpReply& reply);
  void GameplayStatus(const Call& call, svc::HttpReply& reply);
  void PlayerHistory(const Call& call, svc::HttpReply& reply);
  void LeaguePoints(const Call& call, svc::HttpReply& reply);
  // How the player's last game at a room ended; player_games.cpp.
  void GameOutcome(const Call& call, svc::HttpReply& reply);
  // The same answers for the session's `game` only ("ludo" or "cricket"): the Ludo and the
  // hand-cricket paths each refuse the other's sessions.
  void JoinAnswer(const Call& call, svc::HttpReply& reply, std::string_view game);
  void StatusAnswer(const Call& call, svc::HttpReply& reply, std::string_view game);
  // Hand cricket (cricket_endpoints.cpp): the entry and win calls, answered from the session
  // as their Ludo twins; the head-to-head contests; a league's rank list.
  void JoinHandGame(const Call& call, svc::HttpReply& reply);
  void HandStatus(const Call& call, svc::HttpReply& reply);
  void CricketContests(const Call& call, svc::HttpReply& reply);
  void LeagueUsers(const Call& call, svc::HttpReply& reply);
  // The profile (profile_endpoints.cpp): name and e-mail, the picture and its address
  // ("pics/pp<id>.jpg", GET), another player's card, the push stand-in's poll.
  void UpdateProfile(const Call& call, svc::HttpReply& reply);
  void UpdateProfileImage(const Call& call, svc::HttpReply& reply);
  void ServePicture(std::string_view name, svc::HttpReply& reply);
  void PlayerCard(const Call& call, svc::HttpReply& reply);
  void PushPoll(const Call& call, svc::HttpReply& reply);
  // Where the player's picture is served: the setting "picture_url", else this service as the
  // request reached it. Empty when neither is usable.
  std::string PictureAddress(const Call& call, int64_t player_id) const;

  // The wallet (wallet_endpoints.cpp, payment_page.cpp, withdraw_endpoints.cpp,
  // history_endpoints.cpp); WALLET.md says what each answers.
  void PaymentCreate(const Call& call, svc::HttpReply& reply);
  void PaymentStatus(const Call& call, svc::HttpReply& reply);
  void PaymentNotify(const Call& call, svc::HttpReply& reply);
  void PaymentHistory(const Call& call, svc::HttpReply& reply);
  void PaymentPage(const Call& call, svc::HttpReply& reply);
  void PaymentPay(const Call& call, svc::HttpReply& reply);
  void PaymentSuccessPage(const Call& call, svc::HttpReply& reply);
  void PaymentFailedPage(const Call& call, svc::HttpReply& reply);
  void UpdateBank(const Call& call, svc::HttpReply& reply);
  void Withdraw(const Call& call, svc::HttpReply& reply);
  void GameHistory(const Call& call, svc::HttpReply& reply);
  void TrxHistory(const Call& call, svc::HttpReply& reply);
  void WthHistory(const Call& call, svc::HttpReply& reply);
  // False with the refusal sent in practice mode, or when the payment secret (payments) or the
  // wallet key (bank, withdrawals) is not set.
  bool PaymentsOpen(svc::HttpReply& reply);
  bool PayoutsOpen(svc::HttpReply& reply);
  // The practice mode's daily grant for the player, once per day (details).
  void GrantPracticeDay(int64_t player_id);
  // Competitions (compete_endpoints.cpp): contests, challenges, tournaments, leagues and the
  // leaderboard.
  void LudoContests(const Call& call, svc::HttpReply& reply);
  void GetChallenges(const Call& call, svc::HttpReply& reply);
  void CreateChallenge(const Call& call, svc::HttpReply& reply);
  void AcceptChallenge(const Call& call, svc::HttpReply& reply);
  void GetTournaments(const Call& call, svc::HttpReply& reply);
  void TournamentPlayers(const Call& call, svc::HttpReply& reply);
  void JoinTournament(const Call& call, svc::HttpReply& reply);
  void TournamentTable(const Call& call, svc::HttpReply& reply);
  void GetLeagues(const Call& call, svc::HttpReply& reply);
  void JoinLeague(const Call& call, svc::HttpReply& reply);
  void LeagueDetails(const Call& call, svc::HttpReply& reply);
  void LeaguePool(const Call& call, svc::HttpReply& reply);
  void Leaderboard(const Call& call, svc::HttpReply& reply);

  // True when the request carries the service key; otherwise false with 401 sent.
  bool AuthorizeService(const Call& call, svc::HttpReply& reply);
  // The session of "gamesession" in which `player` holds a seat, else nullopt.
  std::optional<SessionView> SeatedSession(const Call& call, int64_t player);

  // The player id of a request whose token belongs to its "playerid" and is still good (not
  // expired, not ended by a logout or a later sign-in, its player not blocked); otherwise
  // nullopt with the 400/401 answer already sent. Looked up on every request, so a logout
  // or a block holds at once on every node. `token_hash` receives the token's hash.
  std::optional<int64_t> Authorize(const Call& call, svc::HttpReply& reply,
                                   std::string* token_hash = nullptr);
  // Authorize in two halves, for an endpoint that reads the session with its own data in one
  // query: the id and the token's hash (nullopt with the answer sent), then the session found.
  std::optional<std::pair<int64_t, std::string>> TokenOf(const Call& call, svc::HttpReply& reply);
  bool SessionAllows(const std::optional<api::SessionRecord>& session, int64_t id,
                     svc::HttpReply& reply);
  // Issues a code and sends it through `gateway` off the request thread; `finish` makes the
  // answer from the outcome (a limit, or whether the gateway took the message).
  void SendCode(const std::string& mobile, const std::string& client, SmsGateway& gateway,
                std::function<svc::HttpResponse(OtpIssue issue, bool sent)> finish,
                svc::HttpReply reply);
  std::string NewSession(const std::string& kind, int64_t player_id, const std::string& mobile,
                         int64_t lifetime_seconds);

  Store& store_;
  SeedData seed_;
  ApiSettings settings_;
  std::unique_ptr<SmsGateway> send_;
  std::unique_ptr<SmsGateway> resend_;
  Clock clock_;
  OtpService otp_;
  GameSessions games_;
  ProfileStore profiles_{store_};
  Competitions competitions_;
  std::map<std::string, Route, std::less<>> routes_;
  std::string details_tail_;  // the constant end of every details answer, made once
  std::string bots_answer_;
  std::string version_answer_;
  std::string banners_answer_;
  std::string cricket_contests_answer_;
  WalletStore wallet_;
  std::optional<Sealer> sealer_;
  std::string notify_url_;
  std::mutex grants_mutex_;
  int64_t grants_day_ = -1;
  std::set<int64_t> granted_today_;  // players whose daily grant this process has seen made
  // The sandbox provider's calls to the notice endpoint wait here, never on a request thread.
  boost::asio::thread_pool provider_pool_{4};
  boost::asio::thread_pool sms_pool_{2};
  // As many writes in flight as the service callers have slots, so every table's record can
  // share a commit.
  boost::asio::thread_pool write_pool_{64};
};

}  // namespace api
