// The seat panel's state: score, missed turns, still playing or finished.
#pragma once

namespace ludo {

class PlayerAvatarController {
 public:
  bool Active = true;     // the seat still takes turns
  bool finished = false;  // the seat has finished (or was counted out)
  int skipsCOunt = 0;     // missed turns so far; the third loses
  int Score = 0;
  bool computerMark = false;  // a computer seat at a paid table shows a "computer" mark
};

}  // namespace ludo
