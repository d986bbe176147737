// The cluster directory kept in Redis. The node registers under its name with a
// time-to-live and renews it at each heartbeat, with its rooms (a hash per node), the
// open seats per matching key (a sorted set scored by expiry), its lobby list and its
// players online; a node that stops renewing drops out of every answer within the
// time-to-live. Room names are claimed by an atomic check-and-set that only a live node's
// live room can hold.
//
// Every Redis call runs on one worker thread, so a slow or unreachable Redis never holds
// up the serving thread; answers are posted back to the io_context. While Redis does not
// answer, lookups say so at once, and the node registers again (and republishes all its
// rooms) when it is back.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "rooms/cluster.h"

struct redisContext;

namespace rooms {

struct RedisOptions {
  std::string url;   // redis://HOST:PORT or unix:PATH
  std::string node;  // this node's name: letters, digits, '-' and '_', at most 32
  std::string path;  // where clients reach it: "/rooms/NAME" behind a proxy, or ws://...
  std::int64_t ttlMs = 5000;
  std::int64_t heartbeatMs = 1000;
  std::string prefix = "lb:";  // every key's start, so clusters can share one Redis
};

// Node names and public paths a node may be given (they end up in keys and redirects).
bool UsableNodeName(const std::string& name);
bool UsablePublicPath(const std::string& path);

class RedisDirectory final : public ClusterDirectory {
 public:
  RedisDirectory(boost::asio::io_context& io, RedisOptions options);
  ~RedisDirectory() override;

  // Connects and registers this node (before serving). False with the reason: Redis not
  // answering, or the name held by another live node.
  bool Start(std::string* why);
  void Stop();
  // Before Start: where clients reach this node, when known only once it listens.
  void SetPublicPath(std::string path) { options_.path = std::move(path); }

  const std::string& Node() const override { return options_.node; }
  bool Reachable() const override { return up_.load(); }
  std::int64_t WallMs() const override;
  void FindSeat(const std::string& key, const std::vector<Property>& expected, Found done) override;
  void FindRoom(const std::string& name, Found done) override;
  void Claim(const std::string& name, std::function<void(Reach)> done) override;
  void Release(const std::string& name) override;
  void SetReporter(std::function<NodeReport(bool full)> report) override;
  const std::vector<RoomListing>& OthersListed() const override { return othersListed_; }
  std::uint32_t OthersOnline() const override { return othersOnline_; }
  std::uint32_t OthersAt(const std::string& address) const override;

 private:
  using Job = std::function<void(redisContext*&)>;
  void Submit(Job job);
  void Work();
  void Beat();
  void Post(std::function<void()> f);

  boost::asio::io_context& io_;
  RedisOptions options_;
  std::string instance_;  // this process's mark in the node's entry
  boost::asio::steady_timer timer_;
  std::function<NodeReport(bool)> report_;
  bool beating_ = false;  // a heartbeat is with the worker
  bool fullNext_ = true;
  std::vector<RoomListing> othersListed_;
  std::uint32_t othersOnline_ = 0;
  std::unordered_map<std::string, std::uint32_t> othersAt_;  // the others' connections by address
  std::map<std::string, std::uint32_t> mineAt_;  // worker thread: this node's, as reported
  std::atomic<bool> up_{false};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  redisContext* first_ = nullptr;  // Start's connection, handed to the worker
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace rooms
