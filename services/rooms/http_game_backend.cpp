// The backend's game sessions over HTTP (libcurl), answered from a pool of two threads.
#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include "common/http_call.h"
#include "common/log.h"
#include "rooms/game_backend.h"

namespace rooms {
namespace {

// Turns each game backend call into a form POST run on a pool thread, so the caller does not wait
// for the network. Open and Record copy their request into the task, send it through Post and hand
// the meaning of the answer to their callback; Renew drops its answer. The callbacks run on the
// pool thread, so a caller bound to a thread of its own must post back to it. Post reduces an
// answer to a status and parsed JSON, and Refused separates final refusals from failures worth
// another try.
constexpr std::size_t kMaxAnswer = 1 << 16;

// The comma goes before every value but the first: {2, 0, 1} gives "2,0,1", and no values give an
// empty string.
template <class T>
std::string JoinList(const std::vector<T>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(values[i]);
  }
  return out;
}

// The JSON stays null without an answer and is a discarded value when the body does not parse.
// Neither is an object, so the readers test is_object() before they look up a field.
struct Reply {
  long status = 0;  // 0: no answer
  nlohmann::json json;
};

// A refusal the backend decided and logged: sending the record again cannot change it. Any
// other answer (none, a server error, a busy database, a 409 that names no such refusal) is
// not a decision, and the record is sent again later.
bool Refused(const Reply& reply) {
  if (reply.status == 400) return true;
  if (reply.status != 409 || !reply.json.is_object()) return false;
  const auto status = reply.json.find("status");
  // get<std::string>() throws on any other JSON type, so a 409 with a numeric status counts as
  // undecided.
  if (status == reply.json.end() || !status->is_string()) return false;
  const std::string text = status->get<std::string>();
  return text == "unknown_session" || text == "void" || text == "unlike_first" ||
         text == "bad_record";
}

class HttpGameBackend final : public GameBackend {
 public:
  HttpGameBackend(std::string baseUrl, std::string key) : base_(std::move(baseUrl)), key_(key) {
    // The request paths have no leading slash, so a base of "host/api" becomes "host/api/". The
    // empty check comes first because back() on an empty string is undefined.
    if (!base_.empty() && base_.back() != '/') base_.push_back('/');
    curl_global_init(CURL_GLOBAL_DEFAULT);
  }
  // Waits for the tasks already posted, which still use base_ and key_. Their callbacks may run
  // during this wait, so whatever they touch must outlive this object.
  ~HttpGameBackend() override { pool_.join(); }

  void Open(const SessionOpenRequest& r, Opened done) override {
    boost::asio::post(pool_, [this, r, done = std::move(done)] {
      std::string seatList;
      for (std::size_t i = 0; i < r.seats.size(); ++i) {
        if (i > 0) seatList += ',';
        // An empty seat is sent as "0" to hold its position: {"7", "", "9"} becomes "7,0,9".
        seatList += r.seats[i].empty() ? "0" : r.seats[i];
      }
      std::vector<std::pair<std::string, std::string>> fields = {
          {"key", r.key},      {"room", r.room},
          {"seats", seatList}, {"stake", std::to_string(r.stake)},
          {"kind", r.kind},    {"ref", r.ref}};
      // A backend that does not know the field ignores it, as it does every unknown one.
      if (!r.game.empty()) fields.emplace_back("game", r.game);
      const Reply reply = Post("svc/session/open", fields);
      SessionOpenAnswer a;
      // Gives an empty string for a field that is absent or not a string, which atoll and atoi
      // then read as 0. contains() must come before the lookup, since operator[] on a const object
      // is undefined for a missing key.
      const auto text = [&](const char* k) {
        return reply.json.is_object() && reply.json.contains(k) && reply.json[k].is_string()
                   ? reply.json[k].get<std::string>()
                   : std::string();
      };
      // A 200 alone is not enough: with any other status text the call is logged as failed and the
      // outcome keeps its default.
      if (reply.status == 200 && text("status") == "opened") {
        a.outcome = SessionOpenAnswer::Outcome::kOpened;
        a.gs = text("gs");
        a.firstPrize = std::atoll(text("firstPrize").c_str());
        a.secondPrize = std::atoll(text("secondPrize").c_str());
      } else if (reply.status == 402) {
        a.outcome = SessionOpenAnswer::Outcome::kCannotPay;
        a.seat = std::atoi(text("seat").c_str());
      } else {
        spdlog::warn("rooms: session open for {} failed: HTTP {}", svc::Printable(r.room),
                     reply.status);
      }
      done(a);
    });
  }

  void Renew(const std::string& gs) override {
    boost::asio::post(pool_, [this, gs] { Post("svc/session/renew", {{"gs", gs}}); });
  }

  void Record(const SessionRecordRequest& r, Recorded done) override {
    boost::asio::post(pool_, [this, r, done = std::move(done)] {
      std::vector<std::pair<std::string, std::string>> fields = {{"gs", r.gs},
                                                                 {"places", JoinList(r.places)},
                                                                 {"points", JoinList(r.points)},
                                                                 {"seed", r.seed}};
      if (r.tie) fields.emplace_back("tie", "1");
      const Reply reply = Post("svc/session/record", fields);
      // The callback gets one of three cases: (true, false) is recorded, (false, true) is refused
      // for good, and (false, false) means send it again later.
      done(reply.status == 200, Refused(reply));
    });
  }

 private:
  Reply Post(const std::string& path,
             const std::vector<std::pair<std::string, std::string>>& fields) const {
    const svc::CallReply r =
        svc::PostForm(base_ + path, fields, "X-Service-Key: " + key_, kMaxAnswer, "rooms: " + path);
    Reply out;
    out.status = r.status;
    // With exceptions turned off, a bad body gives a discarded value instead of a throw. Error
    // answers are parsed too, because the 402 and 409 cases read their fields.
    if (r.status != 0) out.json = nlohmann::json::parse(r.body, nullptr, false);
    return out;
  }

  std::string base_;
  std::string key_;  // never logged
  // Each request holds a thread until it ends, so at most two are under way and the rest queue.
  // Two calls posted in a row may finish in either order.
  mutable boost::asio::thread_pool pool_{2};
};

}  // namespace

std::unique_ptr<GameBackend> MakeHttpGameBackend(std::string baseUrl, std::string serviceKey) {
  return std::make_unique<HttpGameBackend>(std::move(baseUrl), std::move(serviceKey));
}

}  // namespace rooms
