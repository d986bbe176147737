// The command line of a Ludo game: bad values are refused with a message, and
// the flags and seats it sets are the ones the menu sets.
#include "ludo/screen/ludo_play_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_manager.h"

namespace ludo {
namespace {

// Follows a command line from words to game configuration. Parse gives an optional options object,
// ApplyToGameState writes it into a GameManager, and MakeSetup builds the LudoConfig from that
// state, so the two game tests call them in that order. Each seat count and variant gets a new
// GameManager, so flags set for one case cannot satisfy the next. The last test leaves the command
// line and checks that the variant helpers agree with one another.
TEST(LudoPlayOptionsTest, RefusesBadValues) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // part of the error
  };
  // The seat options differ: 3 is refused for --play-computer, while --play-local lists it as
  // legal. A number must fill its whole word, so 12abc is refused rather than read as 12, and
  // variant words are matched with their case.
  const Case cases[] = {
      {{"--play-computer", "3"}, "takes 2 or 4"},
      {{"--play-computer", "1"}, "takes 2 or 4"},
      {{"--play-local", "5"}, "takes 2, 3 or 4"},
      {{"--play-local", "2x"}, "takes 2, 3 or 4"},
      {{"--play-local"}, "needs a value"},
      {{"--play-local", "2", "--play-computer", "2"}, "once"},
      {{"--play-computer", "2", "--mode", "blitz"}, "--mode"},
      {{"--play-computer", "2", "--variant", "Classic"}, "--variant"},
      {{"--play-computer", "2", "--seed", "-4"}, "--seed"},
      {{"--play-computer", "2", "--seed", "12abc"}, "--seed"},
      {{"--play-computer", "2", "--seconds", "0"}, "--seconds"},
      {{"--autoplay"}, "give --play-computer"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The first argument labels a failure, so a row with an empty argument list would read past
    // the vector.
    EXPECT_FALSE(LudoPlayOptions::Parse(c.args, &error).has_value()) << c.args[0];
    // Comparing a fragment leaves the rest of the wording free to change. An error left empty
    // still fails, because no fragment in the table is empty.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(LudoPlayOptionsTest, ReadsEveryOption) {
  std::string error;
  auto o = LudoPlayOptions::Parse(
      {"--headless", "--play-local", "3", "--mode", "quick", "--variant", "skill", "--seed", "42",
       "--autoplay", "--shots", "/tmp/x", "--seconds", "90"},
      &error);
  // Stops here on a refusal, since reading through an empty optional is undefined.
  ASSERT_TRUE(o.has_value()) << error;
  EXPECT_EQ(o->opponents, LudoPlayOptions::Opponents::kLocal);
  EXPECT_EQ(o->seats, 3);
  EXPECT_EQ(o->mode, MyGameMode::Quick);
  EXPECT_EQ(o->variant, LudoVariant::kSkill);
  EXPECT_EQ(o->seed, 42u);
  EXPECT_TRUE(o->autoplay);
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->shotsDir, "/tmp/x");
  EXPECT_EQ(o->seconds, 90);
  EXPECT_FALSE(LudoPlayOptions::Wanted({"--showcase", "--headless"}));
}

TEST(LudoPlayOptionsTest, ComputerGameSetsTheOfflineFlagsAndComputerSeats) {
  for (int seats : {2, 4}) {
    core::GameManager gm;
    // A null error pointer is passed by callers that do not want the message.
    auto o =
        LudoPlayOptions::Parse({"--play-computer", std::to_string(seats), "--seed", "7"}, nullptr);
    ASSERT_TRUE(o.has_value());
    o->ApplyToGameState(gm);
    EXPECT_TRUE(gm.offlineMode && gm.isLocalMultiplayer && gm.isPlayingWithComputer &&
                gm.roomOwner);
    EXPECT_FALSE(gm.isLocalPLay);
    EXPECT_EQ(gm.type, seats == 2 ? core::MyGameType::TwoPlayer : core::MyGameType::FourPlayer);
    for (int i = 0; i < 3; ++i) {
      // The seat count includes the local player, so seats - 1 opponent entries are filled: 2
      // seats fill index 0, 4 seats fill 0 to 2. The rest must be empty strings.
      const bool used = i < seats - 1;
      EXPECT_EQ(gm.opponentsIDs[i], used ? "_BOT" + std::to_string(i) : "") << i;
      EXPECT_EQ(gm.opponentsNames[i].empty(), !used) << i;
    }
    const LudoConfig c = o->MakeSetup(gm).config;
    EXPECT_EQ(c.Kind(), LudoKind::kOffline);
    EXPECT_EQ(c.myId, LudoPlayOptions::kLocalPlayerId);
    EXPECT_EQ(c.opponentsIDs[0], "_BOT0");
  }
}

TEST(LudoPlayOptionsTest, LocalGameSetsThePanelsFlagsAndSeatIds) {
  const std::vector<std::string> ids = {"555_BOT", "556_BOT", "557_BOT"};
  for (int seats : {2, 3, 4}) {
    core::GameManager gm;
    // Starts from a non-zero payout so the later check for 0 proves that applying the options
    // clears it.
    gm.payoutCoins = 50;
    auto o = LudoPlayOptions::Parse({"--play-local", std::to_string(seats), "--variant", "timer"},
                                    nullptr);
    ASSERT_TRUE(o.has_value());
    o->ApplyToGameState(gm);
    // isPlayingWithComputer is set for local games too, so it cannot tell the two kinds apart;
    // offlineMode and isLocalPLay have opposite values in them.
    EXPECT_TRUE(gm.isLocalMultiplayer && gm.isLocalPLay && gm.isPlayingWithComputer);
    EXPECT_FALSE(gm.offlineMode);
    EXPECT_EQ(gm.payoutCoins, 0);
    EXPECT_EQ(gm.requiredPlayers, seats);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(gm.opponentsIDs[i], i < seats - 1 ? ids[i] : "") << i;
      if (i < seats - 1) {
        EXPECT_GE(gm.opponentsNames[i].size(), 5u);
      }
    }
    const LudoConfig c = o->MakeSetup(gm).config;
    EXPECT_EQ(c.Kind(), LudoKind::kLocal);
    EXPECT_EQ(c.variant, LudoVariant::kTimer);
  }
}

// The variant's word, its game name and the game state's two flags all say the same.
TEST(LudoPlayOptionsTest, EachVariantKeepsItsWordNameAndFlags) {
  // Timer has no flag of its own: it is the state where both flags are false.
  struct Case {
    LudoVariant variant;
    const char* word;
    const char* title;
    bool classicMode, isSkillMode;
  };
  const Case cases[] = {{LudoVariant::kClassic, "classic", "Ludo Classic", true, false},
                        {LudoVariant::kTimer, "timer", "Ludo Timer", false, false},
                        {LudoVariant::kSkill, "skill", "Ludo Skill", false, true}};
  for (const auto& c : cases) {
    // Compares characters; a plain equality check on C strings would compare addresses.
    EXPECT_STREQ(VariantName(c.variant), c.word);
    EXPECT_STREQ(VariantTitle(c.variant), c.title);
    EXPECT_EQ(ParseVariant(c.word), c.variant);
    core::GameManager gm;
    SetVariantOfGameState(gm, c.variant);
    EXPECT_EQ(gm.classicMode, c.classicMode) << c.word;
    EXPECT_EQ(gm.isSkillMode, c.isSkillMode) << c.word;
    EXPECT_EQ(VariantOfGameState(gm), c.variant) << c.word;
  }
  // Both flags set: the classic flag wins.
  core::GameManager gm;
  gm.classicMode = gm.isSkillMode = true;
  EXPECT_EQ(VariantOfGameState(gm), LudoVariant::kClassic);
  EXPECT_EQ(ParseVariant("Classic"), std::nullopt);
}

}  // namespace
}  // namespace ludo
