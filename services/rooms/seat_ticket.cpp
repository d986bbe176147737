// A ticket is base64 (URL alphabet, no padding) of: the fields, each a u8 length and its
// bytes (node, room, player, the request byte, the expiry as decimal text, a 16-byte nonce),
// then the 32-byte HMAC-SHA-512/256 of all of them under the cluster key.
#include "rooms/seat_ticket.h"

#include <sodium.h>

#include <charconv>
#include <cstring>
#include <vector>

namespace rooms {
namespace {

// Issues and redeems signed seat grants that work once. Issue packs the fields with Put and
// appends a MAC over them; Take decodes the text, checks the MAC before Get parses anything, then
// compares the grant with the caller's node, player and time. Issue stores nothing, so the two
// ends need only the same secret. The state that changes is the pair of nonce indexes, which Take
// alone prunes and fills.
constexpr std::size_t kNonceBytes = 16;

// The length goes into one byte, so a field may hold at most 255 bytes; a longer one would store
// its size modulo 256 and misalign every field after it.
void Put(std::string& out, const std::string& field) {
  out.push_back(static_cast<char>(field.size()));
  out += field;
}

// On short input this returns false and leaves `at` and `field` as they were. With 5 bytes in all
// and `at` 2, a length byte of 3 fails, since only 5 - 2 - 1 = 2 bytes follow it.
bool Get(const std::string& in, std::size_t& at, std::string& field) {
  if (at >= in.size()) return false;
  const std::size_t n = static_cast<unsigned char>(in[at]);
  if (in.size() - at - 1 < n) return false;
  field = in.substr(at + 1, n);
  at += 1 + n;
  return true;
}

}  // namespace

SeatTickets::SeatTickets(const std::string& secret, std::int64_t lifetimeMs)
    : lifetimeMs_(lifetimeMs) {
  // The key is the secret's hash, so any secret length gives a full-strength key.
  crypto_generichash(key_, sizeof key_, reinterpret_cast<const unsigned char*>(secret.data()),
                     secret.size(), nullptr, 0);
}

SeatTickets::~SeatTickets() { sodium_memzero(key_, sizeof key_); }

std::string SeatTickets::Issue(const std::string& node, const std::string& room,
                               const std::string& player, std::uint8_t request,
                               std::int64_t nowMs) const {
  std::string body;
  Put(body, node.substr(0, 255));
  Put(body, room.substr(0, 255));
  Put(body, player.substr(0, 255));
  Put(body, std::string(1, static_cast<char>(request)));
  Put(body, std::to_string(nowMs + lifetimeMs_));
  std::string nonce(kNonceBytes, '\0');
  randombytes_buf(nonce.data(), nonce.size());
  Put(body, nonce);
  unsigned char mac[crypto_auth_BYTES];
  crypto_auth(mac, reinterpret_cast<const unsigned char*>(body.data()), body.size(), key_);
  body.append(reinterpret_cast<const char*>(mac), sizeof mac);
  std::string out(sodium_base64_ENCODED_LEN(body.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                  '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(body.data()),
                    body.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // The encoded length macro counts the terminating NUL, which must not stay in the string.
  out.resize(std::strlen(out.c_str()));
  return out;
}

SeatTickets::Checked SeatTickets::Take(const std::string& ticket, const std::string& node,
                                       const std::string& player, std::int64_t nowMs) {
  // A nonce is forgotten only once its ticket would be refused as expired. Both tests are strict:
  // a ticket expiring at 1000 is still accepted at 1000, and its nonce is kept until 1001.
  while (!usedByExpiry_.empty() && usedByExpiry_.begin()->first < nowMs) {
    used_.erase(usedByExpiry_.begin()->second);
    usedByExpiry_.erase(usedByExpiry_.begin());
  }
  // Every early return below leaves the default refusal, kForged.
  Checked out;
  if (ticket.empty() || ticket.size() > 4096) return out;
  std::vector<unsigned char> raw(ticket.size());
  std::size_t len = 0;
  if (sodium_base642bin(raw.data(), raw.size(), ticket.data(), ticket.size(), nullptr, &len,
                        nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      len <= crypto_auth_BYTES)
    return out;
  const std::size_t bodyLen = len - crypto_auth_BYTES;
  if (crypto_auth_verify(raw.data() + bodyLen, raw.data(), bodyLen, key_) != 0) return out;
  const std::string body(reinterpret_cast<const char*>(raw.data()), bodyLen);
  SeatGrant g;
  std::string request, expires, nonce;
  std::size_t at = 0;
  if (!Get(body, at, g.node) || !Get(body, at, g.room) || !Get(body, at, g.player) ||
      !Get(body, at, request) || !Get(body, at, expires) || !Get(body, at, nonce) ||
      at != body.size() || request.size() != 1 || nonce.size() != kNonceBytes)
    return out;
  const auto parsed = std::from_chars(expires.data(), expires.data() + expires.size(), g.expiresMs);
  if (parsed.ec != std::errc() || parsed.ptr != expires.data() + expires.size()) return out;
  g.request = static_cast<std::uint8_t>(request[0]);
  // The order picks the reason reported when several apply. Only the last branch spends the nonce,
  // so a ticket shown at the wrong node or by the wrong player remains usable.
  if (g.node != node) {
    out.refusal = Refusal::kOtherNode;
  } else if (g.player != player) {
    out.refusal = Refusal::kOtherPlayer;
  } else if (g.expiresMs < nowMs) {
    out.refusal = Refusal::kExpired;
  } else if (used_.count(nonce) != 0) {
    out.refusal = Refusal::kUsed;
  } else {
    // Both indexes must gain the nonce together, or pruning would miss it.
    used_.emplace(nonce, g.expiresMs);
    usedByExpiry_.emplace(g.expiresMs, nonce);
    out.grant = std::move(g);
  }
  return out;
}

const char* SeatTickets::Why(Refusal r) {
  switch (r) {
    case Refusal::kForged:
      return "not a ticket of this cluster";
    case Refusal::kUsed:
      return "already used";
    case Refusal::kExpired:
      return "expired";
    case Refusal::kOtherPlayer:
      return "another player's";
    case Refusal::kOtherNode:
      return "for another node";
  }
  return "refused";
}

}  // namespace rooms
