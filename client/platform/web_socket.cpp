// Beast's WebSocket stream over one polled io_context. Every completion checks the
// connection's generation, so work of a closed or replaced connection is dropped;
// the stream lives in a shared block its pending completions hold, so closing never
// frees what an operation still uses.
#include "platform/web_socket.h"

#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <optional>
#include <utility>

namespace platform {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// A concurrency hint of 1 tells Asio that one thread runs this context, so all completions run
// inside Poll and the two wait methods. `wake` is declared after `io` and so destroyed before it,
// as a descriptor must not outlive its context.
struct IoPump::Context {
  asio::io_context io{1};
  // A copy of the display's descriptor, registered with the context once.
  int wake_source = -1;
  // Owns the dup'ed copy and closes it on reset, which leaves the display's own descriptor open.
  std::optional<asio::posix::stream_descriptor> wake;
};

IoPump::IoPump(MainLoop& loop) : loop_(&loop), io_(std::make_unique<Context>()) {
  loop.OnFrame([this](Duration) { Poll(); }, life_.Ref());
}

// Defined here because destroying the unique_ptr needs Context to be a complete type.
IoPump::~IoPump() = default;

void IoPump::Poll() {
  // An io_context that ran out of work stays stopped, and poll() would then return 0 without
  // running anything, even after new work was added.
  if (io_->io.stopped()) io_->io.restart();
  // What the socket brought may change the screen.
  if (io_->io.poll() > 0) loop_->NoteActivity();
  // Work still pending (a socket open or connecting): look again soon.
  if (!io_->io.stopped() && !waited_on_) loop_->PollBy(loop_->Now() + kNetworkPoll);
  // By index, with the size read again each time, because a hook that calls AfterPoll may
  // reallocate the vector. A hook added this way still runs in the same pass.
  for (std::size_t i = 0; i < hooks_.size(); ++i) {
    if (!hooks_[i].owner.Alive()) continue;
    // The copy keeps the function alive while it runs, even if the vector moves its elements
    // underneath it.
    auto fn = hooks_[i].fn;  // a hook may add hooks
    fn();
  }
  // Dead hooks go only after the loop, so the indexes above stay valid.
  std::erase_if(hooks_, [](const Hook& h) { return !h.owner.Alive(); });
}

void IoPump::WaitForActivity(int ms) {
  if (io_->io.stopped()) io_->io.restart();
  io_->io.run_one_for(std::chrono::milliseconds(ms));
  Poll();
}

// Arms one read wait on the copied descriptor, runs the context until something completes or time
// is up, then makes sure that wait has finished before returning. After-poll hooks do not run
// here; they wait for the next Poll.
void IoPump::WaitForActivityOr(int fd, Duration timeout) {
  Context& c = *io_;
  if (c.io.stopped()) c.io.restart();
  if (c.wake_source != fd) {
    c.wake.reset();
    c.wake_source = -1;
    const int copy = ::dup(fd);
    // Without a copy there is nothing to watch, so only the sockets are waited on. Duration counts
    // microseconds: 2500 becomes 2 ms. wake_source stays -1, so the next call tries again.
    if (copy < 0) {
      WaitForActivity(static_cast<int>(timeout.count() / 1000));
      return;
    }
    c.wake.emplace(c.io, copy);
    c.wake_source = fd;
  }
  auto fired = std::make_shared<bool>(false);
  c.wake->async_wait(asio::posix::stream_descriptor::wait_read,
                     [fired](const boost::system::error_code&) { *fired = true; });
  std::size_t ran = c.io.run_one_for(std::chrono::microseconds(timeout.count()));
  // A wait left pending would pile up with the one the next call arms. Cancelling makes its
  // handler ready for the poll below.
  if (!*fired) c.wake->cancel();
  // The wait's own handler (done or cancelled) runs here at the latest, with
  // whatever else came ready meanwhile: exactly one of the handlers run is it.
  ran += c.io.poll();
  // On a plain timeout run_one_for gives 0 and the cancelled wait 1, so `ran` is 1 and nothing is
  // noted. With one socket completion it is 1 + 1 = 2, which counts as activity.
  if (ran > 1) loop_->NoteActivity();
}

void IoPump::AfterPoll(std::function<void()> fn, OwnerRef owner) {
  hooks_.push_back(Hook{std::move(fn), std::move(owner)});
}

bool ParseWsUrl(const std::string& url, std::string* host, std::string* port, std::string* target) {
  const std::string scheme = "ws://";
  if (url.compare(0, scheme.size(), scheme) != 0) return false;
  const std::string rest = url.substr(scheme.size());
  const auto slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  *target = slash == std::string::npos ? "/" : rest.substr(slash);
  std::string h;
  std::string p = "80";
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string::npos) return false;
    h = authority.substr(1, close - 1);
    // After the bracket only the end or a port may follow. "[::1]:" leaves the port empty, which
    // the check below refuses.
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return false;
      p = authority.substr(close + 2);
    }
  } else {
    const auto colon = authority.rfind(':');
    h = authority.substr(0, colon);
    if (colon != std::string::npos) p = authority.substr(colon + 1);
  }
  // Five digits at most keep std::stoi from overflowing: 99999 still fits an int and is then
  // refused as above 65535.
  if (h.empty() || p.empty() || p.size() > 5) return false;
  for (const char c : p)
    if (c < '0' || c > '9') return false;
  if (std::stoi(p) > 65535) return false;
  *host = h;
  *port = p;
  return true;
}

namespace {

// What one connection's operations point into. Each completion holds it by shared_ptr, so the
// buffers outlive the member `conn` being reset.
struct Conn {
  explicit Conn(asio::io_context& io) : ws(io), resolver(io) {}
  websocket::stream<beast::tcp_stream> ws;
  tcp::resolver resolver;
  beast::flat_buffer buffer;
  std::string writing;  // the message in flight
};

}  // namespace

struct WebSocket::Impl : std::enable_shared_from_this<Impl> {
  IoPump* pump = nullptr;
  Options options;
  Handlers handlers;
  std::shared_ptr<Conn> conn;
  std::deque<std::string> queue;
  bool writing = false;
  State state = State::kClosed;
  // Raised by Open, End and Close. A read started under 3 finds 4 when it completes, and returns
  // without touching the newer connection.
  std::uint64_t generation = 0;
  TimerId openTimer = 0;
  Owner life;

  bool Current(std::uint64_t gen) const { return gen == generation && state != State::kClosed; }

  // Leaves state and generation alone. Called by itself, it makes pending operations fail while
  // still current, so they report through End; called from End, they are already stale and stay
  // silent.
  void Cut() {
    if (!conn) return;
    beast::error_code ignored;
    conn->resolver.cancel();
    beast::get_lowest_layer(conn->ws).socket().close(ignored);
  }

  // Ends the current connection; tells the owner unless it asked for the end.
  void End(const std::string& why, bool tell) {
    if (state == State::kClosed) return;
    // State and generation change before Cut, so that completions aborted by it are dropped.
    state = State::kClosed;
    ++generation;
    Cut();
    conn.reset();
    queue.clear();
    writing = false;
    if (openTimer != 0) pump->Loop().Cancel(openTimer);
    openTimer = 0;
    if (tell && handlers.onClosed) {
      // Runs last and from a copy: everything is reset by now, so the handler may call Open or
      // SetHandlers at once.
      auto onClosed = handlers.onClosed;
      onClosed(why);
    }
  }

  void Open(const std::string& url) {
    End("", false);
    std::string host;
    std::string port;
    std::string target;
    if (!ParseWsUrl(url, &host, &port, &target)) {
      std::weak_ptr<Impl> weak = weak_from_this();
      // Posted, so that the caller of Open is not re-entered by its own handler. The weak pointer
      // lets the socket be destroyed in the meantime.
      pump->Loop().Post(
          [weak] {
            auto self = weak.lock();
            if (self && self->handlers.onClosed) self->handlers.onClosed("not a ws:// address");
          },
          life.Ref());
      return;
    }
    state = State::kOpening;
    const std::uint64_t gen = ++generation;
    conn = std::make_shared<Conn>(pump->Io().io);
    conn->ws.read_message_max(options.maxMessageBytes);
    std::weak_ptr<Impl> weak = weak_from_this();
    // One timer covers resolving, connecting and the handshake together; Opened cancels it.
    openTimer = pump->Loop().CallLater(
        options.openLimit,
        [weak, gen] {
          auto self = weak.lock();
          if (!self || gen != self->generation || self->state != State::kOpening) return;
          // Cleared first, so End does not cancel the timer that is just firing.
          self->openTimer = 0;
          self->End("no connection within the time limit", true);
        },
        life.Ref());
    auto c = conn;
    auto self = shared_from_this();
    const std::string hostHeader = host + ":" + port;
    // Each step starts the next from its completion, and checks Current before the error, since a
    // connection that was ended also completes with one. Holding `self` keeps Impl alive until the
    // last completion has run.
    c->resolver.async_resolve(
        host, port,
        [self, c, gen, hostHeader, target](beast::error_code ec, tcp::resolver::results_type res) {
          if (!self->Current(gen)) return;
          if (ec) return self->End("cannot resolve: " + ec.message(), true);
          beast::get_lowest_layer(c->ws).async_connect(
              res, [self, c, gen, hostHeader, target](beast::error_code ec2, const tcp::endpoint&) {
                if (!self->Current(gen)) return;
                if (ec2) return self->End("cannot connect: " + ec2.message(), true);
                // Sends small messages at once instead of letting TCP gather them.
                beast::get_lowest_layer(c->ws).socket().set_option(tcp::no_delay(true));
                c->ws.async_handshake(hostHeader, target, [self, c, gen](beast::error_code ec3) {
                  if (!self->Current(gen)) return;
                  if (ec3) return self->End("handshake failed: " + ec3.message(), true);
                  self->Opened(gen);
                });
              });
        });
  }

  void Opened(std::uint64_t gen) {
    state = State::kOpen;
    if (openTimer != 0) pump->Loop().Cancel(openTimer);
    openTimer = 0;
    conn->ws.binary(true);
    // Reading starts before onOpen runs, because that handler may close or reopen the socket, and
    // `conn` would then be null or another connection.
    Read(gen);
    if (handlers.onOpen) {
      auto onOpen = handlers.onOpen;
      onOpen();
    }
  }

  void Read(std::uint64_t gen) {
    auto c = conn;
    auto self = shared_from_this();
    c->ws.async_read(c->buffer, [self, c, gen](beast::error_code ec, std::size_t) {
      if (!self->Current(gen)) return;
      if (ec)
        return self->End(ec == websocket::error::closed ? "closed by the peer" : ec.message(),
                         true);
      // The message is copied out and the buffer emptied before the handler runs, so the next read
      // starts clean.
      std::string bytes = beast::buffers_to_string(c->buffer.data());
      c->buffer.consume(c->buffer.size());
      if (self->handlers.onMessage) {
        auto onMessage = self->handlers.onMessage;
        onMessage(std::move(bytes));
      }
      // Checked again because the handler may have closed or replaced the connection.
      if (self->Current(gen)) self->Read(gen);
    });
  }

  // Sends one message at a time, as Beast allows only one write in flight; each completion calls
  // this again until the queue is empty.
  void Write() {
    if (writing || queue.empty() || state != State::kOpen) return;
    writing = true;
    auto c = conn;
    // The bytes must stay in place until the write completes, so they move into the block the
    // completion holds.
    c->writing = std::move(queue.front());
    queue.pop_front();
    const std::uint64_t gen = generation;
    auto self = shared_from_this();
    c->ws.async_write(asio::buffer(c->writing), [self, c, gen](beast::error_code ec, std::size_t) {
      // Comes before `writing` is cleared, or a stale completion could clear the flag of a newer
      // connection and let two writes overlap.
      if (!self->Current(gen)) return;
      self->writing = false;
      if (ec) return self->End("write failed: " + ec.message(), true);
      self->Write();
    });
  }
};

// The pump is kept as a plain pointer and must outlive the socket.
WebSocket::WebSocket(IoPump& pump, Options options) : impl_(std::make_shared<Impl>()) {
  impl_->pump = &pump;
  impl_->options = options;
}

WebSocket::~WebSocket() { impl_->End("", false); }

void WebSocket::SetHandlers(Handlers handlers) { impl_->handlers = std::move(handlers); }

void WebSocket::Open(const std::string& url) { impl_->Open(url); }

bool WebSocket::Send(std::string bytes) {
  if (impl_->state != State::kOpen) return false;
  // The message in flight is not counted: with maxQueued 2048, up to 2049 can be outstanding.
  if (impl_->queue.size() >= impl_->options.maxQueued) return false;
  impl_->queue.push_back(std::move(bytes));
  impl_->Write();
  return true;
}

void WebSocket::Close() {
  auto& i = *impl_;
  // Does not go through End, which would close the socket before the close frame could leave.
  // Raising the generation here silences the pending read.
  if (i.state == State::kOpen && !i.writing) {
    // A polite close frame; the stream stays alive in the completion until it is done.
    auto c = i.conn;
    ++i.generation;
    i.state = State::kClosed;
    i.queue.clear();
    i.conn.reset();
    c->ws.async_close(websocket::close_code::normal, [c](beast::error_code) {
      beast::error_code ignored;
      beast::get_lowest_layer(c->ws).socket().close(ignored);
    });
    return;
  }
  i.End("", false);
}

void WebSocket::Abort() {
  if (impl_->state == State::kClosed) return;
  impl_->Cut();  // the pending operation fails and ends the connection with onClosed
}

WebSocket::State WebSocket::GetState() const { return impl_->state; }

std::size_t WebSocket::Outgoing() const { return impl_->queue.size() + (impl_->writing ? 1 : 0); }

}  // namespace platform
