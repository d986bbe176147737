// The Redis calls, all on the worker thread: a heartbeat (one pipeline out, one in for the
// other nodes' lobbies), lookups and name claims. Keys (PREFIX is RedisOptions::prefix):
//   PREFIX node:NAME     "INSTANCE PATH", with the time-to-live: the node is alive
//   PREFIX nodes         sorted set of node names scored by their entry's expiry
//   PREFIX rooms:NAME    hash: room name -> its listing (a RoomList frame of one room)
//   PREFIX seats:KEY     sorted set of "NODE|ROOM" with an open seat, scored by expiry
//   PREFIX lobby:NAME    the node's lobby list (a RoomList frame), with the time-to-live
//   PREFIX online:NAME   the node's players online, with the time-to-live
//   PREFIX addrs:NAME    hash: client address -> the node's open connections from there
//   PREFIX name:ROOM     the node holding that room name
#include "rooms/redis_directory.h"

#include <hiredis/hiredis.h>
#include <sodium.h>
#include <spdlog/spdlog.h>
#include <sys/time.h>

#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "rooms/dice_authority.h"
#include "rooms/service_context.h"

namespace rooms {
namespace {

using Args = std::vector<std::string>;
// Frees a reply together with the nested elements of an array reply, so the raw pointers read out
// of a Reply must not outlive it.
struct ReplyFree {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

// Returns 1 when the entry is still this process's and its time-to-live was extended, 2 when it
// was missing and has been set again, 0 when it holds some other value. Being one script, no other
// node can slip in between the check and the write.
constexpr const char* kBeatScript =
    "local v = redis.call('get', KEYS[1]) "
    "if v == ARGV[1] then redis.call('pexpire', KEYS[1], ARGV[2]) return 1 end "
    "if not v then redis.call('set', KEYS[1], ARGV[1], 'px', ARGV[2]) return 2 end "
    "return 0";
// Free, or held by a node that is gone or no longer has that room: taken for this node.
constexpr const char* kClaimScript =
    "local o = redis.call('get', KEYS[1]) "
    "if o and o ~= ARGV[1] and redis.call('exists', ARGV[3] .. 'node:' .. o) == 1 and "
    "redis.call('hexists', ARGV[3] .. 'rooms:' .. o, ARGV[2]) == 1 then return 0 end "
    "redis.call('set', KEYS[1], ARGV[1]) "
    "redis.call('hset', ARGV[3] .. 'rooms:' .. ARGV[1], ARGV[2], '') "
    "return 1";
// The name key goes only while it still names this node, so a name another node has claimed since
// is left alone. The hash field goes either way, because that hash is this node's own.
constexpr const char* kReleaseScript =
    "if redis.call('get', KEYS[1]) == ARGV[1] then redis.call('del', KEYS[1]) end "
    "redis.call('hdel', ARGV[3] .. 'rooms:' .. ARGV[1], ARGV[2]) "
    "return 1";

// Splits milliseconds into seconds and microseconds: 1500 becomes {1, 500000} and 500 becomes {0,
// 500000}.
timeval Tv(int ms) { return timeval{ms / 1000, (ms % 1000) * 1000}; }

redisContext* Connect(const std::string& url, std::string* why) {
  redisContext* c = nullptr;
  const timeval limit = Tv(500);
  if (url.rfind("unix:", 0) == 0) {
    std::string path = url.substr(5);
    if (path.rfind("//", 0) == 0) path = path.substr(2);
    c = redisConnectUnixWithTimeout(path.c_str(), limit);
  } else {
    std::string rest = url.rfind("redis://", 0) == 0 ? url.substr(8) : url;
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    const auto colon = rest.rfind(':');
    const std::string host = colon == std::string::npos ? rest : rest.substr(0, colon);
    int port = 6379;
    if (colon != std::string::npos) {
      try {
        port = std::stoi(rest.substr(colon + 1));
      } catch (const std::exception&) {
        // A port that is not a number, or too large for an int, becomes -1 so that the range check
        // below refuses it like any other bad port.
        port = -1;
      }
    }
    if (host.empty() || port <= 0 || port > 65535) {
      if (why) *why = "not a Redis address (redis://HOST:PORT or unix:PATH)";
      return nullptr;
    }
    c = redisConnectWithTimeout(host.c_str(), port, limit);
  }
  // hiredis reports a failed connection through a context with `err` set, so that context still
  // has to be freed, and its text copied out first.
  if (c == nullptr || c->err) {
    if (why) *why = c ? c->errstr : "out of memory";
    if (c) redisFree(c);
    return nullptr;
  }
  // Bounds each later read and write to a second, so a Redis that goes silent fails the job
  // instead of holding the worker for good.
  redisSetTimeout(c, Tv(1000));
  return c;
}

// Runs the commands as one pipeline; empty when the connection failed (it is then freed).
std::vector<Reply> Pipeline(redisContext*& c, const std::vector<Args>& cmds) {
  // Replies come back in command order, so out[i] answers cmds[i]. An empty command list also
  // gives an empty result with the connection intact, which is why callers whose list may be empty
  // compare sizes or look at `c` instead.
  std::vector<Reply> out;
  if (c == nullptr) return out;
  for (const auto& a : cmds) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lens;
    for (const auto& s : a) {
      // The lengths travel with the pointers, so encoded frames containing zero bytes reach Redis
      // whole.
      argv.push_back(s.data());
      lens.push_back(s.size());
    }
    redisAppendCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lens.data());
  }
  for (std::size_t i = 0; i < cmds.size(); ++i) {
    void* r = nullptr;
    // The first call also sends everything appended above. An error answered by Redis itself is an
    // ordinary reply and keeps its place in the list; this branch is for a broken connection or a
    // timeout, after which a hiredis context cannot be reused. Nulling the caller's pointer makes
    // the worker connect afresh for its next job.
    if (redisGetReply(c, &r) != REDIS_OK || r == nullptr) {
      spdlog::warn("rooms: Redis: {}", c->errstr);
      redisFree(c);
      c = nullptr;
      return {};
    }
    out.emplace_back(static_cast<redisReply*>(r));
  }
  return out;
}

// A missing key comes back as a nil reply and so gives nullopt, as do errors and other reply
// types.
std::optional<std::string> Text(const Reply& r) {
  if (!r || (r->type != REDIS_REPLY_STRING && r->type != REDIS_REPLY_STATUS)) return std::nullopt;
  return std::string(r->str, r->len);
}

// -1 stands for a missing, failed or non-integer reply; the scripts here return 0, 1 or 2, so it
// cannot be mistaken for one of their results.
long long Integer(const Reply& r) { return r && r->type == REDIS_REPLY_INTEGER ? r->integer : -1; }

std::vector<std::string> Strings(const Reply& r) {
  std::vector<std::string> out;
  if (!r || r->type != REDIS_REPLY_ARRAY) return out;
  for (std::size_t i = 0; i < r->elements; ++i)
    if (r->element[i]->type == REDIS_REPLY_STRING)
      out.emplace_back(r->element[i]->str, r->element[i]->len);
  return out;
}

// Reads back a frame that some node stored with Encode. Bytes that do not decode, or that hold
// another kind of frame, give nullopt and the callers skip them.
std::optional<RoomList> Listings(const std::string& bytes) {
  auto d = DecodeServer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!d.frame) return std::nullopt;
  if (auto* l = std::get_if<RoomList>(&*d.frame)) return std::move(*l);
  return std::nullopt;
}

// The part after the first space: "ab12 /rooms/a" gives "/rooms/a".
std::string PathOf(const std::string& entry) {
  const auto space = entry.find(' ');
  return space == std::string::npos ? std::string() : entry.substr(space + 1);
}

}  // namespace

// Leaving out '|' matters beyond tidiness: seat entries are "NODE|ROOM" and are split at the first
// bar. The cast is needed because isalnum is undefined for negative char values.
bool UsableNodeName(const std::string& name) {
  if (name.empty() || name.size() > 32) return false;
  for (const char ch : name)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_')) return false;
  return true;
}

bool UsablePublicPath(const std::string& path) {
  const bool url = path.rfind("ws://", 0) == 0 || path.rfind("wss://", 0) == 0;
  if (path.empty() || path.size() > 200 || (!url && path[0] != '/')) return false;
  for (const char ch : path)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || std::strchr("/-_.~:[]", ch) != nullptr))
      return false;
  return true;
}

// The random mark differs for each process, so a restarted node does not take its predecessor's
// entry for its own and has to wait until that entry expires or is removed.
RedisDirectory::RedisDirectory(boost::asio::io_context& io, RedisOptions options)
    : io_(io), options_(std::move(options)), timer_(io) {
  unsigned char raw[16];
  randombytes_buf(raw, sizeof raw);
  instance_ = DiceAuthority::Hex(raw, sizeof raw);
}

RedisDirectory::~RedisDirectory() {
  *alive_ = false;
  // The flag is cleared first so that handlers still queued on the io_context do nothing, then
  // Stop joins the worker before the members it uses are destroyed. first_ is still set here when
  // Start connected but then refused to register.
  Stop();
  if (first_ != nullptr) redisFree(first_);
}

std::int64_t RedisDirectory::WallMs() const {
  // Wall time rather than a steady clock, because expiry scores written by one node are compared
  // with the time on another. The nodes' clocks must therefore agree to well within the
  // time-to-live.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool RedisDirectory::Start(std::string* why) {
  std::string reason;
  first_ = Connect(options_.url, &reason);
  if (first_ == nullptr) {
    *why = "cannot reach Redis at " + options_.url + ": " + reason;
    return false;
  }
  const std::string p = options_.prefix;
  const std::string entry = instance_ + " " + options_.path;
  const std::string ttl = std::to_string(options_.ttlMs);
  // SET with NX leaves an existing entry untouched, and the GET then shows who holds the name.
  // Comparing the whole entry, instance mark included, is what tells this process from another one
  // using the same name.
  auto r = Pipeline(first_, {{"PING"},
                             {"SET", p + "node:" + options_.node, entry, "NX", "PX", ttl},
                             {"GET", p + "node:" + options_.node}});
  if (r.empty() || r[0]->type == REDIS_REPLY_ERROR) {
    *why = "Redis at " + options_.url + " does not answer" +
           (r.empty() ? std::string() : ": " + std::string(r[0]->str, r[0]->len));
    return false;
  }
  if (Text(r[2]).value_or("") != entry) {
    *why = "the node name " + options_.node +
           " is held by another live node; choose another --node (or wait " + ttl +
           " ms if that node is gone)";
    return false;
  }
  // Makes the node visible to the others at once and drops rooms left in Redis by an earlier run
  // under this name.
  Pipeline(first_, {{"ZADD", p + "nodes", std::to_string(WallMs() + options_.ttlMs), options_.node},
                    {"DEL", p + "rooms:" + options_.node}});
  up_ = true;
  // From here first_ belongs to the worker, so nothing on the serving thread may use it again.
  worker_ = std::thread([this] { Work(); });
  timer_.expires_after(std::chrono::milliseconds(options_.heartbeatMs));
  // The captured shared flag outlives this object, so a handler that runs after destruction can
  // still test it before touching `this`.
  timer_.async_wait([this, alive = alive_](const boost::system::error_code& ec) {
    if (!ec && *alive) Beat();
  });
  return true;
}

void RedisDirectory::Stop() {
  timer_.cancel();
  {
    std::lock_guard lock(mutex_);
    // Makes a second call harmless, such as the destructor's after an explicit Stop.
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  // Waits for the job in progress, so this must not be called from the worker itself.
  if (worker_.joinable()) worker_.join();
}

void RedisDirectory::Work() {
  redisContext* c = first_;
  first_ = nullptr;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Tested before the queue is looked at: jobs still waiting at Stop are dropped and their
      // callbacks never run.
      if (stopping_) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // One attempt per job. The job runs even when it fails, because Pipeline answers a null
    // connection with an empty result and the job can then report that Redis is unavailable.
    if (c == nullptr) c = Connect(options_.url, nullptr);
    job(c);
    // This can lower the flag but not raise it; after an outage a completed heartbeat sets it
    // again, once the node is registered.
    up_ = c != nullptr && up_.load();
  }
  if (c != nullptr) {
    // Leaving on purpose: the node's entry goes now rather than at its time-to-live.
    const std::string p = options_.prefix;
    Pipeline(
        c, {{"EVAL", "if redis.call('get', KEYS[1]) == ARGV[1] then redis.call('del', KEYS[1]) end",
             "1", p + "node:" + options_.node, instance_ + " " + options_.path},
            {"ZREM", p + "nodes", options_.node},
            {"DEL", p + "rooms:" + options_.node, p + "lobby:" + options_.node,
             p + "online:" + options_.node, p + "addrs:" + options_.node}});
    // Pipeline may already have freed the connection and nulled it, hence the second test.
    if (c != nullptr) redisFree(c);
  }
}

// Called from the serving thread to queue work. After Stop the job is discarded without a word to
// whoever waits for its answer.
void RedisDirectory::Submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void RedisDirectory::Post(std::function<void()> f) {
  // Carries a result from the worker back to the io_context's thread. State such as beating_,
  // fullNext_ and the others' lists is touched there alone, which is why it needs no lock.
  boost::asio::post(io_, [alive = alive_, f = std::move(f)] {
    if (*alive) f();
  });
}

void RedisDirectory::SetReporter(std::function<NodeReport(bool)> report) {
  report_ = std::move(report);
}

void RedisDirectory::Beat() {
  // Armed again before anything else, so the beat keeps its rhythm even when this round is
  // skipped.
  timer_.expires_after(std::chrono::milliseconds(options_.heartbeatMs));
  timer_.async_wait([this, alive = alive_](const boost::system::error_code& ec) {
    if (!ec && *alive) Beat();
  });
  if (beating_ || !report_) return;  // the last one is still with Redis
  beating_ = true;
  const bool full = fullNext_;
  fullNext_ = false;
  // Built on the serving thread, where the rooms live; the worker sees just this finished copy. It
  // is shared because a std::function must be copyable and the report may be large.
  auto report = std::make_shared<NodeReport>(report_(full));
  Submit([this, report](redisContext*& c) {
    const std::string p = options_.prefix;
    const std::string& me = options_.node;
    const std::string ttl = std::to_string(options_.ttlMs);
    const std::int64_t now = WallMs();
    const std::string until = std::to_string(now + options_.ttlMs);
    const std::string rooms = p + "rooms:" + me;
    std::vector<Args> cmds;
    const std::string addrs = p + "addrs:" + me;
    // A full report replaces the hashes instead of patching them, so fields for rooms or addresses
    // that ended unnoticed do not linger.
    if (report->full) {
      cmds.push_back({"DEL", rooms});
      cmds.push_back({"DEL", addrs});
      mineAt_.clear();
    }
    for (const auto& [address, n] : report->addresses) {
      // Zero means the last connection from that address has closed, so its field goes.
      if (n == 0) {
        cmds.push_back({"HDEL", addrs, address});
        mineAt_.erase(address);
      } else {
        cmds.push_back({"HSET", addrs, address, std::to_string(n)});
        mineAt_[address] = n;
      }
    }
    cmds.push_back({"PEXPIRE", addrs, ttl});
    // The commands before this one vary in number, so its index is kept for reading the reply.
    // With three changed addresses it is 4 (three HSETs and a PEXPIRE), or 6 in a full report with
    // its two DELs.
    const std::size_t beatAt = cmds.size();
    cmds.push_back(
        {"EVAL", kBeatScript, "1", p + "node:" + me, instance_ + " " + options_.path, ttl});
    cmds.push_back({"ZADD", p + "nodes", until, me});
    // Nodes whose expiry has passed are cleared out by whichever node beats next.
    cmds.push_back({"ZREMRANGEBYSCORE", p + "nodes", "-inf", std::to_string(now)});
    for (const auto& [name, listing] : report->changed)
      cmds.push_back({"HSET", rooms, name, std::string(listing.begin(), listing.end())});
    for (const auto& name : report->gone)
      cmds.push_back({"EVAL", kReleaseScript, "1", p + "name:" + name, me, name, p});
    cmds.push_back({"PEXPIRE", rooms, ttl});
    for (const auto& [key, name] : report->seatsGone)
      cmds.push_back({"ZREM", p + "seats:" + key, me + "|" + name});
    for (const auto& [key, name] : report->seats) {
      // Two expiries work together: the score retires one room's seat while others under the same
      // key stay fresh, and the key's own time-to-live removes the set once no node renews it.
      cmds.push_back({"ZADD", p + "seats:" + key, until, me + "|" + name});
      cmds.push_back({"PEXPIRE", p + "seats:" + key, ttl});
    }
    // An unchanged lobby just has its time-to-live extended. A reply of 0 to that PEXPIRE means
    // the key is gone, which `again` below takes as a reason to republish everything.
    const std::size_t lobbyAt = cmds.size();
    if (report->lobbyChanged)
      cmds.push_back({"SET", p + "lobby:" + me,
                      std::string(report->lobby.begin(), report->lobby.end()), "PX", ttl});
    else
      cmds.push_back({"PEXPIRE", p + "lobby:" + me, ttl});
    cmds.push_back({"SET", p + "online:" + me, std::to_string(report->online), "PX", ttl});
    // Must stay the last command, as its answer is read through replies.back().
    cmds.push_back({"ZRANGEBYSCORE", p + "nodes", std::to_string(now), "+inf"});
    auto replies = Pipeline(c, cmds);
    if (replies.empty()) {
      up_ = false;
      return Post([this] {
        beating_ = false;
        fullNext_ = true;  // what this beat said is lost: say everything when back
      });
    }
    const long long beat = Integer(replies[beatAt]);
    // Our entry was gone (Redis restarted or we were away past the time-to-live): what
    // Redis held of this node may be gone too.
    const bool again = beat == 2 || (!report->lobbyChanged && Integer(replies[lobbyAt]) == 0);
    if (beat == 0)
      spdlog::error("rooms: the node name {} is now held by another node; serving alone",
                    Printable(me));
    std::vector<std::string> others;
    for (auto& n : Strings(replies.back()))
      if (n != me) others.push_back(std::move(n));
    std::vector<Args> reads;
    for (const auto& n : others) {
      // Lobby and online count alternate, so node k's replies are at 2k and 2k + 1. With two other
      // nodes addrsAt is 4 and their address replies follow at 4 and 5.
      reads.push_back({"GET", p + "lobby:" + n});
      reads.push_back({"GET", p + "online:" + n});
    }
    // The others' connections from the addresses this node holds connections from.
    const std::size_t addrsAt = reads.size();
    Args fields;
    for (const auto& [address, n] : mineAt_) fields.push_back(address);
    // HMGET without a field is an error in Redis, so a node with no connections skips these reads.
    if (!fields.empty())
      for (const auto& n : others) {
        Args hmget = {"HMGET", p + "addrs:" + n};
        hmget.insert(hmget.end(), fields.begin(), fields.end());
        reads.push_back(std::move(hmget));
      }
    auto got = Pipeline(c, reads);
    std::vector<RoomListing> listed;
    std::uint32_t online = 0;
    for (std::size_t i = 0; i + 1 < got.size() && i + 1 < addrsAt; i += 2) {
      if (auto bytes = Text(got[i]))
        if (auto l = Listings(*bytes))
          for (auto& one : l->rooms) listed.push_back(std::move(one));
      if (auto n = Text(got[i + 1])) online += static_cast<std::uint32_t>(std::atoll(n->c_str()));
    }
    std::unordered_map<std::string, std::uint32_t> at;
    for (std::size_t i = addrsAt; i < got.size(); ++i) {
      const Reply& r = got[i];
      // Values are matched to addresses by position, so a reply of another length or type cannot
      // be used.
      if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != fields.size()) continue;
      for (std::size_t k = 0; k < fields.size(); ++k) {
        const redisReply* e = r->element[k];
        // An address that node does not hold comes back as nil and adds nothing; counts of 2 and 3
        // on two nodes add up to 5.
        if (e != nullptr && e->type == REDIS_REPLY_STRING)
          at[fields[k]] += static_cast<std::uint32_t>(std::strtoul(e->str, nullptr, 10));
      }
    }
    // `got` is also empty when there are no other nodes, so the connection itself shows whether
    // the reads failed.
    const bool ok = beat != 0 && c != nullptr;
    up_ = ok;
    Post([this, again, ok, listed = std::move(listed), online, at = std::move(at)]() mutable {
      beating_ = false;
      if (again || !ok) fullNext_ = true;
      othersListed_ = std::move(listed);
      othersOnline_ = online;
      othersAt_ = std::move(at);
    });
  });
}

// Known just for addresses this node had reported by the last beat; a newly seen address counts 0
// until a beat has asked about it.
std::uint32_t RedisDirectory::OthersAt(const std::string& address) const {
  auto it = othersAt_.find(address);
  return it == othersAt_.end() ? 0 : it->second;
}

void RedisDirectory::FindSeat(const std::string& key, const std::vector<Property>& expected,
                              Found done) {
  Submit([this, key, expected, done = std::move(done)](redisContext*& c) {
    const std::string p = options_.prefix;
    const std::string now = std::to_string(WallMs());
    // Expired seats are removed first, then at most 32 live ones are considered, those closest to
    // expiry first.
    auto r = Pipeline(c, {{"ZREMRANGEBYSCORE", p + "seats:" + key, "-inf", now},
                          {"ZRANGEBYSCORE", p + "seats:" + key, now, "+inf", "LIMIT", "0", "32"}});
    if (r.empty()) return Post([done] { done(Reach::kUnavailable, {}); });
    std::vector<std::pair<std::string, std::string>> candidates;
    std::vector<Args> reads;
    for (const auto& entry : Strings(r[1])) {
      // Splitting at the first bar keeps bars in room names: "a|x|y" is room "x|y" on node "a".
      const auto bar = entry.find('|');
      if (bar == std::string::npos) continue;
      std::string node = entry.substr(0, bar), room = entry.substr(bar + 1);
      if (node == options_.node) continue;
      reads.push_back({"HGET", p + "rooms:" + node, room});
      reads.push_back({"GET", p + "node:" + node});
      candidates.emplace_back(std::move(node), std::move(room));
    }
    auto got = Pipeline(c, reads);
    // With no candidates both sizes are 0 and the search ends in kNone; a lost connection leaves
    // fewer replies than reads.
    if (got.size() != reads.size()) return Post([done] { done(Reach::kUnavailable, {}); });
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      auto listing = Text(got[2 * i]);
      auto entry = Text(got[2 * i + 1]);
      // A node can have died before its seats' scores ran out; its missing entry shows that here.
      if (!listing || !entry) continue;
      auto l = Listings(*listing);
      if (!l || l->rooms.size() != 1) continue;
      const RoomListing& room = l->rooms[0];
      // The seat set and the listing can be a beat old, so the listing is tested again. Nothing is
      // reserved by this answer.
      if (!(room.flags & kFlagOpen) || !(room.flags & kFlagVisible) || room.members == 0 ||
          room.members >= room.maxMembers)
        continue;
      // Every expected property must be present with an equal value; an empty list matches any
      // room.
      bool matches = true;
      for (const auto& want : expected) {
        bool has = false;
        for (const auto& prop : room.properties)
          has |= prop.key == want.key && prop.value == want.value;
        matches &= has;
      }
      if (!matches) continue;
      RemoteRoom where{candidates[i].first, PathOf(*entry), room.name};
      return Post([done, where] { done(Reach::kFound, where); });
    }
    Post([done] { done(Reach::kNone, {}); });
  });
}

void RedisDirectory::FindRoom(const std::string& name, Found done) {
  Submit([this, name, done = std::move(done)](redisContext*& c) {
    const std::string p = options_.prefix;
    auto r = Pipeline(c, {{"GET", p + "name:" + name},
                          {"ZRANGEBYSCORE", p + "nodes", std::to_string(WallMs()), "+inf"}});
    if (r.empty()) return Post([done] { done(Reach::kUnavailable, {}); });
    // The name's holder first, then every live node (rooms the service named are not claimed).
    std::vector<std::string> nodes;
    if (auto owner = Text(r[0])) nodes.push_back(*owner);
    // Live node names are unique in the sorted set, so the name's holder in front is the one
    // possible duplicate.
    for (auto& n : Strings(r[1]))
      if (nodes.empty() || n != nodes[0]) nodes.push_back(std::move(n));
    std::erase(nodes, options_.node);
    std::vector<Args> reads;
    for (const auto& n : nodes) {
      reads.push_back({"HEXISTS", p + "rooms:" + n, name});
      reads.push_back({"GET", p + "node:" + n});
    }
    auto got = Pipeline(c, reads);
    if (got.size() != reads.size()) return Post([done] { done(Reach::kUnavailable, {}); });
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      auto entry = Text(got[2 * i + 1]);
      // Both must hold: the node's hash lists the room and the node's entry is alive. A name key
      // left by a dead node thus leads nowhere.
      if (Integer(got[2 * i]) != 1 || !entry) continue;
      RemoteRoom where{nodes[i], PathOf(*entry), name};
      return Post([done, where] { done(Reach::kFound, where); });
    }
    Post([done] { done(Reach::kNone, {}); });
  });
}

void RedisDirectory::Claim(const std::string& name, std::function<void(Reach)> done) {
  Submit([this, name, done = std::move(done)](redisContext*& c) {
    const std::string p = options_.prefix;
    auto r = Pipeline(c, {{"EVAL", kClaimScript, "1", p + "name:" + name, options_.node, name, p}});
    // kFound means the name is now this node's, kNone that another live node has a room by it. The
    // script also adds the name to this node's hash, so the claim stands before a heartbeat has
    // listed the room.
    const Reach reach = r.empty() || r[0]->type == REDIS_REPLY_ERROR ? Reach::kUnavailable
                        : Integer(r[0]) == 1                         ? Reach::kFound
                                                                     : Reach::kNone;
    Post([done, reach] { done(reach); });
  });
}

// Nobody waits for the result. If it is lost, a later full report rebuilds the room hash without
// the room, and the claim script then lets another node take the name.
void RedisDirectory::Release(const std::string& name) {
  Submit([this, name](redisContext*& c) {
    const std::string p = options_.prefix;
    Pipeline(c, {{"EVAL", kReleaseScript, "1", p + "name:" + name, options_.node, name, p}});
  });
}

}  // namespace rooms
