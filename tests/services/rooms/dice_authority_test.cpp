// The service's dice at a table with an entry fee: devices cannot send a roll, the
// service draws on request, and the seed revealed at the end replays every roll.
#include "rooms/dice_authority.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "room_rig.h"

namespace rooms::test {
namespace {

// The pointer leads into `props` and is valid only as long as that vector is.
const Property* Find(const std::vector<Property>& props, const std::string& key) {
  for (const auto& p : props)
    if (p.key == key) return &p;
  return nullptr;
}

// A two-seat table with an entry fee of 10, created by a and joined by b. `rig` must stay the
// first member, since the initializer of `a` already uses it. The Joined answer is kept for the
// properties published at creation, and both inboxes are cleared so that tests see only what
// follows.
struct PaidTable {
  RoomRig rig;
  ConnId a = rig.Connect("a");
  ConnId b;
  Joined joined;
  PaidTable() {
    rig.Send(a, Named("paid", 2, {{"pc", "10", true}}));
    joined = *rig.Take<Joined>(a);
    b = rig.Guest("b", "paid");
    rig.Clear(a);
    rig.Clear(b);
  }
};

TEST(DiceAuthority, ForgedRollsAtAPaidTableAreRefused) {
  PaidTable t;
  // The payload is value;seat, so "6;0" claims a six for seat 0 under the event code the service
  // uses for a person's roll.
  t.rig.Send(t.a, SendEvent{50, Receivers::kAll, false, "6;0"});
  EXPECT_EQ(t.rig.LastError(t.a), ErrorCode::kForbiddenAtPaidTable);
  t.rig.Send(t.a, SendCall{"SyncBotRoll", Receivers::kAll, false, "6;1"});
  EXPECT_EQ(t.rig.LastError(t.a), ErrorCode::kForbiddenAtPaidTable);
  EXPECT_TRUE(t.rig.out.got[t.b].empty()) << "nothing forged reached the other device";
  // The stake is fixed once the table is paid.
  t.rig.Send(t.a, SetProperties{{{"pc", "0", true}}});
  EXPECT_EQ(t.rig.LastError(t.a), ErrorCode::kBadProperty);

  // A free table keeps the devices' own rolls.
  RoomRig free;
  // Without the "pc" property the table has no fee.
  const ConnId f = free.Host("f", Named("free"));
  free.Send(f, SendEvent{50, Receivers::kAll, false, "6;0"});
  EXPECT_TRUE(free.Take<EventDelivery>(f));
}

TEST(DiceAuthority, OnlyTheSeatsRollerAndTheMasterForComputerSeatsMayAsk) {
  PaidTable t;
  // The first roll for seat 1 makes it b's, so the same request from a is then refused as taken.
  t.rig.Send(t.b, RollRequest{1, false});
  EXPECT_TRUE(t.rig.Take<EventDelivery>(t.a));
  t.rig.Send(t.a, RollRequest{1, false});
  EXPECT_EQ(t.rig.LastError(t.a), ErrorCode::kSeatTaken);
  // Computer seats are asked for by the master, here a as the table's creator; b is refused
  // although the seat is unused.
  t.rig.Send(t.b, RollRequest{2, true});
  EXPECT_EQ(t.rig.LastError(t.b), ErrorCode::kNotMaster);
  t.rig.Send(t.a, RollRequest{2, true});
  auto bot = t.rig.Take<CallDelivery>(t.b);
  ASSERT_TRUE(bot);
  EXPECT_EQ(bot->method, "SyncBotRoll");
  EXPECT_EQ(bot->sender, 1);
  // The drawn value is unpredictable, so only the rest is compared: "4;2" leaves ";2".
  EXPECT_EQ(bot->payload.substr(1), ";2");
}

// A master switch while a computer roll is on its way: the new master, which has not yet
// received it, asks again; the service draws nothing more for that turn, and the next
// computer roll (asked with the roll received) is drawn as usual.
TEST(DiceAuthority, AComputerRollAskedBeforeTheLastOneArrivedIsNotDrawnAgain) {
  RoomRig rig;
  const ConnId a = rig.Connect("a");
  rig.Send(a, Named("paid", 3, {{"pc", "10", true}}));
  ASSERT_TRUE(rig.Take<Joined>(a));
  const ConnId b = rig.Guest("b", "paid");
  // The third field is how many computer rolls the asker has received. This first one is drawn
  // with 0, and a leaves before b has reported receiving it.
  rig.Send(a, RollRequest{2, true, 0});
  rig.Send(a, LeaveRoom{});
  ASSERT_TRUE(rig.Take<MasterSwitched>(b));
  // Counts all record entries, not only rolls; taking `before` after the master switch leaves just
  // the new draws in the difference.
  auto rolls = [&] { return rig.service.FindRecord("paid")->entries.size(); };
  const std::size_t before = rolls();
  struct Case {
    std::optional<std::uint32_t> received;
    std::optional<ErrorCode> refused;
  };
  // One computer roll exists already. Received 0 is behind it and refused; 1 is up to date and
  // draws the second; 1 again is now behind; 2 draws the third. A request without a count is drawn
  // unchecked. That makes three draws.
  const Case cases[] = {{0, ErrorCode::kRollOnItsWay},
                        {1, std::nullopt},
                        {1, ErrorCode::kRollOnItsWay},
                        {2, std::nullopt},
                        {std::nullopt, std::nullopt}};
  std::size_t drawn = 0;
  for (const Case& c : cases) {
    // Clears the previous case's answers, so an old roll or error cannot satisfy this one.
    rig.Clear(b);
    rig.Send(b, RollRequest{2, true, c.received});
    if (c.refused) {
      EXPECT_EQ(rig.LastError(b), c.refused) << c.received.value_or(99);
      EXPECT_FALSE(rig.Take<CallDelivery>(b)) << "no second roll for one turn";
    } else {
      ++drawn;
      const auto roll = rig.Take<CallDelivery>(b);
      ASSERT_TRUE(roll) << c.received.value_or(99);
      // After the switch b is the master, and the computer roll carries b's member number.
      EXPECT_EQ(roll->sender, 2);
    }
  }
  EXPECT_EQ(rolls(), before + drawn);
}

TEST(DiceAuthority, TheRevealedSeedMatchesTheHashAndReplaysEveryRoll) {
  PaidTable t;
  RoomRig& rig = t.rig;
  const Property* hash = Find(t.joined.properties, "diceHash");
  ASSERT_NE(hash, nullptr) << "the hash is published before any roll";
  std::vector<std::string> seen;
  // The turns repeat in threes: a rolls for seat 0, b for seat 2, and a asks for computer seat 1.
  // Sixty turns give twenty of each, and each roll is read from the other member's inbox.
  for (int turn = 0; turn < 60; ++turn) {
    if (turn % 3 == 2) {
      rig.Send(t.a, RollRequest{1, true});
      auto call = rig.Take<CallDelivery>(t.b);
      ASSERT_TRUE(call);
      seen.push_back("computer:" + call->payload);
    } else {
      const ConnId who = turn % 3 == 0 ? t.a : t.b;
      const std::uint8_t seat = turn % 3 == 0 ? 0 : 2;
      rig.Send(who, RollRequest{seat, false});
      auto e = rig.Take<EventDelivery>(who == t.a ? t.b : t.a);
      ASSERT_TRUE(e);
      EXPECT_EQ(e->code, 50);
      seen.push_back("person:" + e->payload);
    }
    rig.Clear(t.a);
    rig.Clear(t.b);
    rig.clock.Advance(100);
  }
  rig.Send(t.a, EndTable{});
  auto revealed = rig.Take<PropertiesChanged>(t.b);
  ASSERT_TRUE(revealed);
  const Property* seedProp = Find(revealed->properties, "diceSeed");
  ASSERT_NE(seedProp, nullptr);
  // With the seed revealed a further roll could be computed in advance, so the ended table must
  // refuse it.
  rig.Send(t.b, RollRequest{2, false});
  EXPECT_EQ(rig.LastError(t.b), ErrorCode::kTableEnded);

  // Anyone holding the record and the seed can check both.
  auto seed = DiceAuthority::SeedFromHex(seedProp->value);
  ASSERT_TRUE(seed);
  std::uint8_t h[32];
  // The published hash is an unkeyed 32-byte crypto_generichash over the raw seed bytes, not over
  // their hex text.
  crypto_generichash(h, sizeof h, seed->data(), seed->size(), nullptr, 0);
  EXPECT_EQ(DiceAuthority::Hex(h, sizeof h), hash->value);

  rig.Send(t.b, QueryRecord{"paid"});
  auto record = rig.Take<Record>(t.b);
  ASSERT_TRUE(record);
  const auto json = nlohmann::json::parse(record->json);
  EXPECT_EQ(json["seed"], seedProp->value);
  EXPECT_EQ(json["entryFee"], 10);
  // One authority replays the entries in recorded order, with the same kind of call as the
  // original; skipping or swapping a roll could change the values after it.
  DiceAuthority replay(*seed);
  std::vector<std::string> replayed;
  for (const auto& entry : json["entries"]) {
    if (entry["what"] != "roll") continue;
    const std::string detail = entry["detail"];
    const bool computer = detail.rfind("computer:", 0) == 0;
    // In "person:4;2" the seat is what follows the semicolon. The value 4 is not read from the
    // record but drawn again and compared.
    const int seat = std::stoi(detail.substr(detail.find(';') + 1));
    const int value = computer ? replay.RollComputer() : replay.RollPerson(seat);
    replayed.push_back(std::string(computer ? "computer:" : "person:") + std::to_string(value) +
                       ";" + std::to_string(seat));
    EXPECT_EQ(replayed.back(), detail);
  }
  // `seen` was collected from the deliveries, so this ties the record to what the players were
  // actually shown.
  EXPECT_EQ(replayed, seen);

  const ConnId stranger = rig.Connect("stranger");
  // Someone who was not at the table gets kRoomNotFound although the record exists.
  rig.Send(stranger, QueryRecord{"paid"});
  EXPECT_EQ(rig.LastError(stranger), ErrorCode::kRoomNotFound);
}

TEST(DiceAuthority, APersonRollsSixOnlyOnTheForcedSchedule) {
  DiceAuthority dice(DiceAuthority::FreshSeed());
  int sinceSix = 0;
  bool first = true;
  int counts[7] = {};
  for (int roll = 0; roll < 3000; ++roll) {
    const int v = dice.RollPerson(0);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    ++counts[v];
    // Counts the current roll as well, so a first six on the fourth roll gives 4.
    ++sinceSix;
    if (v == 6) {
      // The first six is the 4th to 8th roll, each later one the 4th to 7th after.
      EXPECT_GE(sinceSix, 4);
      EXPECT_LE(sinceSix, first ? 8 : 7);
      first = false;
      sinceSix = 0;
    }
    // Catches a six that never comes, which the checks inside the branch above would not notice.
    EXPECT_LE(sinceSix, 8) << "a six is overdue";
  }
  // Sixes are at least 4 rolls apart, so at most 750 of the 3000; the other 2250 or more average
  // at least 450 for each value, which leaves room for chance above 300.
  for (int v = 1; v <= 5; ++v) EXPECT_GT(counts[v], 300) << v;
}

TEST(DiceAuthority, TheRecordOutlivesItsRoom) {
  PaidTable t;
  t.rig.Send(t.a, RollRequest{0, false});
  t.rig.Send(t.a, LeaveRoom{});
  t.rig.Send(t.b, LeaveRoom{});
  // Two minutes on the rig's clock let the empty room expire, after which only the record can be
  // found.
  t.rig.Wait(120000, {t.a, t.b});
  EXPECT_EQ(t.rig.service.FindRoom("paid"), nullptr);
  const TableRecord* record = t.rig.service.FindRecord("paid");
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->seed.empty()) << "the seed is revealed when the last member goes";
  // The key is the member number, 2 for the second to join, not a seat: b never rolled here and is
  // still listed.
  EXPECT_EQ(record->players.at(2), "b");
}

}  // namespace
}  // namespace rooms::test
