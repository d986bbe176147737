// WebSocket connections (Boost.Beast) whose I/O runs on the main loop.
//
// No thread: IoPump owns the one I/O context and polls it every frame, so every
// completion (opened, message, closed) runs on the loop. A connection has one write
// in flight and a bounded queue behind it; Send refuses once the queue is full, so
// a stalled peer cannot make the client buffer without end. Opening has a time limit
// on the loop clock. Only plain ws:// addresses are spoken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/main_loop.h"
#include "platform/owner.h"

namespace platform {

class IoPump {
 public:
  // Registers its poll as a frame callback of `loop`.
  explicit IoPump(MainLoop& loop);
  ~IoPump();
  IoPump(const IoPump&) = delete;
  IoPump& operator=(const IoPump&) = delete;

  // Runs every completion that is ready, then the registered after-poll hooks.
  void Poll();
  // Waits at most `ms` for one completion (returns at once when one is ready), then
  // polls. For runners with nothing else to do; never a fixed sleep.
  void WaitForActivity(int ms);
  // Waits at most `timeout` for a completion or for `fd` (not owned; the display's)
  // to turn readable, whichever comes first; runs what is ready, and notes activity
  // only when a completion of its own ran.
  void WaitForActivityOr(int fd, Duration timeout);
  // Someone waits on the sockets between frames (WaitForActivityOr): no timed poll
  // needs asking for while a socket is open.
  void SetWaitedOn(bool waited) { waited_on_ = waited; }

  // Work to run after each poll (flushing paced queues, keep-alives); ends with `owner`.
  void AfterPoll(std::function<void()> fn, OwnerRef owner);

  struct Context;
  Context& Io() { return *io_; }
  MainLoop& Loop() { return *loop_; }

 private:
  MainLoop* loop_;
  std::unique_ptr<Context> io_;
  struct Hook {
    std::function<void()> fn;
    OwnerRef owner;
  };
  std::vector<Hook> hooks_;
  bool waited_on_ = false;
  Owner life_;
};

class WebSocket {
 public:
  struct Options {
    Duration openLimit = Seconds(10);        // resolve, connect and handshake, loop time
    std::size_t maxQueued = 2048;            // frames waiting behind the one in flight
    std::size_t maxMessageBytes = 8u << 20;  // a larger incoming message closes
  };
  struct Handlers {
    std::function<void()> onOpen;
    std::function<void(std::string bytes)> onMessage;  // one binary message
    // The connection ended without Close() being called (refused, time limit, peer
    // gone, bad data). Not called after Close().
    std::function<void(const std::string& why)> onClosed;
  };
  enum class State { kClosed, kOpening, kOpen };

  WebSocket(IoPump& pump, Options options);
  explicit WebSocket(IoPump& pump) : WebSocket(pump, Options()) {}
  ~WebSocket();  // closes; no handler runs after
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  void SetHandlers(Handlers handlers);
  // ws://host:port/path. A bad address ends at once with onClosed (posted on the loop).
  void Open(const std::string& url);
  // Queues one binary message. False (nothing queued) when not open or the queue is full.
  bool Send(std::string bytes);
  // Ends the connection with a close frame after what is queued; no handler runs.
  void Close();
  // Cuts the connection the way a failing network would (no close frame): onClosed runs.
  void Abort();

  State GetState() const;
  // Frames queued or in flight.
  std::size_t Outgoing() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// The host, port and target of a ws:// address; false when it is not one.
bool ParseWsUrl(const std::string& url, std::string* host, std::string* port, std::string* target);

}  // namespace platform
