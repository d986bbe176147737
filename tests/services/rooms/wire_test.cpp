// The frame codec: every client frame survives a round trip, and nothing short,
// long, padded or of an unknown type decodes.
#include "rooms/wire.h"

#include <gtest/gtest.h>

namespace rooms {
namespace {

std::vector<ClientFrame> Samples() {
  CreateRoom create{"12345678", 4,    kFlagOpen | kFlagCleanupOnLeave,
                    120000,     5000, {{"pc", "10", true}, {"m", std::string("a\0b", 3), false}}};
  return {Hello{kProtocolVersion, "42", "tok", "Guest|42", "ticket", 7},
          JoinLobby{},
          ListRooms{},
          JoinRandom{{{"m", "ClassicTwoPlayer10ClassicMode", false}}},
          create,
          JoinRoom{"01234567"},
          LeaveRoom{},
          SetProperties{{{"fp", "1", false}}},
          SetFlags{kFlagVisible},
          SendEvent{51, Receivers::kOthers, true, "2;1;6"},
          SendCall{"SyncNames", Receivers::kOthers, true, "a;b;c;1;2;3"},
          Ping{0xDEADBEEF},
          RollRequest{3, true},
          EndTable{},
          QueryRecord{"room"},
          QueryOnline{},
          ResumeRoom{"room"}};
}

TEST(RoomWire, EveryClientFrameRoundTrips) {
  for (const auto& frame : Samples()) {
    const Bytes b = Encode(frame);
    auto d = DecodeClient(b.data(), b.size());
    ASSERT_TRUE(d.frame) << "type " << int(b[0]);
    EXPECT_EQ(Encode(*d.frame), b) << "type " << int(b[0]);
  }
}

TEST(RoomWire, TruncatedOrPaddedFramesAreRefused) {
  for (const auto& frame : Samples()) {
    Bytes b = Encode(frame);
    for (std::size_t n = 0; n < b.size(); ++n)
      EXPECT_FALSE(DecodeClient(b.data(), n).frame) << "type " << int(b[0]) << " cut to " << n;
    b.push_back(0);
    EXPECT_FALSE(DecodeClient(b.data(), b.size()).frame) << "type " << int(b[0]) << " padded";
  }
}

// A roll request may carry the computer rolls its device received: all four bytes or none.
TEST(RoomWire, ARollRequestsCountIsWholeOrAbsent) {
  const Bytes b = Encode(RollRequest{2, true, 0x01020304});
  ASSERT_EQ(b.size(), 7u);
  auto d = DecodeClient(b.data(), b.size());
  ASSERT_TRUE(d.frame);
  EXPECT_EQ(std::get<RollRequest>(*d.frame).computerRolls, 0x01020304u);
  for (std::size_t n = 4; n < b.size(); ++n)
    EXPECT_FALSE(DecodeClient(b.data(), n).frame) << "cut to " << n;
  auto bare = DecodeClient(b.data(), 3);
  ASSERT_TRUE(bare.frame);
  EXPECT_FALSE(std::get<RollRequest>(*bare.frame).computerRolls);
}

TEST(RoomWire, OutOfRangeFieldsAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
    ErrorCode code;
  };
  const Case cases[] = {
      {"unknown type", {0x7F}, ErrorCode::kUnknownType},
      {"a service frame sent by a client", {0x88, 0, 0}, ErrorCode::kUnknownType},
      {"receivers past master", {0x0A, 50, 3, 0, 0, 0}, ErrorCode::kBadFrame},
      {"a flag that is neither 0 nor 1", {0x0A, 50, 0, 2, 0, 0}, ErrorCode::kBadFrame},
      {"payload longer than allowed", {0x0A, 50, 0, 0, 0xFF, 0xFF}, ErrorCode::kBadFrame},
      {"string longer than the frame", {0x06, 200, 'a'}, ErrorCode::kBadFrame},
      {"too many properties", {0x08, 200}, ErrorCode::kBadFrame},
  };
  for (const auto& c : cases) {
    auto d = DecodeClient(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(d.frame) << c.what;
    EXPECT_EQ(d.error.code, c.code) << c.what;
  }
  Bytes huge(kMaxFrame + 1, 0);
  huge[0] = 0x0A;
  EXPECT_EQ(DecodeClient(huge.data(), huge.size()).error.code, ErrorCode::kFrameTooLarge);
}

TEST(RoomWire, ServiceFramesRoundTrip) {
  Joined j{"r",
           2,
           1,
           4,
           kFlagOpen,
           true,
           false,
           "t",
           {{1, true, "A|1"}, {2, false, "B|2"}},
           {{"pc", "10", true}}};
  const std::vector<ServerFrame> frames = {
      Welcome{"42"},
      RoomList{{{"r", 1, 4, kFlagOpen | kFlagVisible, {{"m", "x", true}}}}},
      j,
      MemberJoined{{3, true, "C|3"}},
      MemberLeft{3, "C|3"},
      MasterSwitched{2},
      PropertiesChanged{0, {{"diceHash", "ab", false}}},
      EventDelivery{2, 50, "6;1"},
      CallDelivery{1, "SyncBotRoll", "4;2"},
      Left{},
      FlagsChanged{2, 0},
      Pong{7},
      Record{"r", "{}"},
      Online{1234},
      ReplayBegin{1, {{1, true, "A|1"}}, 2},
      Replayed{250, Encode(ServerFrame(EventDelivery{2, 50, "6;1"}))},
      MemberAway{2, 120000},
      Error{0x0A, ErrorCode::kNotInRoom, "join a room first"}};
  for (const auto& f : frames) {
    const Bytes b = Encode(f);
    auto d = DecodeServer(b.data(), b.size());
    ASSERT_TRUE(d.frame) << "type " << int(b[0]);
    EXPECT_EQ(Encode(*d.frame), b);
  }
}

}  // namespace
}  // namespace rooms
