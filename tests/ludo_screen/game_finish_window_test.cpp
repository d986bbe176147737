// The finish window lists the seats in place order, marks the local seat's row by
// seat (a same-named opponent's row stays unmarked), shows both prizes or "0" in a
// league, hides the place indicators of seats whose places were undecided, and is
// filled once.
#include <gtest/gtest.h>

#include <string>

#include "ludo/screen/game_finish_window_controller.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/picture_store.h"

namespace ludo {
namespace {

using Seats = std::vector<GameFinishWindowController::Seat>;

// Fills the finish window from made-up results and reads back the text and visibility of its named
// nodes, with no scene or game behind it. SetUp loads the layout into a node tree and binds the
// controller to a node inside it, so the tree has to stay alive as long as the controller is used.
// The rows are numbered from 1, and row k shows the seat found at places[k - 1].
class FinishWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::LayoutLoader loader(pictures_);
    ui::LayoutResult r =
        loader.LoadFile(std::string(LB_ASSET_DIR) + "/layouts/ludo_finish_window.json", "Layer");
    ASSERT_TRUE(r.root) << r.error;
    root_ = std::move(r.root);
    ui::Node* window = root_->FindNode("FinishWindow");
    ASSERT_NE(window, nullptr);
    w_ = std::make_unique<GameFinishWindowController>(*window);
  }
  std::string Text(const std::string& name) const {
    ui::Node* n = root_->FindNode(name);
    // A missing node gives a text that no test expects, so the comparison fails instead of reading
    // through null.
    return n != nullptr ? n->text : "<missing>";
  }
  bool Shown(const std::string& name) const {
    ui::Node* n = root_->FindNode(name);
    // A missing node counts as hidden, which lets a test ask for the row after the last one.
    return n != nullptr && n->IsShown();
  }
  static LudoResult Result(std::vector<int> places, int prize = 180) {
    LudoResult r;
    r.places = std::move(places);
    // The winner is taken from the first place, so places must not be empty.
    r.winner = r.places.front();
    r.firstPlacePrize = prize;
    return r;
  }

  ui::PictureStore pictures_{std::string(LB_ASSET_DIR) + "/art"};
  std::unique_ptr<ui::Node> root_;
  std::unique_ptr<GameFinishWindowController> w_;
};

TEST_F(FinishWindowTest, RowsInPlaceOrderWithTheLocalSeatMarked) {
  for (int row = 1; row <= 4; ++row) EXPECT_FALSE(Shown("FinishRow" + std::to_string(row)));
  const Seats seats = {{"Asha"}, {"Turbo"}, {"Nitro"}, {"Storm"}};
  // Places {2, 0, 3, 1} put seat 2, "Nitro", in row 1 and the local seat 0, "Asha", in row 2, the
  // one row to be highlighted.
  ASSERT_TRUE(w_->showWindow(Result({2, 0, 3, 1}), seats, 0, 60, false, "Game Over"));
  const char* names[] = {"Nitro", "Asha", "Storm", "Turbo"};
  for (int row = 1; row <= 4; ++row) {
    const std::string k = std::to_string(row);
    EXPECT_TRUE(Shown("FinishRow" + k));
    EXPECT_EQ(Text("FinishName" + k), names[row - 1]);
    EXPECT_EQ(Shown("FinishHighlight" + k), row == 2) << row;
  }
  // The first prize comes from the result, the second from the argument of showWindow.
  EXPECT_EQ(Text("PrizeText1"), "180");
  EXPECT_EQ(Text("PrizeText2"), "60");
}

TEST_F(FinishWindowTest, ALeagueShowsNoPrizes) {
  // The league flag overrides both the result's 180 and the 60 passed in.
  ASSERT_TRUE(w_->showWindow(Result({1, 0}), {{"Me"}, {"Robo"}}, 0, 60, true, "Game Over"));
  EXPECT_EQ(Text("PrizeText1"), "0");
  EXPECT_EQ(Text("PrizeText2"), "0");
}

// An opponent with the player's own name finishes first: the row marked is the
// player's own, second.
TEST_F(FinishWindowTest, ASameNamedOpponentsWinIsNotMarkedAsMine) {
  ASSERT_TRUE(w_->showWindow(Result({0, 1}), {{"Meera"}, {"Meera"}}, 1, 0, false, "Game Over"));
  EXPECT_FALSE(Shown("FinishHighlight1"));
  EXPECT_TRUE(Shown("FinishHighlight2"));
}

TEST_F(FinishWindowTest, PlaceIndicatorsOfUndecidedSeatsAreHidden) {
  struct Case {
    std::vector<int> places;
    std::vector<bool> indicators;  // by row
  };
  // With one seat left the second place is settled, so both indicators show; with two or three
  // left just the winner's place is known.
  const Case cases[] = {
      {{1, 0}, {true, true}},                       // one seat was still playing
      {{2, 0, 1}, {true, false, false}},            // two
      {{3, 1, 0, 2}, {true, false, false, false}},  // three
  };
  for (const Case& c : cases) {
    // A window takes one filling, so each case needs a freshly loaded one.
    SetUp();
    const Seats seats = {{"A"}, {"B"}, {"C"}, {"D"}};
    ASSERT_TRUE(w_->showWindow(Result(c.places), seats, 0, 0, false, "Game Over"));
    for (std::size_t k = 0; k < c.places.size(); ++k)
      EXPECT_EQ(Shown("FinishPlace" + std::to_string(k + 1)), c.indicators[k])
          << c.places.size() << " seats, row " << k + 1;
    EXPECT_FALSE(Shown("FinishRow" + std::to_string(c.places.size() + 1)));
  }
}

TEST_F(FinishWindowTest, FilledOnceAndHomeLeaves) {
  ASSERT_TRUE(w_->showWindow(Result({0, 1}), {{"Me"}, {"Robo"}}, 0, 0, false, "Game Over"));
  // The 999 and "Again" would show up below if a refused call had still changed the window.
  EXPECT_FALSE(w_->showWindow(Result({1, 0}, 999), {{"Me"}, {"Robo"}}, 0, 0, false, "Again"));
  EXPECT_EQ(Text("FinishName1"), "Me");
  EXPECT_EQ(Text("PrizeText1"), "180");
  EXPECT_EQ(Text("FinishTitle"), "Game Over");
  int home = 0;
  w_->OnResetGame([&] { ++home; });
  root_->FindNode("HomeButton")->on_tap();
  EXPECT_EQ(home, 1);
}

}  // namespace
}  // namespace ludo
