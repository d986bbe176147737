/*
 * Brings peer addresses, the configured proxy list and the forwarded header to one spelling, so
 * that addresses can be compared as plain strings. Whatever doesn't parse as an IP address becomes
 * an empty string.
 */
#include "common/forwarded.h"

#include <boost/asio/ip/address.hpp>

namespace svc {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Canonical(std::string_view s) {
  if (s.empty() || s.size() > 64) return {};
  boost::system::error_code ec;
  const auto a = boost::asio::ip::make_address(std::string(s), ec);
  if (ec) return {};
  // An IPv4 client seen through an IPv6 socket counts as the IPv4 address.
  if (a.is_v6() && a.to_v6().is_v4_mapped())
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6()).to_string();
  return a.to_string();
}

}  // namespace

// Empty entries are skipped, so "a,,b" is read as two. At the first bad entry it stops with up to
// 64 characters of it in `bad`, and `out` keeps those read before.
bool ParseTrustedProxies(std::string_view list, std::vector<std::string>* out, std::string* bad) {
  out->clear();
  while (!list.empty()) {
    const auto comma = list.find(',');
    const std::string_view entry = Trim(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (entry.empty()) continue;
    std::string address = Canonical(entry);
    if (address.empty()) {
      *bad = std::string(entry.substr(0, 64));
      return false;
    }
    out->push_back(std::move(address));
  }
  return true;
}

// The entries in `trusted` must already be canonical, as ParseTrustedProxies leaves them; only the
// peer is converted here.
bool TrustedPeer(const std::string& peer, const std::vector<std::string>& trusted) {
  if (trusted.empty()) return false;
  const std::string p = Canonical(peer);
  for (const auto& t : trusted)
    if (t == p) return true;
  return false;
}

// Takes the last entry, the one added by the nearest proxy; earlier ones may come from the client
// itself.
std::string ForwardedClient(std::string_view header) {
  const auto comma = header.rfind(',');
  return Canonical(Trim(comma == std::string_view::npos ? header : header.substr(comma + 1)));
}

}  // namespace svc
