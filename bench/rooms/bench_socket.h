// What the room service's load clients share: one WebSocket connection on one thread's
// io_context (no strand, no polymorphic executor on the generator's path), its hello, a
// queue of frames written one at a time, and a read loop. `Client` has OnFrame() (buf_
// holds the frame) and Fail(what).
#pragma once

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "rooms/wire.h"

namespace bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

inline std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

using Socket = tcp::socket::rebind_executor<asio::io_context::executor_type>::other;
using Timer = asio::basic_waitable_timer<std::chrono::steady_clock,
                                         asio::wait_traits<std::chrono::steady_clock>,
                                         asio::io_context::executor_type>;

template <class Client>
class BenchSocket : public std::enable_shared_from_this<Client> {
 protected:
  BenchSocket(asio::io_context& io, tcp::endpoint server)
      : ws_(io.get_executor()), timer_(io.get_executor()), server_(server) {}

  // Connects, says `hello`, then reads until the connection ends.
  void Connect(rooms::Hello hello) {
    ws_.next_layer().async_connect(
        server_, [self = this->shared_from_this(), hello = std::move(hello)](beast::error_code ec) {
          if (ec) return self->Fail("connect");
          self->ws_.next_layer().set_option(tcp::no_delay(true));
          self->ws_.async_handshake("127.0.0.1", "/", [self, hello](beast::error_code ec2) {
            if (ec2) return self->Fail("handshake");
            self->ws_.binary(true);
            self->Send(hello);
            self->Read();
          });
        });
  }
  void Send(const rooms::ClientFrame& f) {
    queue_.push_back(std::make_shared<rooms::Bytes>(rooms::Encode(f)));
    if (queue_.size() == 1) Write();
  }

  beast::websocket::stream<Socket> ws_;
  Timer timer_;
  tcp::endpoint server_;
  beast::flat_buffer buf_;

 private:
  void Write() {
    ws_.async_write(asio::buffer(*queue_.front()),
                    [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                      if (ec) return self->Fail("write");
                      self->queue_.pop_front();
                      if (!self->queue_.empty()) self->Write();
                    });
  }
  void Read() {
    ws_.async_read(buf_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->Fail("read");
      self->OnFrame();
      self->buf_.consume(self->buf_.size());
      self->Read();
    });
  }

  std::deque<std::shared_ptr<rooms::Bytes>> queue_;
};

}  // namespace bench
