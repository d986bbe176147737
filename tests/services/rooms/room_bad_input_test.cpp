// The room rules on the manual clock against the bad input a service meets: other rooms'
// members, forged ids, floods, silence, wrong speakers and too many connections.
#include <gtest/gtest.h>

#include "room_rig.h"
#include "rooms/room_service.h"

namespace rooms::test {
namespace {

// ---- bad input ----

TEST(RoomService, AMemberOfAnotherRoomCannotReachThisOne) {
  Table3 t;
  const ConnId stranger = t.rig.Host("s", Named("other"));
  t.rig.Send(stranger, SendEvent{50, Receivers::kAll, false, "6;0"});
  for (ConnId id : {t.a, t.b, t.c}) EXPECT_TRUE(t.rig.out.got[id].empty());
}

// The others see the display name a device chose with the id its token proved in place of
// the id it wrote, on a rejoin too, so no member can make the devices seat it as another.
// An id the devices would take for a computer seat's, or a nickname too long once stamped,
// is refused at the hello.
TEST(RoomService, ARelayedNicknameCarriesTheProvenIdWhateverTheDeviceWrote) {
  struct Nick {
    std::string wrote;
    std::string seen;
  };
  for (const Nick& n : {Nick{"Mallory|P1", "Mallory|X9"}, Nick{"Mallory", "Mallory|X9"},
                        Nick{"", "|X9"}, Nick{"A|B|C", "A|X9"}, Nick{"|_BOT1", "|X9"}}) {
    SCOPED_TRACE(n.wrote);
    RoomRig rig;
    const ConnId host = rig.Host("P1", Named("t"));
    const ConnId x = rig.next++;
    ASSERT_TRUE(rig.service.Open(x, "127.0.0.1"));
    rig.Send(x, Hello{kProtocolVersion, "X9", "good", n.wrote, "", 0});
    ASSERT_TRUE(rig.Take<Welcome>(x));
    rig.Send(x, JoinRoom{"t"});
    const auto joined = rig.Take<Joined>(x);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->members.back().nickname, n.seen);
    const auto arrived = rig.Take<MemberJoined>(host);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->member.nickname, n.seen);
    // Back after a lost connection with another forged id.
    const std::string ticket = rig.service.FindRoom("t")->members.at(2).ticket;
    rig.service.Closed(x);
    const ConnId back = rig.next++;
    ASSERT_TRUE(rig.service.Open(back, "127.0.0.1"));
    rig.Send(back, Hello{kProtocolVersion, "X9", "good", "Eve|P1", ticket, 0});
    ASSERT_TRUE(rig.Take<Joined>(back));
    EXPECT_EQ(rig.Take<MemberJoined>(host)->member.nickname, "Eve|X9");
  }
  RoomRig rig;
  struct Bad {
    const char* player;
    std::string nickname;
  };
  for (const Bad& bad : {Bad{"_BOT1", "n|_BOT1"}, Bad{"P_BOT", "n|P_BOT"}, Bad{"a|b", "n|a|b"},
                         Bad{"P1234567", std::string(120, 'n')}}) {
    const ConnId id = rig.next++;
    ASSERT_TRUE(rig.service.Open(id, "127.0.0.1"));
    rig.Send(id, Hello{kProtocolVersion, bad.player, "good", bad.nickname, "", 0});
    EXPECT_EQ(rig.LastError(id), ErrorCode::kAuthFailed) << bad.player;
    EXPECT_TRUE(rig.out.closed.count(id)) << bad.player;
  }
}

TEST(RoomService, RoomNamesAndNicknamesOfAnyBytesAreJustBytes) {
  RoomRig rig;
  std::string name;
  for (int i = 0; i < 64; ++i) name.push_back(static_cast<char>(i * 4));
  const ConnId a = rig.Host("a", Named(name, 4, {{std::string("\xFF\x00k", 3), "\x01", true}}));
  const ConnId b = rig.Connect("b");
  rig.Send(b, Hello{});  // ignored: already said
  rig.Send(b, JoinRoom{name});
  auto joined = rig.Take<Joined>(b);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->room, name);
  rig.Send(b, SendEvent{51, Receivers::kOthers, false, std::string("\0\xFF", 2)});
  EXPECT_EQ(rig.Take<EventDelivery>(a)->payload, std::string("\0\xFF", 2));
}

TEST(RoomService, AFlooderIsDroppedAndTheRoomGoesOn) {
  Table3 t;
  RoomRig& rig = t.rig;
  for (int i = 0; i < 200; ++i) rig.Send(t.c, SendEvent{51, Receivers::kOthers, false, "x"});
  EXPECT_TRUE(rig.out.closed.count(t.c));
  EXPECT_EQ(rig.All<Error>(t.c).back().code, ErrorCode::kRateLimited);
  auto left = rig.Take<MemberLeft>(t.a);
  ASSERT_TRUE(left) << "a flooder gets no time-to-live";
  EXPECT_EQ(left->number, 3);
  rig.Clear(t.b);
  rig.Send(t.a, SendEvent{172, Receivers::kOthers, false, "on"});
  EXPECT_EQ(rig.Take<EventDelivery>(t.b)->payload, "on");
  // A steady sender under the rate is never dropped.
  for (int i = 0; i < 400; ++i) {
    rig.clock.Advance(50);
    rig.Send(t.b, SendEvent{51, Receivers::kOthers, false, "x"});
  }
  EXPECT_FALSE(rig.out.closed.count(t.b));
}

TEST(RoomService, SilentClientsAreClosedOnTheClock) {
  RoomRig rig;
  ASSERT_TRUE(rig.service.Open(100, "10.0.0.1"));
  const ConnId talker = rig.Host("a", Named("t"));
  rig.clock.Advance(10000);
  rig.Send(talker, Ping{1});
  rig.service.Tick();
  EXPECT_TRUE(rig.out.closed.count(100)) << "no hello in time";
  EXPECT_FALSE(rig.out.closed.count(talker));
  rig.clock.Advance(30000);
  rig.service.Tick();
  EXPECT_TRUE(rig.out.closed.count(talker)) << "no frame in the idle time";
  EXPECT_FALSE(rig.service.FindRoom("t")->members.at(1).conn) << "away, within its time-to-live";
}

TEST(RoomService, AHelloIsWelcomedOnlyForItsTokensOwner) {
  struct HelloCase {
    const char* player;
    const char* token;
    bool welcomed;
  };
  const HelloCase cases[] = {
      {"victim", "of:victim", true},
      {"victim", "of:attacker", false},  // a live token, of someone else
      {"victim", "of:", false},          // no owner
      {"victim", "of:victim2", false},
      {"attacker", "of:attacker", true},
  };
  RoomRig rig;
  ConnId id = 200;
  for (const HelloCase& c : cases) {
    ASSERT_TRUE(rig.service.Open(++id, "10.0.0.1"));
    rig.Send(id, Hello{kProtocolVersion, c.player, c.token, std::string("n|") + c.player, "", 0});
    if (c.welcomed) {
      const auto w = rig.Take<Welcome>(id);
      ASSERT_TRUE(w) << c.player << " with " << c.token;
      EXPECT_EQ(w->playerId, c.player);
      EXPECT_FALSE(rig.out.closed.count(id));
    } else {
      EXPECT_EQ(rig.LastError(id), ErrorCode::kAuthFailed) << c.player << " with " << c.token;
      EXPECT_TRUE(rig.out.closed.count(id));
    }
  }
}

TEST(RoomService, WrongSpeakersAreRefusedAndClosedBeforeTheirHello) {
  RoomRig rig;
  ASSERT_TRUE(rig.service.Open(100, "10.0.0.1"));
  rig.Send(100, JoinRoom{"x"});
  EXPECT_EQ(rig.LastError(100), ErrorCode::kNotAuthenticated);
  EXPECT_TRUE(rig.out.closed.count(100));

  ASSERT_TRUE(rig.service.Open(101, "10.0.0.1"));
  rig.Send(101, Hello{kProtocolVersion, "p", "bad", "n|p", "", 0});
  EXPECT_EQ(rig.LastError(101), ErrorCode::kAuthFailed);
  EXPECT_TRUE(rig.out.closed.count(101));

  // Hellos of older versions (1: no read count at its end; 2: no sealed cricket numbers)
  // are told why.
  const std::vector<std::vector<std::uint8_t>> olds = {{0x01, 1, 1, 'p', 1, 't', 0, 0},
                                                       {0x01, 2, 1, 'p', 1, 't', 0, 0, 0, 0, 0, 0}};
  for (std::size_t i = 0; i < olds.size(); ++i) {
    const ConnId old = 102 + 1000 * i;
    ASSERT_TRUE(rig.service.Open(old, "10.0.0.1"));
    rig.service.Receive(old, olds[i].data(), olds[i].size());
    auto e = rig.Take<Error>(old);
    ASSERT_TRUE(e) << "version " << i + 1;
    EXPECT_EQ(e->message, "unsupported protocol version");
    EXPECT_TRUE(rig.out.closed.count(old));
  }

  // After the welcome a broken frame is refused and the client stays.
  const ConnId ok = rig.Connect("q");
  const std::uint8_t cut[] = {0x0A, 50};
  rig.service.Receive(ok, cut, sizeof cut);
  EXPECT_EQ(rig.LastError(ok), ErrorCode::kBadFrame);
  const std::uint8_t unknown[] = {0x55};
  rig.service.Receive(ok, unknown, sizeof unknown);
  EXPECT_EQ(rig.LastError(ok), ErrorCode::kUnknownType);
  EXPECT_FALSE(rig.out.closed.count(ok));
}

TEST(RoomService, OneAddressHasBoundedConnectionsAndRooms) {
  Limits limits;
  limits.connectionsPerAddress = 3;
  limits.roomsPerAddress = 2;
  RoomRig rig(limits);
  rig.Host("a", Named("1"));
  rig.Host("b", Named("2"));
  const ConnId c = rig.Connect("c");
  rig.Send(c, Named("3"));
  EXPECT_EQ(rig.LastError(c), ErrorCode::kTooManyRooms);
  EXPECT_FALSE(rig.service.Open(999, "127.0.0.1"));
  EXPECT_TRUE(rig.service.Open(1000, "127.0.0.2"));
}

TEST(RoomService, AnAwayMemberThatMissesTooMuchIsRemoved) {
  Limits limits;
  limits.keptBytes = 4096;
  limits.framesPerSecond = 1e6;
  limits.frameBurst = 1e6;
  RoomRig rig(limits);
  const ConnId a = rig.Host("a", Named("t"));
  const ConnId b = rig.Guest("b", "t");
  rig.service.Closed(b);
  for (int i = 0; i < 10; ++i)
    rig.Send(a, SendEvent{51, Receivers::kOthers, false, std::string(1000, 'x')});
  EXPECT_EQ(rig.service.FindRoom("t")->members.count(2), 0u);
  EXPECT_TRUE(rig.Take<MemberLeft>(a));
}

// The players online: distinct players with a welcomed connection, whatever rooms they
// are in; a connection not yet welcomed is nobody.
TEST(RoomService, PlayersOnlineCountsEachWelcomedPlayerOnce) {
  RoomRig rig;
  auto online = [&](ConnId asker) -> std::optional<std::uint32_t> {
    rig.Send(asker, QueryOnline{});
    auto o = rig.Take<Online>(asker);
    if (!o) return std::nullopt;
    return o->players;
  };
  const ConnId a = rig.Host("a", Named("t"));
  EXPECT_EQ(online(a), 1u);
  const ConnId b = rig.Guest("b", "t");
  const ConnId a2 = rig.Connect("a");  // a second device of a
  ASSERT_TRUE(rig.service.Open(99, "127.0.0.1"));
  EXPECT_EQ(online(b), 2u);
  rig.service.Closed(a);
  EXPECT_EQ(online(b), 2u);
  rig.service.Closed(a2);
  EXPECT_EQ(online(b), 1u);
  rig.service.Receive(99, nullptr, 0);
  rig.Send(99, QueryOnline{});
  EXPECT_FALSE(rig.Take<Online>(99)) << "asked before its hello";
}

}  // namespace
}  // namespace rooms::test
