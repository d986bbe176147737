// The competition rules on their own: contest rows and labels, the challenge form's
// checks, countdown texts, fill bars, prize ranges, the league play controls, the
// leaderboard's stock picture and the stored list of announced challenges.
#include "compete/compete_rules.h"

#include <gtest/gtest.h>

namespace compete {
namespace {

using platform::Json;

const std::string kRupee = "\xE2\x82\xB9";

// Numbers arrive both quoted and bare, and both must be read. Game type "3" means four seats and
// "1" means two, whatever the timer flag says; the flag changes only the wording of the label.
TEST(ContestRows, TheRowsOwnGameTypeDecidesSeatsAndLabel) {
  const Json answer = Json::parse(R"({"ludobidlist":[
      {"id":"7","entry_fee":"10","first_prize":"50","second_prize":"20","game_type":"3"},
      {"id":8,"entry_fee":5,"first_prize":"8","second_prize":"0","game_type":"1"}]})");
  struct Case {
    bool timer;
    const char* first;
    const char* second;
  };
  for (const Case& c :
       {Case{false, "1 VS 3 Players", "1 VS 1 Players"}, Case{true, "4 Players", "2 Players"}}) {
    const std::vector<ContestRow> rows = ContestRows(answer, c.timer);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, c.first);
    EXPECT_EQ(rows[1].label, c.second);
    EXPECT_EQ(rows[0].seats, 4);
    EXPECT_EQ(rows[1].seats, 2);
    EXPECT_EQ(rows[0].id, "7");
    EXPECT_EQ(rows[1].id, "8");
    // The two prizes must add up as numbers: 50 + 20 = 70.
    EXPECT_EQ(rows[0].first + rows[0].second, 70);
  }
}

// The first list has a good entry, one with the fee "x", then another good one. One row, not two,
// shows that reading stops at the bad entry instead of stepping over it. A negative fee stops it
// too, and a null or missing list gives no rows.
TEST(ContestRows, ABrokenEntryEndsTheListAndNoListIsEmpty) {
  struct Case {
    const char* json;
    std::size_t rows;
  };
  for (const Case& c : {
           Case{R"({"ludobidlist":[{"entry_fee":"10","first_prize":"16","second_prize":"0",
                   "game_type":"1"},{"entry_fee":"x","first_prize":"1","second_prize":"0"},
                   {"entry_fee":"10","first_prize":"16","second_prize":"0"}]})",
                1},
           Case{R"({"ludobidlist":[{"entry_fee":"-5","first_prize":"1","second_prize":"0"}]})", 0},
           Case{R"({"ludobidlist":null})", 0},
           Case{R"({})", 0},
       }) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(ContestRows(Json::parse(c.json), false).size(), c.rows);
  }
}

// The fee is looked at before the mode, so an empty form complains about the fee. A fee under 10
// gets the same message as an empty one.
TEST(ChallengeForm, ChecksInTheirOrder) {
  struct Case {
    const char* fee;
    const char* mode;
    core::Rupees balance;
    bool post;
    const char* message;
  };
  // An empty message with post false is a silent refusal, used for text that does not count as a
  // fee: a sign, an exponent, or a value past 2147483647, even when the balance would cover it.
  const Case cases[] = {
      {"", "Classic", 100, false, "Please fill Entry Fee"},
      {"10", "", 100, false, "Please Select a Game Mode"},
      {"", "", 100, false, "Please fill Entry Fee"},
      {"9", "Classic", 100, false, "Please fill Entry Fee"},
      {"10", "Classic", 100, true, ""},
      {"10", "Classic", 10, true, ""},  // a balance equal to the fee is enough
      {"11", "Classic", 10, false, "You don't have enough Money "},
      {"100000000000", "Classic", 1000000000000, false, ""},  // 12 digits: no number
      {"2147483647", "Classic", 3000000000, true, ""},
      {"2147483648", "Classic", 3000000000, false, ""},
      {"1e3", "Classic", 10000, false, ""},
      {"-10", "Classic", 100, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fee) + "/" + c.mode);
    const ChallengeCheck check = CheckChallenge(c.fee, c.mode, c.balance);
    EXPECT_EQ(check.post, c.post);
    EXPECT_EQ(check.message, c.message);
  }
  // Both fit 1.6 times the fee in whole rupees: 10 gives 16, and 13 gives 20.8, which comes out as
  // 21. ParseFee is dereferenced, so it must have found a number.
  EXPECT_EQ(core::ChallengeWinAmount(*ParseFee("10")), 16);
  EXPECT_EQ(core::ChallengeWinAmount(*ParseFee("13")), 21);
}

// The id "x" ends the list after two rows. Rows with status "0" and "1" are both returned, so
// choosing by status is left to the caller, and a null room reads as an empty string.
TEST(ChallengeRows, StopAtAnEntryThatIsNoNumber) {
  const Json answer = Json::parse(R"({"contest":[
      {"id":3,"staus":"0","entry_fee":10,"win_amount":16,"room_owner_id":"1001",
       "opoonent_id":"","game_mode":"Classic","room_id":null},
      {"id":"4","staus":"1","entry_fee":"20","win_amount":"32","room_owner_id":"1002",
       "opoonent_id":"1003","game_mode":"Quick","room_id":"r-4"},
      {"id":"x","staus":"0","entry_fee":10,"win_amount":16}]})");
  const std::vector<ChallengeRow> rows = ChallengeRows(answer);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].room, "");
  EXPECT_EQ(rows[1].room, "r-4");
  EXPECT_EQ(rows[1].opponent, "1003");
  EXPECT_EQ(rows[1].prize, 32);
}

TEST(Countdown, TextsByTimeLeft) {
  struct Case {
    std::int64_t left;
    const char* text;
  };
  // A unit that is zero is left out, not written as 00: 7207 s has no minutes and gives "02 hours
  // 07 secs", and exactly 60 s gives "01 min". Zero and negative times both read "Started".
  const Case cases[] = {{59, "59 secs"},
                        {0, "Started"},
                        {-3, "Started"},
                        {2 * 3600 + 7, "02 hours 07 secs"},
                        {86400 + 5 * 60 + 9, "01 days 05 min 09 secs"},
                        {60, "01 min"},
                        {1, "01 secs"},
                        {3 * 86400, "03 days"}};
  for (const Case& c : cases) EXPECT_EQ(CountdownText(c.left), c.text) << c.left;
}

TEST(FillBar, WholePerCentNeverDividingByZero) {
  struct Case {
    std::int64_t joined;
    std::int64_t capacity;
    bool up;
    int pct;
  };
  // The flag picks the rounding: 1 of 3 is 33.3, so 34 up and 33 down. Rounding up shows 1 for one
  // in a million, and rounding down keeps 999999 of a million at 99. Results stay within 0 to 100,
  // and a capacity of zero gives 0.
  const Case cases[] = {
      {3, 8, false, 37}, {1, 3, true, 34},      {1, 3, false, 33},           {0, 3, true, 0},
      {0, 0, false, 0},  {5, 0, true, 0},       {9, 8, false, 100},          {-1, 8, false, 0},
      {8, 8, true, 100}, {1, 1000000, true, 1}, {999999, 1000000, false, 99}};
  for (const Case& c : cases) {
    EXPECT_EQ(FillBar(c.joined, c.capacity, c.up), c.pct)
        << c.joined << "/" << c.capacity << (c.up ? " up" : " down");
  }
}

TEST(PrizeRange, OneRankOrARange) {
  EXPECT_EQ(PrizeRange("1", "1"), "Rank 1");
  EXPECT_EQ(PrizeRange("4", "10"), "Rank 4 To 10");
}

TEST(LeaguePlayControls, StatusByChances) {
  struct Case {
    int status;
    std::int64_t used;
    std::int64_t total;
    bool play;
    bool again;
    bool first;
  };
  // Only status 1 offers play. With 3 chances, 0 used gives the first game, 1 or 2 give "again",
  // and 3 or more give nothing. A total of 0 also gives nothing, although none is used.
  const Case cases[] = {
      {1, 0, 3, true, false, true},   {1, 1, 3, false, true, false},
      {1, 2, 3, false, true, false},  {1, 3, 3, false, false, false},
      {1, 4, 3, false, false, false}, {0, 0, 3, false, false, false},
      {3, 0, 3, false, false, false}, {1, 0, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + ": " + std::to_string(c.used) + "/" +
                 std::to_string(c.total));
    const PlayControls p = LeaguePlayControls(c.status, c.used, c.total);
    EXPECT_EQ(p.play, c.play);
    EXPECT_EQ(p.playAgain, c.again);
    EXPECT_EQ(p.firstGame, c.first);
  }
}

// -1 says there is no stock picture to show, so the template's own stays. With any stock the first
// one is taken, however many there are.
TEST(StockPicture, TheFirstOrTheTemplate) {
  EXPECT_EQ(StockPictureIndex(0), -1);
  EXPECT_EQ(StockPictureIndex(1), 0);
  EXPECT_EQ(StockPictureIndex(2), 0);
}

// Unlike the contest and challenge lists, a bad entry here is passed over and reading goes on:
// "5,x,,7" still yields 7.
TEST(IdList, RoundTripsAndSkipsJunk) {
  EXPECT_EQ(ParseIdList(IdListText({12, 40})), (std::vector<std::int64_t>{12, 40}));
  EXPECT_EQ(ParseIdList(""), std::vector<std::int64_t>{});
  EXPECT_EQ(ParseIdList("5,x,,7"), (std::vector<std::int64_t>{5, 7}));
}

}  // namespace
}  // namespace compete
