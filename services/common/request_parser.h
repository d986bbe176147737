// Beast's request parser with the limits the services need on top of its own. Beast bounds
// a request's header, but not the trailer of a chunked body: its fields are stored as they
// come, and one of 64 KiB or more makes the field store throw. Here the trailer counts
// against the header limit (header and trailer together), and a field the store refuses is
// a parse error, never an exception. The read buffer must be bounded as well (see
// RequestBufferLimit), since the parser waits for a whole trailer before it sees a field.
#pragma once

#include <boost/beast/http/parser.hpp>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace svc {

template <class Body>
class BoundedRequestParser final : public boost::beast::http::request_parser<Body> {
 public:
  explicit BoundedRequestParser(std::size_t header_limit) : limit_(header_limit) {
    this->header_limit(static_cast<std::uint32_t>(header_limit));
  }

 private:
  void on_field_impl(boost::beast::http::field name, boost::beast::string_view name_string,
                     boost::beast::string_view value, boost::beast::error_code& ec) override {
    used_ += name_string.size() + value.size() + 4;  // "name: value\r\n"
    if (used_ > limit_) {
      ec = boost::beast::http::error::header_limit;
      return;
    }
    try {
      this->get().insert(name, name_string, value);
    } catch (const std::exception&) {
      ec = boost::beast::http::error::header_limit;
    }
  }

  const std::size_t limit_;
  std::size_t used_ = 0;  // field bytes so far, header and trailer
};

// Room enough in the read buffer for a whole header (or trailer) and a chunk's size line;
// a peer that sends more without an end is refused as over the header limit.
constexpr std::size_t RequestBufferLimit(std::size_t header_limit) { return header_limit + 4096; }

}  // namespace svc
