// One board cell: which pawns stand on it, in the order they arrived.
//
// Non-owning: the pawns belong to the table state. The first pawn decides whether a
// crowded cell is a blockade (a joint standing there).
#pragma once

#include <algorithm>
#include <vector>

namespace ludo {

class LudoPawnController;

class LudoPathObjectController {
 public:
  int cell = 0;                   // the cell id (see LudoBoard)
  bool isProtectedPlace = false;  // safe cell
  int BoardPos = 150;
  std::vector<LudoPawnController*> pawns;

  void AddPawn(LudoPawnController* pawn) { pawns.push_back(pawn); }
  // Removes the first occurrence; nothing happens when the pawn is not here.
  void RemovePawn(LudoPawnController* pawn) {
    auto it = std::find(pawns.begin(), pawns.end(), pawn);
    if (it != pawns.end()) pawns.erase(it);
  }
};

}  // namespace ludo
