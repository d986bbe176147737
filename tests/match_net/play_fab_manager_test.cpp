// The room controller against the real room service: devices (each its own game
// state, preference store and connection) meet at a stake, the master fills the
// missing seats with computer players after its timer, and every member opens the
// game with a channel over the room; private rooms by code; an opponent whose
// details fail is still shown and counted. The client's clock is virtual: it jumps
// to the next timer only while no frame is on its way.
#include "match/net/play_fab_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "match/offline_room_controller.h"
#include "play_fab_rig.h"
#include "support/http_stub.h"

namespace {

using match::net::PlayFabManager;
using net_test::RoomsProcess;

using play_fab_test::Device;
using play_fab_test::PlayFabManagerTest;
using play_fab_test::RecordingView;

TEST_F(PlayFabManagerTest, TwoDevicesMeetAtAStakeTheMasterFillsComputerSeatsAndBothOpenTheGame) {
  Device& a = Add("A1", "Asha");
  Device& b = Add("B2", "Bilal");
  Device& other = Add("C3", "Chen");
  a.Choose(core::MyGameType::FourPlayer, 10);
  ASSERT_TRUE(Run([&] { return a.manager->Client().InRoom(); }));
  b.Choose(core::MyGameType::FourPlayer, 10);
  other.Choose(core::MyGameType::FourPlayer, 20);  // another stake: another room
  ASSERT_TRUE(Run([&] {
    return b.manager->Client().InRoom() && other.manager->Client().InRoom() &&
           a.gm.currentPlayersCount == 2;
  }));
  EXPECT_EQ(a.manager->Client().RoomName(), b.manager->Client().RoomName());
  EXPECT_NE(a.manager->Client().RoomName(), other.manager->Client().RoomName());
  // A stake makes the table paid: the service draws its dice.
  EXPECT_EQ(b.manager->Client().Properties().at("pc"), "10");
  EXPECT_EQ(b.manager->Client().Properties().count("diceHash"), 1u);
  EXPECT_EQ(b.manager->Client().Properties().at("tk"), "menu") << "the session's table kind";
  EXPECT_EQ(b.gm.opponentsIDs[0], "A1");
  EXPECT_EQ(a.gm.opponentsNames[0], "Bilal");
  EXPECT_FALSE(b.view.back) << "a member that joined cannot go back from the wait";
  other.manager->CancelWaitingForPlayer();
  // Both see the room's state, not a clock of their own.
  Run([] { return false; }, 2);
  EXPECT_EQ(a.view.status, "Finding players... 2/4");
  EXPECT_EQ(b.view.status, a.view.status);

  // No computer seat before the shortest wait; the master's timer fills both.
  ASSERT_TRUE(a.manager->SeatTimerPending());
  Run([] { return false; }, 14.9);
  EXPECT_TRUE(a.view.seats == std::vector<int>{0});
  ASSERT_TRUE(Run([&] { return !a.loaded.empty() && !b.loaded.empty(); }, 40));
  EXPECT_EQ(a.loaded, std::vector<std::string>{"LudoGame"});
  EXPECT_EQ(b.loaded, std::vector<std::string>{"LudoGame"});
  for (Device* d : {&a, &b}) {
    EXPECT_EQ(d->gm.opponentsIDs[1], "_BOT1");
    EXPECT_EQ(d->gm.opponentsIDs[2], "_BOT2");
    EXPECT_NE(d->gm.opponentsNames[1], d->gm.opponentsNames[2]);
    ASSERT_NE(d->manager->Channel(), nullptr);
    EXPECT_EQ(d->manager->Channel()->Members().size(), 2u);
  }
  EXPECT_EQ(a.gm.currentPlayersCount, 4);
  // The start event echoes back to its sender: the scene is still asked for once.
  Run([] { return false; }, 5);
  EXPECT_EQ(a.loaded.size(), 1u);
  EXPECT_EQ(b.loaded.size(), 1u);
}

TEST_F(PlayFabManagerTest, APrivateRoomIsJoinedByItsCodeAndStartedByItsCreator) {
  Device& a = Add("A1", "Asha");
  Device& b = Add("B2", "Bilal");
  a.gm.Subtype = core::MyGameSubType::PrivateTwoPlayer;
  a.gm.type = core::MyGameType::Private;
  a.gm.payoutCoins = 25;
  a.gm.firstplaceprize = 45;
  a.manager->MatchPlayer(false);
  a.manager->CreatePrivateRoom();
  EXPECT_EQ(a.view.code, "Fetching...");
  // The placeholder shown while the room is being made is not eight characters long, so the length
  // alone tells it from a real code.
  ASSERT_TRUE(Run([&] { return a.view.code.size() == 8 && a.view.code != "Fetching..."; }));
  EXPECT_EQ(a.view.code.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_FALSE(a.manager->SeatTimerPending()) << "a private room waits for its creator";

  // Picks a code that cannot be the one just drawn, so the join has to fail.
  b.manager->JoinByRoomID("99999999" == a.view.code ? "99999998" : "99999999");
  ASSERT_TRUE(Run([&] { return !b.view.failed.empty(); }));

  // Deliberately not the room's stake, so that the 25 found later can only have come from the
  // room.
  b.gm.payoutCoins = 5;
  b.manager->JoinByRoomID(a.view.code);
  ASSERT_TRUE(Run([&] { return a.view.startUsable && b.manager->Client().InRoom(); }));
  EXPECT_EQ(b.gm.payoutCoins, 25) << "the stake is the room's";
  EXPECT_EQ(b.manager->Client().Properties().count("diceHash"), 1u) << "a paid table";
  EXPECT_EQ(b.manager->Client().Properties().at("tk"), "private");
  EXPECT_EQ(b.gm.firstplaceprize, 0) << "the prize is the service's, not the creator's";
  ASSERT_TRUE(Run([&] { return !a.loaded.empty() && !b.loaded.empty(); }, 10));
  EXPECT_EQ(b.loaded, std::vector<std::string>{"LudoGame"});
}

// The rule mode and the variant are the room's: the creator's choice reaches the
// service's referee and every joiner through "m", whatever the joiner had chosen.
TEST_F(PlayFabManagerTest, APaidPrivateRoomCarriesItsGameAndItsJoinerPlaysIt) {
  Device& a = Add("A1", "Asha");
  Device& b = Add("B2", "Bilal");
  a.gm.Subtype = core::MyGameSubType::PrivateTwoPlayer;
  a.gm.type = core::MyGameType::Private;
  a.gm.payoutCoins = 10;
  a.gm.mode = core::MyGameMode::Master;
  a.gm.classicMode = false;
  a.gm.isSkillMode = true;
  a.manager->MatchPlayer(false);
  a.manager->CreatePrivateRoom();
  ASSERT_TRUE(Run([&] { return a.view.code.size() == 8 && a.view.code != "Fetching..."; }));
  auto key = [](Device& d) {
    const auto& props = d.manager->Client().Properties();
    return props.count("m") != 0 ? props.at("m") : std::string("(none)");
  };
  EXPECT_EQ(key(a), "MasterPrivate10SkillMode");

  b.gm.mode = core::MyGameMode::Classic;
  b.gm.classicMode = true;
  b.gm.isSkillMode = false;
  b.manager->JoinByRoomID(a.view.code);
  ASSERT_TRUE(Run([&] { return b.manager->Client().InRoom(); }));
  EXPECT_EQ(b.gm.mode, core::MyGameMode::Master);
  EXPECT_TRUE(b.gm.isSkillMode);
  EXPECT_FALSE(b.gm.classicMode);
  EXPECT_EQ(b.gm.payoutCoins, 10);

  Device& c = Add("C3", "Chen");
  c.gm.mode = core::MyGameMode::Quick;
  c.manager->CreateChallengeRoom();
  ASSERT_TRUE(Run([&] { return c.manager->Client().InRoom(); }));
  EXPECT_EQ(key(c), "QuickPrivate0TimerMode");
}

// Without the room service a free table is played against the computer on this device;
// a table at a stake fails instead, before anything could be charged.
TEST_F(PlayFabManagerTest, WithoutTheRoomServiceOnlyAFreeTablePlaysOffline) {
  struct Case {
    core::Rupees stake;
    int failures;
    std::vector<std::string> loaded;
  };
  for (const Case& c : {Case{10, 1, {}}, Case{0, 0, {"LudoGame"}}}) {
    SCOPED_TRACE(c.stake);
    int failures = 0;
    PlayFabManager::Options o;
    o.showFailsDialog = [&failures] { ++failures; };
    Device d(*pump_, rooms_->Url(), "A1", "Asha", o);  // never connected
    d.Choose(core::MyGameType::TwoPlayer, c.stake);
    EXPECT_EQ(failures, c.failures);
    EXPECT_EQ(d.loaded, c.loaded);
    EXPECT_EQ(d.gm.offlineMode, c.stake == 0);
    EXPECT_EQ(d.gm.payoutCoins, c.stake) << "the table is left as it was chosen";
    EXPECT_FALSE(d.manager->Client().InRoom());
  }
}

// A device that went mid-game (its process died, or the app was quit) and starts again
// goes back into its seat with the game so far.
class PlayFabManagerRestartTest : public PlayFabManagerTest,
                                  public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(DiedOrQuit, PlayFabManagerRestartTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "TheAppQuit" : "TheProcessDied";
                         });

TEST_P(PlayFabManagerRestartTest, ARestartedDeviceGoesBackIntoItsUnfinishedGameWithTheGameSoFar) {
  const bool quits = GetParam();
  Device& a = Add("A1", "Asha");
  Add("B2", "Bilal");
  a.gm.Subtype = core::MyGameSubType::PrivateTwoPlayer;
  a.gm.type = core::MyGameType::Private;
  a.gm.payoutCoins = 25;
  a.manager->MatchPlayer(false);
  a.manager->CreatePrivateRoom();
  ASSERT_TRUE(Run([&] { return a.view.code.size() == 8 && a.view.code != "Fetching..."; }));
  devices_[1]->manager->JoinByRoomID(a.view.code);
  ASSERT_TRUE(Run([&] { return !a.loaded.empty() && !devices_[1]->loaded.empty(); }, 10));
  const int seat = devices_[1]->manager->Client().LocalMember();
  a.manager->Channel()->SendEvent(53, "before", match::Receivers::kAll);
  ASSERT_TRUE(Run([&] { return Settled(); }));
  const std::string room = devices_[1]->prefs.GetString(core::pref_keys::kResumeRoom);
  const std::string table = devices_[1]->prefs.GetString(core::pref_keys::kResumeTable);
  EXPECT_EQ(room, a.manager->Client().RoomName()) << "the game is recorded while it is on";

  // The process dies (its link cut, no leave) or the app is quit (its teardown); the
  // game goes on without it, the seat kept; the app starts again.
  if (!quits) devices_[1]->manager->Client().DropConnection();
  devices_.erase(devices_.begin() + 1);
  a.manager->Channel()->SendEvent(53, "while away", match::Receivers::kAll);
  Run([] { return false; }, 1);
  EXPECT_EQ(a.manager->Client().Members().size(), 2u) << "the seat waits for it";
  Device& again = Add("B2", "Bilal");
  again.prefs.SetString(core::pref_keys::kResumeRoom, room);
  again.prefs.SetString(core::pref_keys::kResumeTable, table);
  again.manager->ResumeIfRecorded();
  ASSERT_TRUE(Run([&] { return !again.loaded.empty(); }, 10));
  EXPECT_EQ(again.loaded, std::vector<std::string>{"LudoGame"});
  EXPECT_EQ(again.manager->Client().LocalMember(), seat);
  EXPECT_EQ(again.gm.payoutCoins, 25);
  EXPECT_EQ(again.gm.opponentsIDs[0], "A1");
  ASSERT_NE(again.manager->Channel(), nullptr);
  auto replay = again.manager->Channel()->TakeReplay();
  ASSERT_TRUE(replay);
  std::vector<std::string> seen;
  for (const auto& e : replay->entries)
    if (e.message.code == 53) seen.push_back(e.message.payload);
  EXPECT_EQ(seen, (std::vector<std::string>{"before", "while away"}));
  again.manager->GameLeft();
  EXPECT_FALSE(again.manager->HasUnfinishedGame());

  // A game that is gone for this device is forgotten, and nothing opens.
  Device& late = Add("C3", "Chen");
  late.prefs.SetString(core::pref_keys::kResumeRoom, room);
  late.prefs.SetString(core::pref_keys::kResumeTable, table);
  late.manager->ResumeIfRecorded();
  ASSERT_TRUE(Run([&] { return !late.manager->HasUnfinishedGame(); }, 10));
  Run([] { return false; }, 1);
  EXPECT_TRUE(late.loaded.empty());
  EXPECT_EQ(late.manager->Channel(), nullptr);
  // The home screen is left to learn how that game ended.
  EXPECT_EQ(late.gm.endedGameRoom, room);
  EXPECT_EQ(late.gm.endedGameStake, 25);
}

TEST_F(PlayFabManagerTest, AnOpponentWhoseDetailsFailIsShownWithAStockPictureAndCounted) {
  PlayFabManager::Options failing;
  // Answers before the fetch itself has returned, so the manager has to cope with a callback that
  // runs inside its own call.
  failing.fetchDetails = [](const std::string&,
                            std::function<void(std::optional<std::string>)> done) {
    done(std::nullopt);
  };
  Device& a = Add("A1", "Asha", failing);
  Device& b = Add("B2", "Bilal", failing);
  a.Choose(core::MyGameType::TwoPlayer, 10);
  ASSERT_TRUE(Run([&] { return a.manager->Client().InRoom(); }));
  b.Choose(core::MyGameType::TwoPlayer, 10);
  ASSERT_TRUE(Run([&] { return !a.loaded.empty() && !b.loaded.empty(); }, 10));
  EXPECT_EQ(a.view.seats, std::vector<int>{0});
  // The name is known although the details failed, so it does not depend on them.
  EXPECT_EQ(a.gm.opponentsNames[0], "Bilal");
  EXPECT_EQ(a.manager->DetailsFailures(), 1);
  EXPECT_EQ(b.manager->DetailsFailures(), 1);
}

TEST_F(PlayFabManagerTest, APictureThatNeverDownloadsEndsInTheBuiltInStockPicture) {
  int downloads = 0;
  PlayFabManager::Options o;
  o.fetchDetails = [](const std::string&, std::function<void(std::optional<std::string>)> done) {
    done("http://127.0.0.1:9/photo.png");
  };
  o.download = [&](const std::string&, std::function<void(core::Image)> done) {
    ++downloads;
    done(nullptr);
  };
  o.stockAvatarBase = "http://127.0.0.1:9/";
  // A single empty picture stands for the built-in set; the test needs only that the choice ends
  // there.
  o.avatarSprites = {std::shared_ptr<ui::Picture>()};
  o.maxStockDownloads = 3;
  Device& a = Add("A1", "Asha", o);
  // Uses the default options, so the counter sees the first device's downloads alone.
  Device& b = Add("B2", "Bilal");
  a.Choose(core::MyGameType::TwoPlayer, 10);
  ASSERT_TRUE(Run([&] { return a.manager->Client().InRoom(); }));
  b.Choose(core::MyGameType::TwoPlayer, 10);
  ASSERT_TRUE(Run([&] { return !a.loaded.empty() && !b.loaded.empty(); }, 30));
  // One try for the opponent's own picture and maxStockDownloads tries for stock ones make four;
  // after that nothing more is downloaded and the seat is shown.
  EXPECT_EQ(downloads, 1 + 3) << "the player's picture, then three stock pictures";
  EXPECT_EQ(a.view.seats, std::vector<int>{0});
}

TEST_F(PlayFabManagerTest, ARefusedRoomCreationTriesAFreshCodeAndGivesUpAfterItsBound) {
  // Equal seeds draw equal codes: the second creation of one code is refused.
  PlayFabManager::Options same;
  same.seed = 77;
  Device& a = Add("A1", "Asha", same);
  Device& b = Add("B2", "Bilal", same);
  PlayFabManager::Options once = same;
  once.maxCreateAttempts = 1;
  Device& c = Add("C3", "Chen", once);
  for (Device* d : {&a, &b, &c}) {
    d->gm.type = core::MyGameType::Private;
    d->manager->MatchPlayer(false);
  }
  a.manager->CreatePrivateRoom();
  // The first room must exist before the others ask, or there would be no code to collide with.
  ASSERT_TRUE(Run([&] { return a.manager->Client().InRoom(); }));
  b.manager->CreatePrivateRoom();
  c.manager->CreatePrivateRoom();
  // Both draw the taken code first. The second device may draw again and gets a room, while the
  // third has used up its one attempt and reports the failure.
  ASSERT_TRUE(Run([&] { return b.manager->Client().InRoom() && !c.view.failed.empty(); }, 10));
  EXPECT_NE(b.view.code, a.view.code);
  EXPECT_EQ(b.view.code.size(), 8u);
  EXPECT_FALSE(c.manager->Client().InRoom());
  EXPECT_NE(c.view.failed.find("Could not create a room"), std::string::npos) << c.view.failed;
}

// The service takes no more rooms from this address (its bound of live rooms): a
// refused random table is tried again as a random table, never as a private room, and
// fails after its bound; a table the player has left is not created behind its back.
TEST_F(PlayFabManagerTest, ARefusedRandomTableIsTriedAgainAsItselfAndNotOnceLeft) {
  Device& filler = Add("F1", "Filler");
  std::string last;
  for (int stake = 1; stake <= 16; ++stake) {
    filler.Choose(core::MyGameType::TwoPlayer, stake);
    ASSERT_TRUE(Run([&] {
      return filler.manager->Client().InRoom() && filler.manager->Client().RoomName() != last;
    }));
    last = filler.manager->Client().RoomName();
  }
  PlayFabManager::Options three;
  three.maxCreateAttempts = 3;
  Device& b = Add("B2", "Bilal", three);
  b.Choose(core::MyGameType::TwoPlayer, 99);
  ASSERT_TRUE(Run([&] { return !b.view.failed.empty(); }, 10));
  EXPECT_NE(b.view.failed.find("Could not create a room"), std::string::npos) << b.view.failed;
  EXPECT_EQ(b.gm.type, core::MyGameType::TwoPlayer);
  EXPECT_TRUE(b.view.code.empty()) << "no private room was asked for";

  Device& c = Add("C3", "Chen");
  c.Choose(core::MyGameType::TwoPlayer, 98);
  Run([] { return false; }, 0.1);  // the first refusal is in
  c.manager->CancelWaitingForPlayer();
  Run([] { return false; }, 10);
  EXPECT_TRUE(c.view.failed.empty()) << c.view.failed;
  EXPECT_FALSE(c.manager->Client().InRoom());
}

// Nobody signed in: no connection the service would refuse. The sign-in reconnects with
// the new identity at once; the sign-out ends the connection.
TEST_F(PlayFabManagerTest, TheConnectionFollowsTheSignedInPlayer) {
  namespace keys = core::pref_keys;
  devices_.push_back(
      std::make_unique<Device>(*pump_, rooms_->Url(), "D4", "Dev", PlayFabManager::Options{}));
  Device& d = *devices_.back();
  d.prefs.SetString(keys::kPID, "");
  d.prefs.DeleteKey(keys::kSessionToken);
  d.manager->Connect();
  EXPECT_EQ(d.manager->Client().GetState(), match::net::RoomClient::State::kOffline);
  d.prefs.SetString(keys::kPID, "D4");
  d.prefs.SetString(keys::kSessionToken, "token-D4");
  d.manager->Disconnect();
  d.manager->Connect();
  ASSERT_TRUE(Run([&] { return d.manager->IsInLobby(); }, 1));
  EXPECT_EQ(d.manager->Client().Me().playerId, "D4");
  d.manager->Disconnect();
  EXPECT_FALSE(d.manager->IsInLobby());
  EXPECT_FALSE(d.manager->IsConnected());
  EXPECT_EQ(d.manager->Client().GetState(), match::net::RoomClient::State::kOffline);
}

// The figure of players online comes from the service, kept between its refreshes.
TEST_F(PlayFabManagerTest, PlayersOnlineIsTheServicesFigureRefreshedEveryFewSeconds) {
  Device& a = Add("A1", "Asha");
  Add("B2", "Bilal");
  // Nothing has come from the service yet, so the first call returns no figure instead of zero.
  EXPECT_FALSE(a.manager->PlayersOnline());
  ASSERT_TRUE(Run([&] { return a.manager->PlayersOnline() == 2u; }, 1));
  Add("C3", "Chen");
  Run([] { return false; }, 1);
  EXPECT_EQ(a.manager->PlayersOnline(), 2u) << "not asked again within its refresh";
  // The limit is one refresh period plus a second for the answer to arrive.
  ASSERT_TRUE(Run([&] { return a.manager->PlayersOnline() == 3u; },
                  platform::ToSeconds(PlayFabManager::kOnlineRefresh) + 1));
}

// The app ending leaves the room: the others see the seat go at once, not after the
// member time-to-live (two minutes here).
TEST_F(PlayFabManagerTest, QuittingTheAppLeavesTheRoomAtOnce) {
  Device& a = Add("A1", "Asha");
  Device& b = Add("B2", "Bilal");
  a.Choose(core::MyGameType::FourPlayer, 10);
  ASSERT_TRUE(Run([&] { return a.manager->Client().InRoom(); }));
  b.Choose(core::MyGameType::FourPlayer, 10);
  // Both sides know: the service may tell the room before the joiner has its answer.
  ASSERT_TRUE(Run(
      [&] { return a.manager->Client().Members().size() == 2 && b.manager->Client().InRoom(); }));
  // Destroys the manager alone, as when the app ends; the rest of the Device stays in the list.
  b.manager.reset();
  ASSERT_TRUE(Run(
      [&] {
        return std::find(a.view.calls.begin(), a.view.calls.end(), "disconnected") !=
               a.view.calls.end();
      },
      1));
}

TEST_F(PlayFabManagerTest, ComputerSeatsAtOneTableNeverShareANameEvenFromAListWithRepeats) {
  Device& a = Add("A1", "Asha");
  // Without the quotes and repeats only three names remain, exactly as many as the computer seats
  // beside one person at a table of four. One repeated name would leave the set below too small.
  a.gm.botsName = {"Ravi", "\"Ravi\"", "Ravi", "Kiran", "Kiran", "Meena"};
  a.Choose(core::MyGameType::FourPlayer, 50);
  ASSERT_TRUE(Run([&] { return !a.loaded.empty(); }, 40));
  const std::set<std::string> names(a.gm.opponentsNames.begin(), a.gm.opponentsNames.end());
  EXPECT_EQ(names, (std::set<std::string>{"Ravi", "Kiran", "Meena"}));
}

TEST(OfflineSeatsTest, ComputerSeatsAtAFourSeatTableNeverShareAName) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"repeats", {"Velocity", "Velocity", "Velocity", "Nitro"}},
      {"too few", {"Velocity"}},
      {"the player's own name", {"Asha", "Velocity", "Nitro"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      core::GameManager gm;
      gm.type = core::MyGameType::FourPlayer;
      gm.nameMy = "Asha";
      gm.botsName = c.names;
      std::mt19937_64 rng(seed);
      match::FillOfflineSeats(gm, rng, 6);
      std::set<std::string> names(gm.opponentsNames.begin(), gm.opponentsNames.end());
      names.insert(gm.nameMy);
      EXPECT_EQ(names.size(), 4u);
    }
  }
}

// A random table that does not start within its bound is left with a message; nothing
// is charged (the table never started).
TEST_F(PlayFabManagerTest, MatchmakingGivesUpAfterItsBoundWithAMessage) {
  PlayFabManager::Options o;
  o.botsEnabled = [] { return false; };  // nobody fills the table
  Device& a = Add("A1", "Asha", o);
  a.Choose(core::MyGameType::TwoPlayer, 10);
  ASSERT_TRUE(Run([&] { return a.manager->Client().InRoom(); }));
  Run([] { return false; }, 59);
  EXPECT_TRUE(a.view.failed.empty());
  ASSERT_TRUE(Run([&] { return !a.view.failed.empty(); }, 5));
  EXPECT_EQ(a.view.failed,
            "No game could be started within a minute. Nothing was charged; please try again.");
  ASSERT_TRUE(Run([&] { return !a.manager->Client().InRoom(); }, 5));
  EXPECT_TRUE(a.loaded.empty());
}

// A room service with a backend that will not open the table: the start comes back
// refused, and the waiting player is told why and nothing is charged.
class RefusedStartTest : public PlayFabManagerTest {
 protected:
  static std::string TokenOf(char c) { return std::string(64, c); }
  std::vector<std::string> RoomsArgs() const override {
    setenv("LUDOBRISK_SERVICE_KEY", "refused-start-test-key", 1);
    return {"--api", backend_.BaseUrl()};
  }
  test_support::StubResponse Answer(const test_support::StubRequest& r) {
    if (r.target == "/svc/token/owner") {
      for (const auto& [k, v] : r.Form())
        if (k == "token" && v == TokenOf('a'))
          return {200, R"({"status":"valid","playerid":"A1"})", "application/json"};
      return {404, R"({"status":"unknown"})", "application/json"};
    }
    if (r.target == "/svc/session/open") return open_;
    return {404, "{}", "application/json"};
  }
  test_support::StubResponse open_;
  test_support::HttpStub backend_{[this](const test_support::StubRequest& r) { return Answer(r); }};
};

TEST_F(RefusedStartTest, ARefusedStartSaysWhyAndLeavesTheTable) {
  struct Case {
    const char* what;
    test_support::StubResponse open;
    std::string failed;
  };
  const Case cases[] = {
      {"the backend fails",
       {500, "{}", "application/json"},
       "The game did not start: the server could not open the table. Nothing was charged; "
       "please try again."},
      {"the seat cannot pay",
       {402, R"({"status":"cannot_pay","seat":"0"})", "application/json"},
       "The game did not start: your balance does not cover the entry. Nothing was charged."},
  };
  core::Rupees stake = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_ = c.open;
    PlayFabManager::Options o;
    o.seatFillMin = o.seatFillMax = 1;
    devices_.push_back(std::make_unique<Device>(*pump_, rooms_->Url(), "A1", "Asha", o));
    Device& a = *devices_.back();
    a.prefs.SetString(core::pref_keys::kSessionToken, TokenOf('a'));  // the backend's form
    a.manager->Connect();
    ASSERT_TRUE(Run([&] { return a.manager->IsInLobby(); }));
    a.Choose(core::MyGameType::TwoPlayer, stake++);  // a table of its own each time
    ASSERT_TRUE(Run([&] { return !a.view.failed.empty(); }, 20));
    EXPECT_EQ(a.view.failed, c.failed);
    ASSERT_TRUE(Run([&] { return !a.manager->Client().InRoom(); }, 5));
    EXPECT_TRUE(a.loaded.empty());
    devices_.clear();
  }
}

TEST(MatchingKeyTest, TheRoomsKeyGivesTheModeAndTheVariantOrNothing) {
  struct Case {
    const char* key;
    bool taken;
    core::MyGameMode mode;
    bool classic, skill;
  };
  for (const Case& c :
       {Case{"MasterPrivate10SkillMode", true, core::MyGameMode::Master, false, true},
        Case{"QuickTwoPlayer0TimerMode", true, core::MyGameMode::Quick, false, false},
        Case{"ClassicFourPlayer5ClassicMode", true, core::MyGameMode::Classic, true, false},
        Case{"key", false, core::MyGameMode::Classic, true, false},
        Case{"MasterPrivate10", false, core::MyGameMode::Classic, true, false},
        Case{"", false, core::MyGameMode::Classic, true, false}}) {
    SCOPED_TRACE(c.key);
    core::GameManager gm;
    gm.mode = core::MyGameMode::Classic;
    gm.classicMode = true;
    gm.isSkillMode = false;
    EXPECT_EQ(match::net::TakeModeFromKey(c.key, gm), c.taken);
    EXPECT_EQ(gm.mode, c.mode);
    EXPECT_EQ(gm.classicMode, c.classic);
    EXPECT_EQ(gm.isSkillMode, c.skill);
  }
}

TEST(MatchingKeyTest, KeyAndBotScript) {
  core::GameManager gm;
  gm.mode = core::MyGameMode::Classic;
  gm.type = core::MyGameType::TwoPlayer;
  gm.payoutCoins = 10;
  gm.classicMode = true;
  // The parts are mode, type, stake and suffix, joined without separators: Classic, TwoPlayer, 10,
  // ClassicMode.
  EXPECT_EQ(match::net::MatchingKey(gm), "ClassicTwoPlayer10ClassicMode");
  gm.classicMode = false;
  gm.isSkillMode = true;
  gm.mode = core::MyGameMode::Quick;
  gm.type = core::MyGameType::FourPlayer;
  EXPECT_EQ(match::net::MatchingKey(gm), "QuickFourPlayer10SkillMode");

  std::mt19937_64 rng(3);
  EXPECT_EQ(match::net::DrawPrivateCode(rng).size(), 8u);
  // Generating and extracting are tested as a pair, so a change to the script's format has to be
  // made on both sides.
  match::net::ExtractBotScript(match::net::GenerateBotScript(rng, 20.0), gm);
  ASSERT_EQ(gm.botDiceValues.size(), 100u);
  ASSERT_EQ(gm.botDelays.size(), 100u);
  EXPECT_EQ(gm.botDiceValues[3], 6);
  for (double d : gm.botDelays) EXPECT_TRUE(d >= 2.0 && d <= 2.5) << d;
}

}  // namespace

namespace {

// A challenge's room holds its two players, carries the challenge's fee, mode and id, and
// is found by its name though no lobby list shows it.
TEST_F(PlayFabManagerTest, AChallengeRoomIsForItsTwoAndFoundByItsName) {
  Device& a = Add("A1", "Asha");
  a.gm.Challangeid = 9;
  a.gm.payoutCoins = 20;
  a.gm.mode = core::MyGameMode::Quick;
  a.manager->CreateChallengeRoom();
  ASSERT_TRUE(Run([&] { return !a.manager->CurrentRoom().empty(); }));
  const auto& props = a.manager->Client().Properties();
  EXPECT_EQ(props.at("tk"), "challenge");
  EXPECT_EQ(props.at("tr"), "9");
  EXPECT_EQ(props.at("pc"), "20");
  EXPECT_EQ(props.at("m"), "QuickPrivate20TimerMode");
  EXPECT_EQ(a.manager->Client().MaxMembers(), 2);

  Device& b = Add("B2", "Bala");
  EXPECT_TRUE(b.manager->JoinChallengeRoom(a.manager->CurrentRoom()));
  ASSERT_TRUE(Run([&] { return b.manager->Client().InRoom(); }));
  EXPECT_EQ(b.manager->CurrentRoom(), a.manager->CurrentRoom());
  EXPECT_EQ(b.gm.payoutCoins, 20) << "the room's fee, whatever the joiner held";
}

}  // namespace
