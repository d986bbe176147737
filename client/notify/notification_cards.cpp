/*
 * Decides where each notice goes: dropped when notices are off, into waiting_ without focus,
 * otherwise into queue_. ShowNext takes one notice from the queue, puts it on the card and sets a
 * timer that calls it again, until nothing is left to show. Regaining focus moves the waiting
 * notices into that queue. This state lives apart from the nodes, so Attach can move the display
 * to another root, and the timers carry owner_'s ref.
 */
#include "notify/notification_cards.h"

#include "core/pref_keys.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"

namespace notify {

NotificationCards::NotificationCards(platform::MainLoop& loop, platform::PreferenceStore& prefs,
                                     ui::Node& root)
    : loop_(loop), prefs_(prefs) {
  Attach(root);
}

NotificationCards::NotificationCards(platform::MainLoop& loop, platform::PreferenceStore& prefs)
    : loop_(loop), prefs_(prefs) {}

void NotificationCards::Attach(ui::Node& root) {
  card_ = root.FindNode("NotificationCard");
  // A card the scene already has keeps its own layout; the defaults below are only for a root
  // without one.
  if (card_ == nullptr) {
    card_ = &root.Add("NotificationCard", ui::NodeType::kPanel);
    card_->position = {20, 24};
    card_->size = {680, 130};
    card_->color = {0xFF, 0x44, 0x44, 0xFF};  // the notices' colour
    card_->corner_radius = 20;
    card_->order = 1000;
    ui::Node& title = card_->Add("NotificationTitle", ui::NodeType::kText);
    title.position = {24, 12};
    title.size = {632, 44};
    title.text_style.bold = true;
    title.text_style.ellipsize = true;
    ui::Node& text = card_->Add("NotificationText", ui::NodeType::kText);
    text.position = {24, 58};
    text.size = {632, 64};
    text.text_style.font_size = 24;
    text.text_style.wrap = true;
    text.text_style.valign = ui::VAlign::kTop;
  }
  card_->visible = false;
  list_ = root.FindNode("NotificationList");
  if (list_ == nullptr) {
    list_ = &root.Add("NotificationList", ui::NodeType::kPanel);
    list_->position = {20, 24};
    list_->size = {680, 320};
    list_->color = {0x14, 0x21, 0x3D, 0xF0};
    list_->corner_radius = 20;
    list_->order = 1000;
    ui::Node& text = list_->Add("NotificationListText", ui::NodeType::kText);
    text.position = {24, 20};
    text.size = {632, 280};
    text.text_style.font_size = 24;
    text.text_style.wrap = true;
    text.text_style.valign = ui::VAlign::kTop;
  }
  // Card() and List() test these refs before handing out the raw pointers, so they must be renewed
  // whenever the pointers change.
  cardRef_ = card_->Ref();
  listRef_ = list_->Ref();
  card_->visible = shown_;
  // A card in mid-show is filled in again on the new node. Its timer is not restarted, so it stays
  // only for the rest of its time.
  if (shown_) {
    if (ui::Node* n = card_->FindNode("NotificationTitle")) n->text = current_.title;
    if (ui::Node* n = card_->FindNode("NotificationText")) n->text = current_.text;
  }
  ShowList();
}

bool NotificationCards::Enabled() const {
  // An unset preference reads as 0, which leaves notices on.
  return prefs_.GetInt(core::pref_keys::kEnableNotifications, 0) != 1;
}

void NotificationCards::Deliver(Notice notice) {
  if (!Enabled()) return;
  if (!focused_) {
    waiting_.push_back(std::move(notice));
    ShowList();
    return;
  }
  queue_.push_back(std::move(notice));
  // While a card is up its timer will fetch the next notice; calling ShowNext here would cut that
  // card short and start a second chain of timers.
  if (!shown_) ShowNext();
}

void NotificationCards::ShowNext() {
  ui::Node* card = Card();
  // Loss of focus or switching notices off takes effect on a shown card only here, when its time
  // runs out. Notices still queued are kept.
  if (queue_.empty() || !focused_ || !Enabled()) {
    shown_ = false;
    if (card != nullptr) card->visible = false;
    return;
  }
  current_ = std::move(queue_.front());
  queue_.pop_front();
  shown_ = true;
  if (card != nullptr) {
    if (ui::Node* n = card->FindNode("NotificationTitle")) n->text = current_.title;
    if (ui::Node* n = card->FindNode("NotificationText")) n->text = current_.text;
    card->visible = true;
  }
  loop_.CallLater(
      platform::Seconds(kShownSeconds), [this] { ShowNext(); }, owner_.Ref());
}

void NotificationCards::ShowList() {
  std::string lines;
  for (const Notice& n : waiting_) lines += n.title + " - " + n.text + "\n";
  ui::Node* list = List();
  if (list == nullptr) return;
  if (ui::Node* text = list->FindNode("NotificationListText"))
    text->text = waiting_.empty() ? lines : "Notifications while you were away\n\n" + lines;
  list->visible = !waiting_.empty() && !focused_;
}

void NotificationCards::SetFocused(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  if (!focused) return;
  // Back in front: the waiting notices become cards, in order.
  for (Notice& n : waiting_) queue_.push_back(std::move(n));
  // The loop above leaves moved-from notices behind, so they must go before ShowList reads
  // waiting_ again.
  waiting_.clear();
  ShowList();
  if (!shown_) ShowNext();
}

void NotificationCards::Post(int id, platform::Duration delay, Notice notice) {
  // Without this, a second post under the same id would overwrite the map entry and leave the
  // first timer running with no way to cancel it.
  Cancel(id);
  pending_[id] = loop_.CallLater(
      delay,
      [this, id, notice] {
        // The timer has fired, so its entry goes; a later Cancel(id) then finds nothing to do.
        pending_.erase(id);
        Deliver(notice);
      },
      owner_.Ref());
}

void NotificationCards::PostRepeating(int id, platform::Duration delay, platform::Duration interval,
                                      Notice notice) {
  Cancel(id);
  pending_[id] = loop_.CallLater(
      delay,
      [this, id, interval, notice] {
        Deliver(notice);
        // The repeating timer replaces the first one under the same id, so Cancel works in either
        // phase. With a delay of 5 s and an interval of 60 s, notices come at 5, 65 and 125 s.
        // Deliver checks the preference each time, so the timer keeps running while notices are
        // off.
        pending_[id] = loop_.CallEvery(
            interval, [this, notice] { Deliver(notice); }, owner_.Ref());
      },
      owner_.Ref());
}

void NotificationCards::Cancel(int id) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  loop_.Cancel(it->second);
  pending_.erase(it);
}

void NotificationCards::ClearAll() {
  queue_.clear();
  waiting_.clear();
  shown_ = false;
  if (ui::Node* card = Card()) card->visible = false;
  ShowList();
}

LocalNotificationTestPanel::LocalNotificationTestPanel(NotificationCards& cards) : cards_(cards) {
  cards_.ClearAll();
}

void LocalNotificationTestPanel::SendNotification() {
  cards_.Post(kOneTimeId, platform::Seconds(1), {"Title", "Long message text"});
}

// Shares its id with SendNotification, so pressing either button replaces a sample still pending
// from the other.
void LocalNotificationTestPanel::SendNotificationWithBigIcon() {
  cards_.Post(kOneTimeId, platform::Seconds(1), {"Title", "Long message text with big icon"});
}

void LocalNotificationTestPanel::SendRepeatingNotification() {
  cards_.PostRepeating(kRepeatingId, platform::Seconds(5), platform::Seconds(60),
                       {"Title", "Long message text"});
}

void LocalNotificationTestPanel::CancelPending() {
  cards_.Cancel(kOneTimeId);
  cards_.Cancel(kRepeatingId);
}

}  // namespace notify
