// The game log: one JSON Lines file per device, one line per logical step of a game
// (board once, then start, roll, move, pass, turn, missed, then left lines and end, of every game).
//
// Every device of an online table must write the same roll, move, turn, missed and
// end lines in the same order, so the lines hold only shared facts: cell ids and
// seat indices that are the same everywhere, never screen slots. Keys are written in
// a fixed order with no spaces; a test compares files byte for byte.
//
// At a paid table the log can be checked on its own: a "room" line after the start
// names the room and the dice hash the service published before any roll, and a "seed"
// line after the end gives the seed it revealed, from which every roll replays.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "ludo/ludo_recorder.h"

namespace ludo {

class LudoGameLog final : public LudoRecorder {
 public:
  // Writes to `out`, which must outlive the log. Games are numbered from `firstGame`.
  explicit LudoGameLog(std::ostream& out, int firstGame = 1) : out_(&out), game_(firstGame - 1) {}

  // The number the next start line takes (the game after the current one).
  void SetNextGame(int game) { game_ = game - 1; }
  int Game() const { return game_; }
  std::uint64_t Lines() const { return lines_; }

  void OnGameStart(const GameGUIController& game) override;
  void OnRoll(int seat, int value) override;
  void OnMove(const LudoMoveRecord& move) override;
  void OnPass(int seat, PassWhy why) override;
  void OnTurn(int seat) override;
  void OnMissed(int seat, int count) override;
  void OnLeft(int seat) override;
  // The next start line is followed by a room line with `room` and `diceHash`.
  void SetRoom(std::string room, std::string diceHash) {
    room_ = std::move(room);
    diceHash_ = std::move(diceHash);
  }
  // The seed the service revealed at the end of the current game.
  void OnDiceSeed(const std::string& seed);
  void OnEnd(const LudoResult& result) override;

  // A JSON string literal of `text`, quotes included.
  static std::string Quote(const std::string& text);

 private:
  void Begin(const char* event);  // starts a line: {"e":"<event>"
  void End();

  std::ostream* out_;
  std::string line_;
  int game_;
  bool boardWritten_ = false;
  std::string room_;      // for the next start: the room's name ...
  std::string diceHash_;  // ... and its published dice hash
  std::uint64_t lines_ = 0;
};

}  // namespace ludo
