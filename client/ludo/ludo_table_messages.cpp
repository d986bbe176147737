// One check per game message; what fits is applied through the host.
#include "ludo/ludo_table_messages.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "platform/log.h"

namespace ludo {

// Returns -1 for an id that no seat has; callers must test for that before they index with the
// result.
int LudoTableMessages::SeatOf(const std::string& id) const {
  const auto& table = host_->Table();
  for (int s = 0; s < table.SeatCount(); ++s)
    if (table.seats[s].id == id) return s;
  return -1;
}

// The seat number can come straight from a payload, so its range is checked before it is used as
// an index. A computer seat has no owner here, and a seat with no member matched (negative)
// belongs to nobody, even if the sender number is negative too.
bool LudoTableMessages::SenderOwnsSeat(int sender, int seat) const {
  const auto& table = host_->Table();
  if (seat < 0 || seat >= table.SeatCount()) return false;
  const auto& s = table.seats[seat];
  return !s.isBot && s.member >= 0 && s.member == sender;
}

// True means the message is done with, whether it was applied or ignored; false means it must be
// kept and handed in again later. The order of the tests matters: ready and name messages are
// taken before the game is under way, and chat and named calls are taken before the hold on game
// events is looked at.
bool LudoTableMessages::Handle(const match::TableMessage& msg, int master) {
  if (msg.code == kEventReadyToPlay) {
    host_->MemberReady(msg.sender);
    return true;
  }
  // Code 0 marks a named call, which is told apart by its name.
  if (msg.code == 0 && msg.call == kCallSyncNames) {
    if (msg.sender != master)
      Ignore(msg, "not from the master client");
    else
      host_->NamesArrived(SyncNamesCall::Parse(msg.payload));
    return true;
  }
  if (!host_->GameUnderWay()) return false;  // kept until the first turn
  if (msg.code == kEventChatText || msg.code == kEventChatEmoji) {
    OnChat(msg);
    return true;
  }
  if (msg.code == 0) {
    OnCall(msg, master);
    return true;
  }
  // Codes that are not game events are finished off here, before the hold below, so they are never
  // kept waiting.
  switch (msg.code) {
    case kEventDiceRoll:
    case kEventPawnMove:
    case kEventNextPlayerTurn:
    case kEventFinishedGame:
      break;
    default:
      if (std::find(std::begin(kMatchCodes), std::end(kMatchCodes), msg.code) !=
          std::end(kMatchCodes))
        platform::Log::Info("ludo: matchmaking event " + std::to_string(msg.code) +
                            " at the table; nothing to do");
      else
        Ignore(msg, "not a game event");
      return true;
  }
  // A roll is sent to all and so comes back to its sender. The echo is taken out before the hold
  // and before OnDiceRoll, which would treat it as another member's roll.
  if (msg.code == kEventDiceRoll && host_->OwnRollEcho(msg)) return true;
  if (host_->HoldsGameEvents()) return false;
  OnGameEvent(msg, master);
  return true;
}

// Handle passes on only the four codes listed here, so the default branch serves a caller that
// comes another way.
void LudoTableMessages::OnGameEvent(const match::TableMessage& msg, int master) {
  switch (msg.code) {
    case kEventDiceRoll:
      OnDiceRoll(msg);
      break;
    case kEventPawnMove:
      OnPawnMove(msg);
      break;
    case kEventNextPlayerTurn:
      OnNextPlayerTurn(msg, master);
      break;
    case kEventFinishedGame:
      OnFinishedGame(msg);
      break;
    default:
      Ignore(msg, "not a game event");
  }
}

void LudoTableMessages::OnChat(const match::TableMessage& msg) {
  // Shown at the seat of the sender's id, if it has one and the sender owns it.
  int seat = -1;
  std::optional<ChatTextMessage> text;
  std::optional<ChatEmojiMessage> emoji;
  // Only one of the two values can be filled, and the code below uses that to tell text from
  // emoji.
  if (msg.code == kEventChatText) {
    text = ChatTextMessage::Parse(msg.payload);
    if (text) seat = SeatOf(match::IdOfNickname(text->nickname));
  } else {
    emoji = ChatEmojiMessage::Parse(msg.payload);
    if (emoji) seat = SeatOf(emoji->id);
  }
  if (!text && !emoji) {
    Ignore(msg, "bad chat");
    return;
  }
  // The id in the payload is only what the sender says; the seat's matched member number has to
  // agree with it.
  if (seat < 0 || !SenderOwnsSeat(msg.sender, seat)) {
    Ignore(msg, "a chat not from that seat's member");
    return;
  }
  // Checked last, so that a bad chat is logged even when no chat display is set.
  if (chat_ == nullptr) return;
  if (text)
    chat_->ShowMessage(seat, text->text);
  else
    chat_->ShowEmoji(seat, emoji->emoji);
}

void LudoTableMessages::OnCall(const match::TableMessage& msg, int master) {
  // The seat's range is tested before SeatIsBot is asked about it. "4;2" plays a 4 for seat 2,
  // while a bare "4" plays it for the current seat.
  if (msg.call == kCallSyncBotRoll) {
    const auto roll = SyncBotRollCall::Parse(msg.payload);
    if (msg.sender != master)
      Ignore(msg, "a computer roll not from the master client");
    else if (!roll ||
             (roll->seat && (*roll->seat < 0 || *roll->seat >= host_->Table().SeatCount() ||
                             !host_->SeatIsBot(*roll->seat))))
      Ignore(msg, "bad computer roll");
    else
      host_->ApplyBotRoll(roll->seat.value_or(host_->CurrentSeat()), roll->value);
    return;
  }
  if (msg.call == kCallSynClock) {
    const auto clock = SynClockCall::Parse(msg.payload);
    if (msg.sender != master)
      Ignore(msg, "not from the master client");
    else if (!clock)
      Ignore(msg, "bad clock");
    else if (!host_->HasGameClock())
      Ignore(msg, "no game clock at this table");  // else a master could end it early
    else
      host_->ApplyClock(*clock);
    return;
  }
  Ignore(msg, "unknown call");
}

// Computer seats cannot roll through this message, because SenderOwnsSeat refuses them; their
// rolls come as SyncBotRoll.
void LudoTableMessages::OnDiceRoll(const match::TableMessage& msg) {
  const int cur = host_->CurrentSeat();
  const auto roll = DiceRollMessage::Parse(msg.payload);
  if (!roll)
    Ignore(msg, "bad roll");
  else if (roll->seat != cur || !SenderOwnsSeat(msg.sender, cur))
    Ignore(msg, "a roll not from the current seat's member");
  else if (!host_->AwaitsRemoteRoll())
    Ignore(msg, "no roll expected");
  else
    host_->ApplyRoll(roll->value);
}

void LudoTableMessages::OnPawnMove(const match::TableMessage& msg) {
  const int cur = host_->CurrentSeat();
  const auto move = PawnMoveMessage::Parse(msg.payload);
  int shown = 0;
  if (!move) {
    Ignore(msg, "bad move");
  } else if (move->seat != cur || !SenderOwnsSeat(msg.sender, cur)) {
    Ignore(msg, "a move not from the current seat's member");
  } else if (!host_->AwaitsRemoteMove(&shown) || move->value != shown ||
             !host_->Table().Pawn(cur, move->pawn).CheckIfCanMove(move->value, host_->Table())) {
    Ignore(msg, "a move that does not fit the roll");
  } else {
    host_->ApplyMove(move->pawn, move->value);
  }
}

void LudoTableMessages::OnNextPlayerTurn(const match::TableMessage& msg, int master) {
  const auto pass = NextPlayerTurnMessage::Parse(msg.payload);
  if (!pass) {
    Ignore(msg, "bad hand-over");
    return;
  }
  const int seat = pass->seat;
  // Comparing with the current seat first also keeps the index into panels in range.
  if (seat != host_->CurrentSeat() || !host_->Table().panels[seat].Active) {
    Ignore(msg, "a hand-over of a seat whose turn it is not");
  } else if (SenderOwnsSeat(msg.sender, seat) && host_->AwaitsRemoteHandOver()) {
    host_->ApplyHandOver(seat, pass->why, false);
  } else if (msg.sender == master && !host_->SeatIsBot(seat) && pass->why == PassWhy::kClock) {
    // The master hands on the turn of a seat whose member is gone.
    if (!host_->MemberAway(seat))
      Ignore(msg, "a hand-over for a seat whose member is still here");
    else
      host_->ApplyHandOver(seat, pass->why, true);
  } else {
    Ignore(msg, "a hand-over not from the seat's member");
  }
}

void LudoTableMessages::OnFinishedGame(const match::TableMessage& msg) {
  const int seat = SeatOf(FinishedGameMessage::Parse(msg.payload).id);
  const auto& table = host_->Table();
  // The sender's word is not enough: this device's table must already count the pawns home.
  // LudoMove::Finish raises that count at the end of the walk, so a finish handled before then is
  // ignored. If four pawns are needed and three are counted, nothing happens.
  if (seat < 0 || !SenderOwnsSeat(msg.sender, seat) ||
      table.seats[seat].finishedPawns < table.PawnsToFinish())
    Ignore(msg, "a finish that does not fit the table");
  else
    host_->SetFinishGame(seat);  // already decided here by the move itself: nothing more
}

}  // namespace ludo
