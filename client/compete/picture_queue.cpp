/*
 * Downloads row pictures with a fixed number running at once. Loading puts an item in the queue,
 * and each finished download frees its slot and starts the next one.
 */
#include "compete/picture_queue.h"

#include <cstdint>
#include <span>

#include "backend/backend_client.h"
#include "platform/address_opener.h"
#include "platform/ui/picture.h"
#include "platform/ui/picture_store.h"

namespace compete {

void PictureQueue::Load(const std::string& url, platform::OwnerRef owner, Done done) {
  if (!platform::IsWebAddress(url)) {
    if (owner.Alive() && done) done(nullptr);
    return;
  }
  waiting_.push_back(Item{url, std::move(owner), std::move(done)});
  Next();
}

void PictureQueue::Clear() {
  waiting_.clear();
  // Running downloads finish on their own; their slots come back to the new list.
  ++*generation_;
}

void PictureQueue::Next() {
  while (running_ < kAtOnce && !waiting_.empty()) {
    Item item = std::move(waiting_.front());
    waiting_.pop_front();
    // A row that has gone costs no download and takes no slot.
    if (!item.owner.Alive()) continue;
    ++running_;
    tasks_.Start(Fetch(std::move(item), generation_, *generation_));
  }
}

platform::Task PictureQueue::Fetch(Item item, std::shared_ptr<int> generation, int mine) {
  std::optional<backend::BackendAnswer> a = co_await backend_.FetchPicture(item.url, tasks_.Ref());
  // Given back on failure too; otherwise four failed downloads would stop the queue for good.
  --running_;
  std::shared_ptr<ui::Picture> pic;
  if (a && a->ok && !a->text.empty()) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(a->text.data());
    const std::span<const std::uint8_t> view(bytes, a->text.size());
    pic = pictures_ != nullptr ? pictures_->FromDownload(view, item.url)
                               : ui::Picture::FromBytes(view);
  }
  if (*generation == mine && item.owner.Alive() && item.done) item.done(pic);
  Next();
}

}  // namespace compete
