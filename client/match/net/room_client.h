// The client's one connection to the room service: hello with the player's id,
// session token and nickname; lobby, random join by properties, create and join by
// name, leave; room properties and flags; events and named calls; and the room as
// this device sees it (members, master, properties), kept from the service's frames.
//
// Everything runs on the main loop: socket completions come through the IoPump's
// poll, and listeners are told in the order the service's frames arrived.
//
// A connection that is lost (not Disconnect) is opened again at once, then after a
// back-off on the loop clock (0.5 s, doubling to 8 s) while it fails; in a room, the hello carries
// the room's rejoin ticket and how many room frames this device read since its Joined, so within
// the member time-to-live the device gets its member number back and then every frame it did
// not read, in order, also those the service wrote before it saw the connection fail. Room frames
// asked for while the connection is down wait (a bounded queue) and go out after the rejoin. A
// refused token is final: there is no retry.
//
// Keep-alive pings and the pacing of frames under the service's flood limit use real
// time (the service measures real time), not the loop clock: a test that jumps the
// loop clock ahead must not turn one frame a second into a flood.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/net/room_wire.h"
#include "match/table_channel.h"
#include "platform/main_loop.h"
#include "platform/owner.h"
#include "platform/web_socket.h"

namespace match::net {

// Receivers of an event or call, as the service numbers them.
enum class To : std::uint8_t { kAll = 0, kOthers = 1, kMaster = 2 };

struct CreateOptions {
  std::string name;  // empty: the service names the room
  int maxMembers = 0;
  std::uint8_t flags = wire::kOpen | wire::kVisible;
  std::uint32_t memberTtlMs = 0;  // 0: the service's default
  std::uint32_t emptyTtlMs = 0;
  RoomProps props;
};

class RoomClient {
 public:
  struct Identity {
    std::string playerId;
    std::string token;
    std::string nickname;  // display name "|" player id
  };

  // What the service said. Every method has an empty default.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnReady() {}  // welcomed (after each connect)
    virtual void OnRoomList(const std::vector<RoomListing>&) {}
    virtual void OnJoined(bool /*created*/, bool /*rejoined*/) {}
    virtual void OnNoRoom() {}  // a random join found nothing
    // A request was refused (not "no room"); `request` is its frame type (0: none).
    virtual void OnRefused(int /*request*/, int /*code*/, const std::string& /*message*/) {}
    virtual void OnMemberJoined(const RoomMemberInfo&) {}
    virtual void OnMemberLeft(const RoomMemberInfo&) {}
    // The member's connection was lost; its seat is held `leftMs` more (MemberJoined when
    // it is back, MemberLeft when the time ran out).
    virtual void OnMemberAway(const RoomMemberInfo&, std::uint32_t /*leftMs*/) {}
    virtual void OnMasterSwitched(int /*master*/) {}
    virtual void OnPropertiesChanged(int /*sender*/, const RoomProps&) {}
    virtual void OnEvent(int /*sender*/, int /*code*/, const std::string& /*payload*/) {}
    virtual void OnCall(int /*sender*/, const std::string& /*method*/, const std::string&) {}
    virtual void OnFlagsChanged(int /*sender*/, std::uint8_t /*flags*/) {}
    virtual void OnLeft() {}
    // The room is gone for this device: the service refused the rejoin.
    virtual void OnRoomLost() {}
    virtual void OnConnectionLost(const std::string& /*why*/) {}
    virtual void OnPong(std::uint32_t) {}
    virtual void OnRecord(const std::string& /*room*/, const std::string& /*json*/) {}
    // The service's figure of players online (an answer to QueryOnline).
    virtual void OnPlayersOnline(std::uint32_t) {}
    // After a ResumeRoom's Joined: the game so far, complete (live frames follow it).
    virtual void OnReplay(const TableReplay&) {}
  };

  enum class State { kOffline, kConnecting, kReady, kWaitingToRetry, kRefused };

  struct Options {
    platform::WebSocket::Options socket;
    platform::Duration firstRetry = platform::Seconds(0.5);
    platform::Duration maxRetry = platform::Seconds(8.0);
    std::int64_t pingEveryMs = 5000;  // the service closes a connection silent for 30 s
    double framesPerSecond = 30.0;    // under the service's flood limit (40 after 120)
    double frameBurst = 100.0;
    std::size_t maxWaiting = 4096;         // frames kept while the connection is down
    std::function<std::int64_t()> wallMs;  // real milliseconds; steady clock when empty
  };

  RoomClient(platform::IoPump& pump, Options options);
  explicit RoomClient(platform::IoPump& pump) : RoomClient(pump, Options()) {}
  ~RoomClient();
  RoomClient(const RoomClient&) = delete;
  RoomClient& operator=(const RoomClient&) = delete;

  // Listeners must stay alive while added; removing one inside a callback is safe.
  void AddListener(Listener* l);
  void RemoveListener(Listener* l);

  void Connect(const std::string& url, Identity identity);
  // Closes the connection for good (no retry); the room view is dropped.
  void Disconnect();

  void JoinLobby();
  void ListRooms();
  void JoinRandom(const RoomProps& expected);
  void CreateRoom(const CreateOptions& options);
  void JoinRoom(const std::string& name);
  // A device that started again takes its seat in `name` back (its player still holds one)
  // and gets the game so far (OnReplay) after the Joined; refused: OnRefused. A connection
  // lost before the whole replay arrived asks again.
  void ResumeRoom(const std::string& name);
  void LeaveRoom();
  // Also applied to the local view at once, so a read right after sees the value.
  void SetProperties(const RoomProps& props);
  void SetFlags(std::uint8_t flags);
  void SendEvent(int code, To to, bool cache, const std::string& payload);
  void Call(const std::string& method, To to, bool buffered, const std::string& payload);
  void Ping(std::uint32_t nonce);
  // `computerRolls`: the service's computer rolls this device has received in the room,
  // so the service draws no second roll for a turn whose roll is on its way.
  void RequestRoll(int seat, bool computer, std::optional<std::uint32_t> computerRolls = {});
  void EndTable();
  // A hand-cricket number for the ball the service opened at a paid table (sealed there).
  void SendCricketChoice(int ball, int number);
  void QueryRecord(const std::string& room);
  // Asks for the players online; the answer comes as OnPlayersOnline and stays in
  // PlayersOnline().
  void QueryOnline();
  // Leaves the room before the app ends, so the others see the seat go at once rather
  // than after the member time-to-live: sends the leave and waits for the service's
  // answer at most `limit` of real time (the loop does not run meanwhile; nothing waits
  // when the connection is not up). True when the service confirmed it.
  bool LeaveBeforeExit(std::chrono::milliseconds limit);

  State GetState() const { return state_; }
  bool InRoom() const { return !room_.empty(); }
  const std::string& RoomName() const { return room_; }
  int LocalMember() const { return me_; }
  int MasterClient() const { return master_; }
  int MaxMembers() const { return maxMembers_; }
  std::uint8_t Flags() const { return flags_; }
  const std::map<int, RoomMemberInfo>& Members() const { return members_; }
  const std::map<std::string, std::string>& Properties() const { return props_; }
  const Identity& Me() const { return identity_; }
  int Reconnects() const { return reconnects_; }
  // The last figure of players online the service gave; nullopt before the first.
  std::optional<std::uint32_t> PlayersOnline() const { return playersOnline_; }

  // Nothing of ours is on its way: connected and welcomed, no rejoin or replay pending,
  // no answer awaited and no frame waiting or in flight.
  bool Settled() const;
  // Cuts the connection as a failing network would; the client then reconnects.
  void DropConnection();

 private:
  void Open();
  void OnOpen();
  void OnFrame(const std::string& bytes);
  void OnClosed(const std::string& why);
  void Queue(std::string frame, bool awaitsAnswer);
  void Flush();
  void Tick();
  std::int64_t WallMs() const;
  void Answered();
  void ClearRoom();
  void OnReplayFrame(const rooms::ServerFrame& frame);
  template <typename F>
  void Tell(F&& f);

  platform::IoPump* pump_;
  Options options_;
  platform::WebSocket socket_;
  platform::Owner life_;
  std::vector<Listener*> listeners_;
  std::string url_;
  std::string home_;       // the address Connect was given (a redirect changes url_)
  bool welcomed_ = false;  // since the last Open
  int redirected_ = 0;     // the request a redirect answered, until its seat is entered
  Identity identity_;
  State state_ = State::kOffline;
  bool rejoining_ = false;
  platform::Duration retryIn_{0};
  platform::TimerId retryTimer_ = 0;
  int reconnects_ = 0;
  bool lostTold_ = false;

  struct Outgoing {
    std::string frame;
    bool awaitsAnswer = false;
  };
  std::deque<Outgoing> waiting_;
  int awaited_ = 0;
  int keepAlives_ = 0;
  double tokens_ = 0;
  std::int64_t refilledMs_ = 0;
  std::int64_t lastSentMs_ = 0;

  std::string room_;
  std::string ticket_;
  std::uint32_t read_ = 0;  // numbered room frames read since the last Joined
  int me_ = -1;
  int master_ = -1;
  int maxMembers_ = 0;
  std::uint8_t flags_ = 0;
  std::map<int, RoomMemberInfo> members_;
  std::map<std::string, std::string> props_;
  std::optional<std::uint32_t> playersOnline_;

  std::string resuming_;               // the room of a ResumeRoom until its replay is whole
  std::optional<TableReplay> replay_;  // being read
  std::uint32_t replayLeft_ = 0;
};

}  // namespace match::net
