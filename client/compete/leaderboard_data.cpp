/*
 * Asks the backend for the ranking when the screen opens and builds one row per entry in the order
 * received. Rows appear without waiting for photos, which arrive later through the picture queue.
 * An answer overtaken by a newer fetch is dropped, and a failed one leaves the rows already on
 * screen.
 */
#include "compete/leaderboard_data.h"

#include "backend/backend_client.h"
#include "compete/compete_rules.h"
#include "platform/log.h"
#include "platform/ui/node.h"
#include "platform/ui/picture_store.h"

namespace compete {

LeaderboardData::LeaderboardData(CompeteContext& ctx, ui::Node& panel) : CompeteScreen(ctx, panel) {
  OnTap("LeaderboardClose", [this] { Close(); });
}

void LeaderboardData::Opened() { Tasks().Start(Fetch(NewFetch())); }

platform::Task LeaderboardData::Fetch(int fetch) {
  std::optional<backend::BackendAnswer> a =
      co_await Services().backend->Get("api/player/leaderboard", ctx_.owner);
  if (!IsNewest(fetch)) co_return;
  if (!a || !a->ok || !a->json) {
    platform::Log::Warning("leaderboard: the list could not be loaded");
    co_return;
  }
  ui::Node* holder = Find("parentObject");
  if (holder == nullptr) co_return;
  ClearRows(*holder);
  // Downloads still waiting belong to the rows just removed, so they are dropped before the new
  // rows queue theirs.
  pictures_.Clear();
  const platform::Json* list = platform::FindArray(*a->json, "leaderboard");
  if (list == nullptr) co_return;
  const std::vector<core::Image>* stock = Services().avatarSprites;
  // Picked once per load, so all rows without a photo show the same stock picture; a negative
  // index means there is none to show.
  const int pick = StockPictureIndex(stock != nullptr ? stock->size() : 0);
  const core::Image templatePicture =
      ctx_.pictures != nullptr ? ctx_.pictures->Find("avatar") : nullptr;
  int i = 0;
  for (const platform::Json& e : *list) {
    ui::Node& row = AddRow(*holder, "LeaderRow" + std::to_string(i), 76.0f);
    // The rank is the entry's place in the answer, so the first entry shows 1; nothing is sorted
    // here.
    AddCell(row, "Rank", std::to_string(i + 1), 12, 60, 26, true);
    ui::Node& pic = row.Add("Picture", ui::NodeType::kPicture);
    pic.position = {80, 8};
    pic.size = {60, 60};
    pic.picture = templatePicture;  // the row template's own
    pic.visible = pic.picture != nullptr;
    AddCell(row, "Name", platform::ReadTextOr(e, "username", ""), 152, 300, 24);
    AddCell(row, "Winnings", platform::ReadTextOr(e, "wincoin", "0"), 470, 150, 24, true);
    ++i;
    const std::optional<std::string> photo = platform::ReadText(e, "photo");
    if (platform::IsBlankOrNull(photo)) {
      if (pick >= 0) {
        pic.picture = (*stock)[static_cast<std::size_t>(pick)];
        pic.visible = pic.picture != nullptr;
      }
      continue;
    }
    ui::Node* target = &pic;
    // The raw node pointer is usable because the queue checks the picture's reference before it
    // runs the callback.
    pictures_.Load(*photo, pic.Ref(), [target](std::shared_ptr<ui::Picture> p) {
      if (!p) return;  // the row keeps its picture
      target->picture = std::move(p);
      target->visible = true;
    });
  }
  holder->ArrangeList();
}

}  // namespace compete
