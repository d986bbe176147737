// The frame codec: every frame has the bytes PROTOCOL.md gives it and survives a round
// trip, and nothing short, long, padded or of an unknown type decodes.
#include "rooms/wire.h"

#include <gtest/gtest.h>

#include <set>

namespace rooms {
namespace {

// One frame of each client type. The RollRequest has no trailing count here: with one, its first
// three bytes would be a valid frame too, and the truncation test below refuses each shorter
// prefix.
std::vector<ClientFrame> Samples() {
  // The value "a\0b" gets an explicit length because the zero byte would otherwise end it; it
  // checks that strings are carried by their length.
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
          ResumeRoom{"room"},
          CricketChoice{3, 4},
          EnterWithTicket{"ticket"}};
}

TEST(RoomWire, EveryClientFrameRoundTrips) {
  for (const auto& frame : Samples()) {
    const Bytes b = Encode(frame);
    auto d = DecodeClient(b.data(), b.size());
    ASSERT_TRUE(d.frame) << "type " << int(b[0]);
    // Compares the bytes after encoding again, so a field that the decoder drops or changes shows
    // up as a difference.
    EXPECT_EQ(Encode(*d.frame), b) << "type " << int(b[0]);
  }
}

TEST(RoomWire, TruncatedOrPaddedFramesAreRefused) {
  for (const auto& frame : Samples()) {
    Bytes b = Encode(frame);
    // Starts at 0, so an empty input is refused as well.
    for (std::size_t n = 0; n < b.size(); ++n)
      EXPECT_FALSE(DecodeClient(b.data(), n).frame) << "type " << int(b[0]) << " cut to " << n;
    b.push_back(0);
    EXPECT_FALSE(DecodeClient(b.data(), b.size()).frame) << "type " << int(b[0]) << " padded";
  }
}

// A roll request may carry the computer rolls its device received: all four bytes or none.
TEST(RoomWire, ARollRequestsCountIsWholeOrAbsent) {
  const Bytes b = Encode(RollRequest{2, true, 0x01020304});
  // Type, two one-byte fields and the four-byte count, low byte first: 0D 02 01 04 03 02 01.
  ASSERT_EQ(b.size(), 7u);
  auto d = DecodeClient(b.data(), b.size());
  ASSERT_TRUE(d.frame);
  EXPECT_EQ(std::get<RollRequest>(*d.frame).computerRolls, 0x01020304u);
  // Lengths 4, 5 and 6 hold part of the count and are refused, while the first 3 bytes alone are a
  // whole request whose count is absent.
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
  // In the 0x0A rows the bytes after the type are the event code, the receivers, a flag and a
  // two-byte payload length. Receivers go up to 2, so 3 is the first value out of range.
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
  // The type byte is a known one, so the answer must come from the size check and not from the
  // type or a field.
  huge[0] = 0x0A;
  EXPECT_EQ(DecodeClient(huge.data(), huge.size()).error.code, ErrorCode::kFrameTooLarge);
}

// One sample of every frame type with its bytes (hex), as PROTOCOL.md lays them out.
struct ClientGolden {
  ClientFrame frame;
  const char* hex;
};
struct ServerGolden {
  ServerFrame frame;
  const char* hex;
};

// Multi-byte numbers are written low byte first, and strings and property keys have a one-byte
// length. In the CreateRoom row 120000 is 0x1D4C0 and appears as c0d40100. Property values have a
// two-byte length and a flag byte after them. The Hello row spells out the protocol version as 04,
// so a new kProtocolVersion needs new hex here and in Welcome below.
const std::vector<ClientGolden>& ClientGoldens() {
  static const std::vector<ClientGolden> table = {
      {Hello{kProtocolVersion, "42", "tok", "Guest|42", "ticket", 7},
       "010402343203746f6b0847756573747c3432067469636b657407000000"},
      {JoinLobby{}, "02"},
      {ListRooms{}, "03"},
      {JoinRandom{{{"m", "Classic2", true}, {"tk", "menu", false}}},
       "0402016d0800436c6173736963320102746b04006d656e7500"},
      {CreateRoom{"12345678",
                  4,
                  kFlagOpen | kFlagCleanupOnLeave,
                  120000,
                  5000,
                  {{"pc", "10", true}, {"m", std::string("a\0b", 3), false}}},
       "050831323334353637380405c0d4010088130000020270630200313001016d030061006200"},
      {JoinRoom{"01234567"}, "06083031323334353637"},
      {LeaveRoom{}, "07"},
      {SetProperties{{{"fp", "1", false}}}, "080102667001003100"},
      {SetFlags{kFlagVisible}, "0902"},
      {SendEvent{51, Receivers::kOthers, true, "2;1;6"}, "0a3301010500323b313b36"},
      {SendCall{"SyncNames", Receivers::kMaster, true, "a;b"},
       "0b0953796e634e616d657302010300613b62"},
      {Ping{0xDEADBEEF}, "0cefbeadde"},
      {RollRequest{3, true}, "0d0301"},
      {RollRequest{2, true, 0x01020304}, "0d020104030201"},
      {EndTable{}, "0e"},
      {QueryRecord{"room"}, "0f04726f6f6d"},
      {QueryOnline{}, "10"},
      {ResumeRoom{"room"}, "1104726f6f6d"},
      {CricketChoice{12, 6}, "120c06"},
      {EnterWithTicket{"tk"}, "130200746b"},
  };
  return table;
}

// The service's types start at 0x81, apart from the client's, which end at 0x13. Replayed holds a
// complete encoded frame behind a four-byte length: fa000000 is 250, 09000000 is the nine bytes of
// the EventDelivery that follows.
const std::vector<ServerGolden>& ServerGoldens() {
  static const std::vector<ServerGolden> table = {
      {Welcome{"42"}, "8104023432"},
      {RoomList{{{"r", 1, 4, kFlagOpen | kFlagVisible, {{"m", "x", true}}}, {"s", 2, 2, 0, {}}}},
       "820200017201040301016d01007801017302020000"},
      {Joined{"r",
              2,
              1,
              4,
              kFlagOpen,
              true,
              false,
              "t",
              {{1, true, "A|1"}, {2, false, "B|2"}},
              {{"pc", "10", true}}},
       "830172020001000401010001740201000103417c3102000003427c32010270630200313001"},
      {MemberJoined{{3, true, "C|3"}}, "8403000103437c33"},
      {MemberLeft{3, "C|3"}, "85030003437c33"},
      {MasterSwitched{2}, "860200"},
      {PropertiesChanged{0, {{"diceHash", "ab", false}}}, "870000010864696365486173680200616200"},
      {EventDelivery{2, 50, "6;1"}, "880200320300363b31"},
      {CallDelivery{1, "SyncBotRoll", "4;2"}, "8901000b53796e63426f74526f6c6c0300343b32"},
      {Left{}, "8a"},
      {FlagsChanged{2, kFlagOpen}, "8b020001"},
      {Pong{7}, "8c07000000"},
      {Record{"r", "{}"}, "8f0172020000007b7d"},
      {Online{1234}, "90d2040000"},
      {ReplayBegin{1, {{1, true, "A|1"}}, 2}, "9101000101000103417c3102000000"},
      {Replayed{250, Encode(ServerFrame(EventDelivery{2, 50, "6;1"}))},
       "92fa00000009000000880200320300363b31"},
      {MemberAway{2, 120000}, "930200c0d40100"},
      {Redirect{0x04, "/r", "tk"}, "9404022f720200746b"},
      {Error{0x0A, ErrorCode::kNotInRoom, "no"}, "e00a0600026e6f"},
  };
  return table;
}

// Two lowercase digits for each byte, high half first, the same form as the table's strings, since
// the two are compared as text.
std::string Hex(const Bytes& b) {
  static const char* kDigits = "0123456789abcdef";
  std::string s;
  for (const std::uint8_t c : b) {
    s.push_back(kDigits[c >> 4]);
    s.push_back(kDigits[c & 0xF]);
  }
  return s;
}

// Encoded as the table says, decoded back to an equal frame; every shorter prefix and
// the frame with a byte more are refused, except that a roll request's trailing count
// may be absent as a whole.
template <class Frame, class Decode>
void CheckFrame(const Frame& frame, const std::string& hex, Decode decode) {
  const Bytes b = Encode(frame);
  // Puts the expected bytes into each failure message below, which tells the table's rows apart.
  SCOPED_TRACE("frame " + hex);
  EXPECT_EQ(Hex(b), hex);
  auto d = decode(b.data(), b.size());
  // The ASSERT ends only this call, so the loop over the table goes on with the next row.
  ASSERT_TRUE(d.frame);
  EXPECT_TRUE(*d.frame == frame);
  // The one prefix length that may decode. It starts as the full size, which the loop below never
  // reaches, so each cut must fail. For a roll request with a count it becomes 7 - 4 = 3.
  std::size_t whole = b.size();
  // Decided at compile time because std::get_if does not compile for a type that is not one of the
  // variant's alternatives.
  if constexpr (std::is_same_v<Frame, ClientFrame>) {
    const auto* roll = std::get_if<RollRequest>(&frame);
    if (roll != nullptr && roll->computerRolls) whole -= 4;
  }
  for (std::size_t n = 0; n < b.size(); ++n)
    EXPECT_EQ(decode(b.data(), n).frame.has_value(), n == whole) << "cut to " << n;
  Bytes padded = b;
  padded.push_back(0);
  EXPECT_FALSE(decode(padded.data(), padded.size()).frame) << "padded";
}

TEST(RoomWire, EveryFrameTypeHasItsBytesAndSurvivesARoundTrip) {
  std::set<std::size_t> clientTypes, serverTypes;
  for (const auto& g : ClientGoldens()) {
    // The set holds variant indexes, so a type with two rows, such as RollRequest, counts once,
    // and the size check at the end fails if a type has no row.
    clientTypes.insert(g.frame.index());
    CheckFrame(g.frame, g.hex, DecodeClient);
  }
  for (const auto& g : ServerGoldens()) {
    serverTypes.insert(g.frame.index());
    CheckFrame(g.frame, g.hex, DecodeServer);
  }
  // A new frame type gets a row here.
  EXPECT_EQ(clientTypes.size(), std::variant_size_v<ClientFrame>);
  EXPECT_EQ(serverTypes.size(), std::variant_size_v<ServerFrame>);
}

TEST(RoomWire, ServiceFrameFieldsAreHeldToTheirRules) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool decodes;
  };
  // The unknown error code is 0x03E7, or 999, and must still decode. The room list counts two
  // rooms, but its five zero bytes make just one room with an empty name. The last row's value
  // length is 0x1001, which is 4,097, one over the limit.
  const Case cases[] = {
      {"a welcome of another version", {0x81, 2, 0}, false},
      {"an error code this side does not know", {0xE0, 0x0A, 0xE7, 0x03, 0}, true},
      {"a replayed frame longer than what is left", {0x92, 0, 0, 0, 0, 5, 0, 0, 0, 0x88}, false},
      {"a room list that counts more rooms than it has", {0x82, 2, 0, 0, 0, 0, 0, 0}, false},
      {"a member whose active flag is 2", {0x84, 1, 0, 2, 0}, false},
      {"more properties than a frame may carry", {0x87, 0, 0, 33}, false},
      {"a property value over 4,096 bytes", {0x87, 0, 0, 1, 1, 'k', 0x01, 0x10}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodeServer(c.bytes.data(), c.bytes.size()).frame.has_value(), c.decodes) << c.what;
}

TEST(RoomWire, ServiceFramesRoundTrip) {
  // One member is active and the other is not, so both values of that flag make the trip.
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
    // Compares encoded bytes, not frames, so a mismatch here is a difference in what would go over
    // the connection.
    EXPECT_EQ(Encode(*d.frame), b);
  }
}

}  // namespace
}  // namespace rooms
