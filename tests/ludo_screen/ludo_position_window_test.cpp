// The position window lists the seats in the engine's place order with their
// names and scores, and hides the rows of seats that do not exist.
#include "ludo/screen/ludo_position_window.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/layout_loader.h"
#include "platform/ui/picture_store.h"

namespace ludo {
namespace {

// Shows results in the position window of the real game layout and reads the outcome back from the
// node tree by name. SetUp loads a new tree for each test; root_ owns it and window_ merely points
// into it, so window_ is valid only while root_ lives. A failed assertion in SetUp keeps the test
// body from running with a null window.
class PositionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::LayoutLoader loader(pictures_);
    ui::LayoutResult r =
        loader.LoadFile(std::string(LB_ASSET_DIR) + "/layouts/ludo_game.json", "Screen");
    ASSERT_TRUE(r.root) << r.error;
    root_ = std::move(r.root);
    window_ = root_->FindNode("PositionWindow");
    ASSERT_NE(window_, nullptr);
  }
  std::string Text(const std::string& name) const {
    ui::Node* n = root_->FindNode(name);
    // A missing node yields a text that no expectation matches, so the check fails instead of
    // following a null pointer.
    return n != nullptr ? n->text : "<missing>";
  }
  bool Shown(const std::string& name) const {
    ui::Node* n = root_->FindNode(name);
    return n != nullptr && n->IsShown();
  }

  // Declared before root_, so it is destroyed after the tree built by the loader that used it.
  ui::PictureStore pictures_{std::string(LB_ASSET_DIR) + "/art"};
  std::unique_ptr<ui::Node> root_;
  ui::Node* window_ = nullptr;
};

TEST_F(PositionWindowTest, RowsFollowThePlacesOfAFourSeatGame) {
  LudoResult r;
  r.why = EndWhy::kClock;
  // places lists seats by finishing place, while scores and names are indexed by seat. Row 1 is
  // therefore seat 2: Nitro with scores[2], 95.
  r.places = {2, 0, 3, 1};
  r.scores = {40, 12, 95, 33};
  r.winner = 2;
  LudoPositionWindow w(*window_);
  EXPECT_FALSE(w.Shown());
  w.Show(r, {"Asha", "Turbo", "Nitro", "Storm"}, "Game Over");
  EXPECT_TRUE(w.Shown());
  const char* names[] = {"Nitro", "Asha", "Storm", "Turbo"};
  const char* scores[] = {"95", "40", "33", "12"};
  const char* places[] = {"1st", "2nd", "3rd", "4th"};
  for (int row = 1; row <= 4; ++row) {
    const std::string k = std::to_string(row);
    EXPECT_TRUE(Shown("Row" + k));
    EXPECT_EQ(Text("RowPlace" + k), places[row - 1]);
    EXPECT_EQ(Text("RowName" + k), names[row - 1]);
    EXPECT_EQ(Text("RowScore" + k), scores[row - 1]);
    EXPECT_EQ(Shown("RowCrown" + k), row == 1);
  }
  EXPECT_EQ(Text("PositionTitle"), "Game Over");
  EXPECT_EQ(Text("PositionWhy"), LudoPositionWindow::WhyText(EndWhy::kClock));
}

TEST_F(PositionWindowTest, TwoSeatGameHidesTheSpareRows) {
  LudoResult r;
  // Two entries in places fill two rows; seat 1 comes first with 250.
  r.places = {1, 0};
  r.scores = {10, 250};
  r.winner = 1;
  LudoPositionWindow w(*window_);
  w.Show(r, {"You", "Speedster"}, "Game Over");
  EXPECT_EQ(Text("RowName1"), "Speedster");
  EXPECT_EQ(Text("RowName2"), "You");
  EXPECT_FALSE(Shown("Row3"));
  EXPECT_FALSE(Shown("Row4"));
}

}  // namespace
}  // namespace ludo
