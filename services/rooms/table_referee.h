// The referee of a paid table: it follows the table's messages in relay order and
// decides the table's places the way the devices do, so the service reports the
// result itself instead of trusting any one device. The service feeds it and asks it
// for the places; how the game is played is the referee's business (MakeLudoReferee).
//
// A referee never sends anything to the table. Calls come on the service's strand and
// must return quickly; a referee copes with any payload a member can send.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rooms {

struct RefereeTable {
  std::string room;
  // The session's seats in its order: player ids, "_BOT<slot>" for a computer seat.
  std::vector<std::string> seats;
  std::map<std::string, std::string> properties;
  std::map<std::uint16_t, std::string> members;  // member number: nickname
  std::uint16_t master = 0;
  std::int64_t nowMs = 0;  // the service's clock when the table starts
};

class TableReferee {
 public:
  struct Outcome {
    std::vector<int> places;           // session seats in place order
    std::vector<std::int64_t> points;  // by session seat; empty outside leagues
    bool tie = false;                  // the first places are equal (hand cricket)
  };

  virtual ~TableReferee() = default;
  // An event (code > 0) or a named call (code 0) the service relayed from `sender`.
  virtual void OnMessage(std::int64_t nowMs, std::uint16_t sender, int code,
                         const std::string& call, const std::string& payload) = 0;
  virtual void OnProperty(const std::string& key, const std::string& value) = 0;
  virtual void OnMemberJoined(std::uint16_t number, const std::string& nickname) = 0;
  virtual void OnMemberLeft(std::int64_t nowMs, std::uint16_t number) = 0;
  virtual void OnMasterSwitched(std::int64_t nowMs, std::uint16_t master) = 0;
  // The service's clock has moved on.
  virtual void Advance(std::int64_t nowMs) = 0;
  // The table's result once decided.
  virtual std::optional<Outcome> Result() const = 0;
  // Where its game stands, for the log, while it has not decided: why not yet.
  virtual std::string Standing() const { return "its game has not ended"; }
};

using RefereeFactory = std::function<std::unique_ptr<TableReferee>(const RefereeTable&)>;

}  // namespace rooms
