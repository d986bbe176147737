// The game screen's logic, its table side: messages from the table wait in the inbox and
// are applied between steps; members who leave or go away, the master's switch and what a
// new master owes the table.
#include <utility>

#include "ludo/game_gui_controller.h"

namespace ludo {

void GameGUIController::OnMessage(const match::TableMessage& msg) {
  if (halted_ && !end_.Pending()) return;
  if (msg.code == kEventReadyToPlay || (msg.code == 0 && msg.call == kCallSyncNames)) {
    // Set-up messages never wait behind game messages that wait for the set-up.
    HandleEntry({msg, channel_->MasterClient()});
    return;
  }
  inbox_.Push({msg, channel_->MasterClient()});
  PumpInbox();
}

void GameGUIController::PumpInbox() {
  inbox_.Pump([this](const LudoInbox::Entry& e) { return HandleEntry(e); },
              [this] { return halted_ && !end_.Pending(); });
  EndIfCannotGoOn();
}

bool GameGUIController::HandleEntry(const LudoInbox::Entry& e) {
  const auto& msg = e.msg;
  if (e.left) {
    if (Busy()) return false;  // between steps, as on every device
    MemberGone(msg.sender);
    return true;
  }
  if (msg.code == kEventNextPlayerTurn && !Silent() && msg.sender == channel_->LocalMember()) {
    // This device's own hand-over, back from the table: all it relayed before is applied.
    end_.HandOverBack();
    return true;
  }
  if (end_.Pending()) return true;  // over here: only the leaves before that hand-over count
  return messages_.Handle(msg, e.master);
}

void GameGUIController::MemberReady(int member) {
  readyMembers_.insert(member);
  CheckReady();
}

bool GameGUIController::MemberAway(int seat) const {
  if (SeatMemberGone(seat)) return true;
  for (const auto& m : channel_->Members())
    if (m.number == state_->seats[seat].member) return false;
  return true;
}

void GameGUIController::ApplyMove(int pawn, int value) {
  remoteMoveOpen_ = false;
  ludo_.steps = value;
  ludo_.MakeMovePC(state_->Pawn(currentPlayerIndex_, pawn));
}

void GameGUIController::ApplyHandOver(int seat, PassWhy why, bool gone) {
  if (gone) seating_.MarkGone(seat);
  remoteMoveOpen_ = false;
  HandOver(seat, why);
}

// A departure waits in the inbox behind what the table relayed before it; before the
// first turn nothing is applied yet, so it counts at once (its seat is not waited for).
void GameGUIController::OnMemberLeft(const match::TableMember& member) {
  if (!state_) return;
  if (!allPlayersReady_ || halted_) {
    MemberGone(member.number);
    return;
  }
  LudoInbox::Entry e;
  e.msg.sender = member.number;
  e.left = true;
  inbox_.Push(std::move(e));
  PumpInbox();
}

// This device's own steps do not wait in the inbox, so a departure that came while one
// played would count here after the step that the table, and every other device, put
// after it: it counts now, before this device sends its next message.
void GameGUIController::DeparturesBeforeSending() {
  for (const int member : inbox_.TakeDepartures()) MemberGone(member);
}

void GameGUIController::MemberGone(int member) {
  for (int s = 0; s < state_->SeatCount(); ++s) {
    if (state_->seats[s].member != member || seating_.Gone(s)) continue;
    seating_.MarkGone(s);
    view_->OnSeatLeft(s);
    view_->OnSound(LudoSound::kPlayerLeft);
  }
  CheckReady();
  EndIfCannotGoOn();
  if (allPlayersReady_ && !halted_ && SeatMemberGone(currentPlayerIndex_) && turnClock_.Expired())
    SendGoneHandOver(currentPlayerIndex_);
}

void GameGUIController::EndIfCannotGoOn() {
  if (!Online() || !state_ || halted_ || !allPlayersReady_ || seating_.GoneOrder().empty() ||
      inbox_.Pumping() || !seating_.CannotGoOn())
    return;
  // What the leavers sent before they went plays first, here as on every device and at the
  // referee: a winning move already sent still wins. A roll or move that plays ends by
  // itself, so look again shortly; a computer turn that nobody drives waits for nothing.
  if (Busy() || (!inbox_.Empty() && !SeatIsBot(currentPlayerIndex_))) {
    if (goneCheckPending_) return;
    goneCheckPending_ = true;
    loop_->CallLater(
        kGoneCheckDelay,
        [this] {
          goneCheckPending_ = false;
          EndIfCannotGoOn();
        },
        Life());
    return;
  }
  end_.End(EndWhy::kLeft);
}

void GameGUIController::OnMasterSwitched(int /*master*/) {
  if (halted_ || !IsMaster()) return;
  if (!state_) {
    // The old master left before its names arrived: this device builds the table now.
    SendNames();
    Proceed();
    return;
  }
  if (allPlayersReady_) MasterDuties();
}

// What a new master owes the table now: a computer seat's roll that is due and not yet
// sent, the hand-over of a gone seat whose clock ran out, the game clock's end.
void GameGUIController::MasterDuties() {
  const int cur = currentPlayerIndex_;
  if (SeatIsBot(cur)) botRolls_.SendIfDue();
  if (SeatMemberGone(cur) && turnClock_.Expired()) SendGoneHandOver(cur);
  if (config_.variant == LudoVariant::kTimer) gameClock_.SendEndIfDue();
}

bool GameGUIController::AwaitsServiceRoll(int seat, bool computer) const {
  if (halted_ || !state_ || seat != currentPlayerIndex_) return false;
  if (computer) return SeatIsBot(seat) && AwaitingBotRoll() && IsMaster();
  return PersonHere() && phase_ == LudoTurnPhase::kAwaitRemote;
}

void GameGUIController::ServiceRollWithheld(bool computer) {
  if (computer) {
    botRolls_.Refused();
    return;
  }
  // The turn is this device's to pass: its clock runs again and, run out, passes it.
  phase_ = LudoTurnPhase::kAwaitRoll;
  restartTimer();
}

}  // namespace ludo
