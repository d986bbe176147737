// The table list panel of the menu: one row per stake of the current stake
// list, the title by table type, and the variant choice ("Ludo Classic",
// "Ludo Timer", "Ludo Skill"; classic first). A row starts the table at its
// stake, after the same balance check as the configuration panel.
#pragma once

#include <array>
#include <string_view>

namespace ui {
class Node;
}

namespace home {

class InitMenuScript;

class Showlist {
 public:
  static constexpr std::array<std::string_view, 3> kVariants = {"Ludo Classic", "Ludo Timer",
                                                                "Ludo Skill"};
  explicit Showlist(InitMenuScript& menu);

  // Shown: title, join entry and rows.
  void Shown();
  void Private2Player();
  void Private4Player();
  void SelectVariant(int index);
  int head = 1;  // 1: two seats, 2: four seats

 private:
  void RebuildRows();
  InitMenuScript& menu_;
  bool variantChosen_ = false;
};

}  // namespace home
