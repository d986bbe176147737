// ludobrisk-api: the backend the client talks to, and its operator commands.
//   ludobrisk-api [--listen ADDR:PORT] [--data DIR] [--database URL] [--settings FILE]
//   ludobrisk-api credit MOBILE AMOUNT [--key KEY] (--data DIR | --database URL)
//   ludobrisk-api block MOBILE|ID (--data DIR | --database URL)   (and unblock)
//   ludobrisk-api audit (--data DIR | --database URL)
//   ludobrisk-api push TITLE BODY (--data DIR | --database URL)   a message to every device
//   ludobrisk-api withdrawals | approve ID... | reject ID... (--data DIR | --database URL)
// The first line on standard output is "listening on ADDR:PORT"; scripts read the port there.
#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "api/api_service.h"
#include "api/api_settings.h"
#include "api/otp_service.h"
#include "api/profile_store.h"
#include "api/seed_data.h"
#include "api/sms_gateway.h"
#include "api/store.h"
#include "api/token.h"
#include "api/wallet_commands.h"
#include "common/http_server.h"
#include "common/log.h"
#include "common/settings.h"

namespace fs = std::filesystem;

namespace {

// One struct serves the service and its commands: the command line parser writes straight into
// these fields, and those of commands not given keep their defaults.
struct Options {
  // Port 0 lets the system pick a free port, which Serve then prints.
  std::string listen = "127.0.0.1:0";
  std::string data_dir;
  std::string database_url;
  std::string settings_file;
  std::string seed_file;
  std::string log_level = "warn";
  // 0 leaves the number to the settings file; a positive value overrides it in Serve.
  int threads = 0;
  std::string mobile;
  std::string amount;  // as typed: checked digit by digit, never cut to fit
  std::string key;
  std::string who;    // block, unblock: a mobile number (10 digits) or a player id
  std::string title;  // push
  std::string body;
  std::vector<std::string> ids;  // approve, reject: withdrawal request ids
};

// Tries XDG_DATA_HOME, then HOME, then the current folder. An empty XDG_DATA_HOME counts as unset.
// With HOME at /home/u the result is /home/u/.local/share/ludobrisk/api.
std::string DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && *xdg != '\0') return std::string(xdg) + "/ludobrisk/api";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : ".") + "/.local/share/ludobrisk/api";
}

// A database URL wins over the data folder. The store is given a function that opens a connection,
// not a connection; the lambdas hold copies so that they do not depend on the options still
// existing when they are called.
std::unique_ptr<api::Store> OpenStore(const Options& o, const api::ApiSettings& settings) {
  if (!o.database_url.empty()) {
    std::string url = o.database_url;
    return std::make_unique<api::Store>([url] { return api::OpenPostgres(url); });
  }
  std::string path = o.data_dir + "/api.sqlite3";
  bool full = settings.sqlite_full_sync;
  return std::make_unique<api::Store>([path, full] { return api::OpenSqlite(path, full); });
}

// A whole number of rupees from 1 to `max`, digits only (no sign, space, point or leading 0).
std::optional<int64_t> ParseAmount(const std::string& text, int64_t max) {
  // Eighteen digits stay below the 64-bit limit of about 9.2e18, so the loop cannot overflow
  // before the result is compared with max. Refusing a leading 0 also refuses "0", which makes 1
  // the smallest amount.
  if (text.empty() || text.size() > 18 || text[0] == '0') return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// Checks the amount before the store is opened, so a mistyped one touches no database. Exit code 0
// means the credit is in the ledger, from this run or an earlier one.
int Credit(const Options& o, const api::ApiSettings& settings) {
  const std::optional<int64_t> amount = ParseAmount(o.amount, settings.max_credit);
  if (!amount) {
    std::cerr << "credit: the amount must be a whole number of rupees from 1 to "
              << settings.max_credit << " (setting max_credit), digits only\n";
    return 1;
  }
  auto store = OpenStore(o, settings);
  auto player = store->FindPlayerByMobile(o.mobile);
  if (!player) {
    std::cerr << "credit: no player with mobile number " << o.mobile << "\n";
    return 1;
  }
  // Without --key a fresh token makes each run a new credit; with --key t1 the ledger key is
  // "credit:t1", so running it again adds nothing. The prefix keeps typed keys apart from the
  // games' "stake:" and "prize:" keys.
  std::string key = o.key.empty() ? "credit:" + api::NewToken() : "credit:" + o.key;
  auto status = store->PayPlayer(key, api::kHouseOperator, player->id, *amount, "operator_credit",
                                 api::SystemClock()());
  // Read in a call of its own after the payment, so it can already include other movements.
  int64_t balance = store->PlayerBalance(player->id);
  switch (status) {
    case api::MoveStatus::kApplied:
      std::cout << "credited " << *amount << " to " << o.mobile << ", balance " << balance << "\n";
      return 0;
    // Success, not an error, so a script can repeat a credit whose answer it lost.
    case api::MoveStatus::kAlreadyApplied:
      std::cout << "already credited (key " << o.key << "), balance " << balance << "\n";
      return 0;
    case api::MoveStatus::kOverLimit:
      std::cerr << "credit: the balance would pass " << api::kMaxBalance
                << ", the ledger's bound; nothing credited\n";
      return 1;
    default:
      std::cerr << "credit: key " << o.key << " was used for another operation\n";
      return 1;
  }
}

// Blocks or unblocks one player, named by mobile number or by id. A blocked player's tokens
// end at once; signing in again is refused until it is unblocked.
int Block(const Options& o, const api::ApiSettings& settings, bool blocked) {
  const char* what = blocked ? "block" : "unblock";
  // The 18 digit limit keeps std::stoll below from going out of range, and the digit test refuses
  // signs and spaces.
  const bool digits = !o.who.empty() && o.who.size() <= 18 &&
                      o.who.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) {
    std::cerr << what << ": give a 10-digit mobile number or a player id\n";
    return 1;
  }
  auto store = OpenStore(o, settings);
  std::optional<api::Player> player;
  // Exactly ten digits are read as a mobile number; any other length is looked up as an id.
  if (o.who.size() == 10) {
    player = store->FindPlayerByMobile(o.who);
  } else {
    player = store->FindPlayerById(std::stoll(o.who));
  }
  if (!player || !store->SetBlocked(player->id, blocked)) {
    std::cerr << what << ": no player " << o.who << "\n";
    return 1;
  }
  std::cout << (blocked ? "blocked" : "unblocked") << " player " << player->id << " ("
            << player->mobile << ")\n";
  return 0;
}

// Prints the figures and exits with 2 when one is off, which a script can tell from 1, the code
// for a failure to run. The number of movements is just reported, not judged. Balances must add up
// to zero because a movement takes from one account what it gives to another.
int Audit(const Options& o, const api::ApiSettings& settings) {
  auto store = OpenStore(o, settings);
  api::LedgerAudit a = store->Audit();
  std::cout << "movements " << a.movements << "\nsum_of_balances " << a.sum_of_balances
            << "\naccounts_off_ledger " << a.accounts_off_ledger << "\ntotals_off_ledger "
            << a.totals_off_ledger << "\nnegative_players " << a.negative_players
            << "\nduplicate_keys " << a.duplicate_keys << "\nplayers_without_accounts "
            << a.players_without_accounts << "\nheld_off_requests " << a.held_off_requests
            << "\norders_off_ledger " << a.orders_off_ledger << "\n";
  bool sound = a.sum_of_balances == 0 && a.accounts_off_ledger == 0 && a.totals_off_ledger == 0 &&
               a.negative_players == 0 && a.duplicate_keys == 0 &&
               a.players_without_accounts == 0 && a.held_off_requests == 0 &&
               a.orders_off_ledger == 0;
  return sound ? 0 : 2;
}

// Stores a push message; every device that polls gets it once.
int Push(const Options& o, const api::ApiSettings& settings) {
  constexpr size_t kMaxTitle = 256;
  constexpr size_t kMaxBody = 4096;
  // Sizes are in bytes, so text outside ASCII reaches the limit with fewer characters. An empty
  // body is accepted, an empty title is not.
  if (o.title.empty() || o.title.size() > kMaxTitle || o.body.size() > kMaxBody) {
    std::cerr << "push: the title is 1 to " << kMaxTitle << " bytes, the body at most " << kMaxBody
              << "\n";
    return 1;
  }
  auto store = OpenStore(o, settings);
  api::ProfileStore profiles(*store);
  const int64_t id = profiles.AddPush(o.title, o.body, api::SystemClock()());
  std::cout << "push message " << id << " stored\n";
  return 0;
}

// Checks the seed file, SMS gateways and listen address before it opens the store, so a mistake in
// these ends the start without touching the database. The settings come by value because --threads
// changes them here.
int Serve(const Options& o, api::ApiSettings settings) {
  std::string error;
  if (o.threads > 0) settings.threads = o.threads;

  std::string seed_path = o.seed_file;
  if (seed_path.empty()) {
    // An explicit --seed comes first, then seed.json in the data folder, then the shipped file.
    // The chosen file has to load: a broken one stops the start instead of falling through to the
    // next.
    seed_path = fs::exists(o.data_dir + "/seed.json") ? o.data_dir + "/seed.json"
                                                      : std::string(LB_API_DEFAULT_SEED);
  }
  auto seed = api::SeedData::Load(seed_path, &error);
  if (!seed) {
    std::cerr << error << "\n";
    return 1;
  }
  auto send = api::MakeGateway(settings.gateway.kind, settings.gateway, o.data_dir);
  auto resend = api::MakeGateway(settings.gateway.resend_kind, settings.gateway, o.data_dir);
  if (!send || !resend) {
    std::cerr << "sms_gateway / sms_resend_gateway: use sandbox, or a or b with its address\n";
    return 1;
  }
  std::string host;
  unsigned short port = 0;
  if (!svc::SplitHostPort(o.listen, &host, &port)) {
    std::cerr << "--listen wants ADDR:PORT, got " << o.listen << "\n";
    return 1;
  }

  auto store = OpenStore(o, settings);
  // A database keeps its mode: practice coins must never become money, nor the reverse.
  const std::string kept = store->ClaimMode(settings.mode);
  if (kept != settings.mode) {
    std::cerr << "the database was started in " << kept << " mode; this service is set to "
              << settings.mode << " mode\n";
    return 1;
  }
  // Declared after the store it refers to, and so destroyed before it. The seed and both gateways
  // are moved in and must not be used below.
  api::ApiService service(*store, std::move(*seed), settings, std::move(send), std::move(resend),
                          api::SystemClock());
  boost::asio::io_context ioc(static_cast<int>(settings.threads));
  svc::HttpServer server(ioc, settings.http, [&service](svc::HttpRequest r, svc::HttpReply reply) {
    service.Handle(std::move(r), std::move(reply));
  });
  // The room service's calls have slots of their own: players cannot crowd them out.
  if (!settings.service_key.empty()) server.ReserveFor("x-service-key", settings.service_key);
  if (!server.Listen(host, port, &error)) {
    std::cerr << error << "\n";
    return 1;
  }
  // Known only after Listen, since a requested port 0 is replaced by the one the system picked.
  service.SetOwnPort(server.LocalPort());
  // An IPv6 host gets brackets so that its own colons stay apart from the port, as in [::1]:8080.
  // std::endl flushes the line at once for a script waiting on a pipe.
  const bool v6 = host.find(':') != std::string::npos;
  std::cout << "listening on " << (v6 ? "[" + host + "]" : host) << ":" << server.LocalPort()
            << std::endl;

  // Game sessions that nobody renews or records any more are voided and refunded.
  boost::asio::steady_timer sweep(ioc);
  // Rearms itself once a sweep is over, so this timer's sweeps do not overlap and the gap is 15
  // seconds plus the sweep's own time. The lambdas refer to locals of Serve, which stay alive
  // because the threads are joined before it returns.
  std::function<void()> arm_sweep = [&] {
    sweep.expires_after(std::chrono::seconds(15));
    sweep.async_wait([&](const boost::system::error_code& ec) {
      // Cancelling the timer at shutdown arrives here as an error and ends the chain.
      if (ec) return;
      // An exception must not pass this point, or arm_sweep would not be reached and sweeping
      // would stop for good.
      try {
        service.SweepSessions();
      } catch (const std::exception& e) {
        spdlog::error("session sweep failed: {}", e.what());
      }
      arm_sweep();
    });
  };
  arm_sweep();
  boost::asio::signal_set signals(ioc, SIGINT, SIGTERM);
  // Stopping the context makes the RunServing calls return, which lets the joins below finish.
  signals.async_wait([&](const boost::system::error_code&, int) {
    sweep.cancel();
    ioc.stop();
  });
  std::vector<std::thread> threads;
  // Counts from 1 because the main thread serves too: a setting of 4 starts three threads here,
  // and 1 starts none.
  for (int64_t i = 1; i < settings.threads; ++i)
    threads.emplace_back([&ioc] { svc::RunServing(ioc); });
  svc::RunServing(ioc);
  for (auto& t : threads) t.join();
  // Comes after the joins, when no thread runs handlers any more.
  server.Stop();
  return 0;
}

}  // namespace

// Parses the command line, prepares crypto, logging, the data folder and the settings in that
// order, then runs the chosen command or, with none given, the service. Its return value is the
// process exit code.
int main(int argc, char** argv) {
  Options o;
  CLI::App app{"ludobrisk-api: the game backend (accounts, wallet, sign-in)"};
  // Lets the options defined on the main app follow a subcommand, as in "credit MOBILE 100 --data
  // DIR".
  app.fallthrough();
  app.add_option("--listen", o.listen, "ADDR:PORT to listen on (port 0 picks a free one)")
      ->capture_default_str();
  app.add_option("--data", o.data_dir, "folder for the SQLite file and the sandbox SMS log");
  app.add_option("--database", o.database_url, "PostgreSQL URL; SQLite in --data when absent");
  app.add_option("--settings", o.settings_file, "settings file (JSON)");
  app.add_option("--seed", o.seed_file, "seed data file (JSON); default DIR/seed.json or shipped");
  app.add_option("--threads", o.threads, "request threads (setting \"threads\", default 2)");
  app.add_option("--log-level", o.log_level, "trace, debug, info, warn or error")
      ->capture_default_str();
  CLI::App* credit = app.add_subcommand("credit", "add test money to a player's wallet");
  credit->add_option("MOBILE", o.mobile, "the player's mobile number")->required();
  credit->add_option("AMOUNT", o.amount, "whole rupees, digits only, at most max_credit")
      ->required();
  credit->add_option("--key", o.key, "operation key; the same key credits once");
  CLI::App* block = app.add_subcommand("block", "block a player: its tokens end at once");
  block->add_option("WHO", o.who, "the player's mobile number (10 digits) or id")->required();
  CLI::App* unblock = app.add_subcommand("unblock", "let a blocked player sign in again");
  unblock->add_option("WHO", o.who, "the player's mobile number (10 digits) or id")->required();
  CLI::App* audit = app.add_subcommand("audit", "check the ledger's invariants");
  CLI::App* push = app.add_subcommand("push", "send a push message to every device");
  push->add_option("TITLE", o.title, "the notification's title")->required();
  push->add_option("BODY", o.body, "the notification's text")->required();
  CLI::App* withdrawals = app.add_subcommand("withdrawals", "list the open withdrawal requests");
  CLI::App* approve = app.add_subcommand("approve", "pay out withdrawal requests");
  approve->add_option("ID", o.ids, "request ids")->required();
  CLI::App* reject = app.add_subcommand("reject", "reject withdrawal requests (back to winnings)");
  reject->add_option("ID", o.ids, "request ids")->required();
  // A macro that returns from main itself on --help or a bad command line, so nothing below runs
  // then.
  CLI11_PARSE(app, argc, argv);

  if (!api::InitCrypto()) {
    std::cerr << "libsodium failed to initialise\n";
    return 1;
  }
  svc::SetUpLog(o.log_level);
  if (o.data_dir.empty()) o.data_dir = DefaultDataDir();
  const bool command = credit->parsed() || block->parsed() || unblock->parsed() || push->parsed() ||
                       withdrawals->parsed() || approve->parsed() || reject->parsed();
  // The commands listed above need no folder when they work on a PostgreSQL URL. The service does
  // even then, because it looks there for seed.json and passes the folder to the SMS gateways.
  if (o.database_url.empty() || !command) {
    std::error_code ec;
    // A folder that already exists is not an error; ec is set when one cannot be created.
    fs::create_directories(o.data_dir, ec);
    if (ec) {
      std::cerr << "cannot create " << o.data_dir << ": " << ec.message() << "\n";
      return 1;
    }
  }
  std::string error;
  auto file = svc::Settings::Load(o.settings_file, &error);
  if (!file) {
    std::cerr << error << "\n";
    return 1;
  }
  const api::ApiSettings settings = api::ApiSettings::From(*file);
  // From reports bad values through this field, so it has to be tested before any setting is used.
  if (!settings.error.empty()) {
    std::cerr << settings.error << "\n";
    return 1;
  }
  // Done once here, before Serve starts its threads, because libcurl's global setup should not run
  // alongside other use of the library.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  try {
    if (credit->parsed()) return Credit(o, settings);
    if (block->parsed()) return Block(o, settings, true);
    if (unblock->parsed()) return Block(o, settings, false);
    if (audit->parsed()) return Audit(o, settings);
    if (push->parsed()) return Push(o, settings);
    // The store is a temporary that lives until the whole call expression ends, so the reference
    // stays valid throughout the listing.
    if (withdrawals->parsed()) return api::ListWithdrawals(*OpenStore(o, settings), std::cout);
    // Both commands share one function; the flag is true for approve and false for reject.
    if (approve->parsed() || reject->parsed()) {
      return api::DecideWithdrawals(*OpenStore(o, settings), o.ids, approve->parsed(),
                                    api::SystemClock()(), std::cout, std::cerr);
    }
    return Serve(o, settings);
  } catch (const std::exception& e) {
    std::cerr << "ludobrisk-api: " << e.what() << "\n";
    return 1;
  }
}
