// Game log lines, built by hand into one reused buffer: the simulator writes
// hundreds of thousands of them a second.
#include "ludo/sim/ludo_game_log.h"

#include <cstdio>

#include "ludo/game_gui_controller.h"

namespace ludo {
namespace {

// Turns game events into JSON, one object per line. Each handler calls Begin, which empties the
// shared buffer and writes the event name, appends its own fields with a leading comma, and calls
// End, which closes the object and writes it out. One line must be ended before the next begins,
// since both use line_. OnGameStart raises the game number that the later lines carry, so it has
// to come before the game's other events.
void AppendInt(std::string& s, int v) { s += std::to_string(v); }

void AppendBool(std::string& s, bool v) { s += v ? "true" : "false"; }

// Commas go before every element but the first, so an empty list gives "[]".
void AppendIntList(std::string& s, const std::vector<int>& v) {
  s += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) s += ',';
    AppendInt(s, v[i]);
  }
  s += ']';
}

}  // namespace

// Returns the text as a JSON string with its quotes. Bytes are read as unsigned so that UTF-8
// bytes from 0x80 up don't turn negative and fall under the 0x20 test; they pass through
// unchanged.
std::string LudoGameLog::Quote(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// The event name goes in unescaped, so it must hold no quote or backslash. The object stays open
// for the caller's fields.
void LudoGameLog::Begin(const char* event) {
  line_.clear();
  line_ += "{\"e\":\"";
  line_ += event;
  line_ += '"';
}

void LudoGameLog::End() {
  line_ += "}\n";
  out_->write(line_.data(), static_cast<std::streamsize>(line_.size()));
  ++lines_;
}

void LudoGameLog::OnGameStart(const GameGUIController& game) {
  const LudoTableState& state = game.State();
  const LudoBoard& board = state.board;
  // The paths and safe cells are written once per log object, from the first game's board.
  if (!boardWritten_) {
    boardWritten_ = true;
    Begin("board");
    line_ += ",\"paths\":[";
    for (int s = 0; s < board.SeatCount(); ++s) {
      if (s > 0) line_ += ',';
      AppendIntList(line_, board.Path(s));
    }
    line_ += "],\"safe\":";
    AppendIntList(line_, board.SafeCells());
    End();
  }
  // Raised before the start line, so that line and those up to the next start share one number.
  ++game_;
  const LudoConfig& config = game.Config();
  const bool local = config.Kind() == LudoKind::kLocal;
  Begin("start");
  line_ += ",\"game\":";
  AppendInt(line_, game_);
  line_ += ",\"seats\":[";
  for (int s = 0; s < state.SeatCount(); ++s) {
    if (s > 0) line_ += ',';
    line_ += "{\"seat\":";
    AppendInt(line_, s);
    line_ += ",\"id\":";
    line_ += Quote(state.seats[s].id);
    line_ += ",\"bot\":";
    AppendBool(line_, state.seats[s].isBot && !local);  // people share a device in local play
    line_ += '}';
  }
  line_ += "],\"mode\":\"";
  line_ += ModeText(config.mode);
  line_ += "\",\"variant\":\"";
  line_ += VariantName(config.variant);
  line_ += "\",\"kind\":\"";
  line_ += local ? "local" : (config.Kind() == LudoKind::kOffline ? "offline" : "online");
  line_ += "\",\"fee\":";
  AppendInt(line_, config.payoutCoins);
  End();
  if (!room_.empty()) {
    Begin("room");
    line_ += ",\"game\":";
    AppendInt(line_, game_);
    line_ += ",\"name\":";
    line_ += Quote(room_);
    line_ += ",\"diceHash\":";
    line_ += Quote(diceHash_);
    End();
    // Cleared once written, so a later game gets a room line when a new name has been set.
    room_.clear();
    diceHash_.clear();
  }
}

void LudoGameLog::OnDiceSeed(const std::string& seed) {
  Begin("seed");
  line_ += ",\"game\":";
  AppendInt(line_, game_);
  line_ += ",\"seed\":";
  line_ += Quote(seed);
  End();
}

void LudoGameLog::OnRoll(int seat, int value) {
  Begin("roll");
  line_ += ",\"game\":";
  AppendInt(line_, game_);
  line_ += ",\"seat\":";
  AppendInt(line_, seat);
  line_ += ",\"value\":";
  AppendInt(line_, value);
  End();
}

void LudoGameLog::OnMove(const LudoMoveRecord& move) {
  Begin("move");
  line_ += ",\"game\":";
  AppendInt(line_, game_);
  line_ += ",\"seat\":";
  AppendInt(line_, move.seat);
  line_ += ",\"pawn\":";
  AppendInt(line_, move.pawn);
  line_ += ",\"value\":";
  AppendInt(line_, move.value);
  line_ += ",\"from\":";
  AppendInt(line_, move.from);
  line_ += ",\"to\":";
  AppendInt(line_, move.to);
  line_ += ",\"joint\":";
  AppendBool(line_, move.joint);
  // The list is written even without captures, as "captures":[]; taking pawn 3 of seat 1 gives
  // [{"seat":1,"pawn":3}].
  line_ += ",\"captures\":[";
  for (std::size_t i = 0; i < move.captures.size(); ++i) {
    if (i > 0) line_ += ',';
    line_ += "{\"seat\":";
    AppendInt(line_, move.captures[i].seat);
    line_ += ",\"pawn\":";
    AppendInt(line_, move.captures[i].pawn);
    line_ += '}';
  }
  line_ += "],\"home\":";
  AppendBool(line_, move.home);
  End();
}

void LudoGameLog::OnPass(int seat, PassWhy why) {
  Begin("pass");
  line_ += ",\"game\":";
  AppendInt(line_, game_);
  line_ += ",\"seat\":";
  AppendInt(line_, seat);
  line_ += ",\"why\":\"";
  // This text is put between quotes without Quote, so it must need no escaping.
  line_ += PassWhyText(why);
  line_ += '"';
  End();
}

// Seat 1's turn in game 3 gives {"e":"turn","game":3,"seat":1}.
void LudoGameLog::OnTurn(int seat) {
  Begin("turn");
  line_ += ",\"game\":";
  AppendInt(line_, game_);
  line_ += ",\"seat\":";
  AppendInt(line_, seat);
  End();
}

void LudoGameLog::OnMissed(int seat, int count) {
  Begin("missed");
  line_ += ",\"game\":";
  AppendInt(line_, game_);
  line_ += ",\"seat\":";
  AppendInt(line_, seat);
  line_ += ",\"count\":";
  AppendInt(line_, count);
  End();
}

void LudoGameLog::OnLeft(int seat) {
  Begin("left");
  line_ += ",\"game\":";
  AppendInt(line_, game_);
  line_ += ",\"seat\":";
  AppendInt(line_, seat);
  End();
}

void LudoGameLog::OnEnd(const LudoResult& result) {
  Begin("end");
  line_ += ",\"game\":";
  AppendInt(line_, game_);
  line_ += ",\"why\":\"";
  line_ += EndWhyText(result.why);
  line_ += "\",\"places\":";
  // Places and scores are separate arrays, each as long as its own list in the result.
  AppendIntList(line_, result.places);
  line_ += ",\"scores\":[";
  for (std::size_t i = 0; i < result.scores.size(); ++i) {
    if (i > 0) line_ += ',';
    AppendInt(line_, result.scores[i]);
  }
  line_ += ']';
  End();
}

}  // namespace ludo
