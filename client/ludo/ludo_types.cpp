// Text forms of the engine's enumerations, as the game log writes them.
#include "ludo/ludo_types.h"

namespace ludo {

std::string_view PassWhyText(PassWhy why) {
  switch (why) {
    case PassWhy::kMoved:
      return "moved";
    case PassWhy::kNoMove:
      return "nomove";
    case PassWhy::kThreeSixes:
      return "threesixes";
    case PassWhy::kClock:
      return "clock";
  }
  // Reached only by a value outside the enumeration, such as a cast integer. The switch has no
  // default, so a compiler that warns about unhandled enumerators can point out a new one that has
  // no text.
  return "moved";
}

std::string_view EndWhyText(EndWhy why) {
  switch (why) {
    case EndWhy::kPawns:
      return "pawns";
    case EndWhy::kClock:
      return "clock";
    case EndWhy::kTurns:
      return "turns";
    case EndWhy::kSkips:
      return "skips";
    case EndWhy::kStalled:
      return "stalled";
    case EndWhy::kLeft:
      return "left";
  }
  return "pawns";
}

std::string_view ModeText(MyGameMode mode) {
  switch (mode) {
    case MyGameMode::Classic:
      return "Classic";
    case MyGameMode::Master:
      return "Master";
    case MyGameMode::Quick:
      return "Quick";
  }
  // A value that matches none of the three cases is written as Classic.
  return "Classic";
}

}  // namespace ludo
