/*
 * Keeps one preset amount as text, shows it on the tile and passes that same text to open_ when
 * the tile is tapped.
 */
#include "wallet/buy_item_control.h"

#include "core/money.h"
#include "platform/json_reader.h"
#include "platform/ui/node.h"

namespace wallet {

BuyItemControl::BuyItemControl(ui::Node& tile, std::function<void(std::string)> open)
    : tile_(tile), open_(std::move(open)) {
  // The handler holds this, so the object must stay at its address while the tile can be tapped.
  tile_.on_tap = [this] { buyItem(); };
}

void BuyItemControl::SetBuyData(const std::string& amount) {
  amt = amount;
  if (ui::Node* n = tile_.FindNode("CoinCount")) n->text = amount;
  if (ui::Node* n = tile_.FindNode("AmountShow")) {
    const std::optional<std::int64_t> v = platform::ParseInt(amount);
    n->text = v ? " " + core::FormatRupees(*v) : " " + amount;
  }
}

void BuyItemControl::buyItem() {
  if (open_) open_(amt);
}

}  // namespace wallet
