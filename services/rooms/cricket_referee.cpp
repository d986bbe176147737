/*
 * Mirrors a hand-cricket table in the engine's match object, which alone holds the innings, totals
 * and result. OnMessage feeds it the toss and each closed ball, OnMemberLeft turns a departure
 * into a forfeit, and Result translates the match's outcome into places and points. The member map
 * links the number in a departure to a player id, so it has to follow every join.
 */
#include "rooms/cricket_referee.h"

#include <stdexcept>

#include "cricket/cricket_messages.h"
#include "cricket/hand_cricket_match.h"
#include "rooms/table_keys.h"

namespace rooms {
namespace {

class CricketReferee final : public TableReferee {
 public:
  explicit CricketReferee(const RefereeTable& table)
      : seats_(table.seats), members_(table.members) {
    if (seats_.size() != 2) throw std::invalid_argument("a hand-cricket table has two seats");
    auto kind = table.properties.find(kTableKindKey);
    league_ = kind != table.properties.end() && kind->second == "league";
  }

  void OnMessage(std::int64_t, std::uint16_t sender, int code, const std::string& call,
                 const std::string& payload) override {
    if (sender != 0) return;  // only the service's own calls carry the table's play
    const auto m = cricket::ParseCricketMessage(match::TableMessage{0, code, call, payload});
    if (!m) return;
    if (m->call == cricket::CricketCall::kStartGameForAll) {
      match_.Toss(m->seat);
    } else if (m->call == cricket::CricketCall::kShowResult &&
               m->ball == match_.BallsPlayed() + 1) {
      // Only the next ball counts: with 3 balls closed, ball 4 is taken, while a repeated 3 or an
      // early 5 is ignored.
      match_.ResolveBall(m->numbers[0], m->numbers[1]);
    }
  }
  void OnProperty(const std::string&, const std::string&) override {}
  void OnMemberJoined(std::uint16_t number, const std::string& nickname) override {
    members_[number] = nickname;
  }
  void OnMemberLeft(std::int64_t, std::uint16_t number) override {
    auto it = members_.find(number);
    if (it == members_.end()) return;
    // Nicknames are "|" + the proven player id.
    const std::string id = it->second.substr(it->second.find('|') + 1);
    // A departing spectator matches no seat and changes nothing. Without a '|' in the nickname,
    // npos + 1 is 0 and the whole nickname is compared.
    for (std::size_t seat = 0; seat < seats_.size(); ++seat)
      if (seats_[seat] == id) match_.Forfeit(static_cast<int>(seat));
  }
  void OnMasterSwitched(std::int64_t, std::uint16_t) override {}
  void Advance(std::int64_t) override {}

  std::optional<Outcome> Result() const override {
    const auto& r = match_.Result();
    if (!r) return std::nullopt;
    Outcome o;
    o.tie = r->winner < 0;
    // A tie has a negative winner and so falls to seat order {0, 1}; only a win by seat 1 swaps
    // the places.
    o.places = r->winner == 1 ? std::vector<int>{1, 0} : std::vector<int>{0, 1};
    // Points stay in seat order, unlike places.
    if (league_) o.points = {r->totals[0], r->totals[1]};
    return o;
  }
  std::string Standing() const override {
    return "innings " + std::to_string(match_.Innings()) + ", " +
           std::to_string(match_.BallsPlayed()) + " balls closed";
  }

 private:
  std::vector<std::string> seats_;
  std::map<std::uint16_t, std::string> members_;
  bool league_ = false;
  cricket::HandCricketMatch match_;
};

}  // namespace

std::unique_ptr<TableReferee> MakeCricketReferee(const RefereeTable& table) {
  return std::make_unique<CricketReferee>(table);
}

}  // namespace rooms
