// A preset amount tile of the deposit screen: it shows its amount and, tapped,
// starts a deposit of it through the deposit screen, which checks it like a typed one.
#pragma once

#include <functional>
#include <string>

namespace ui {
class Node;
}

namespace wallet {

class BuyItemControl {
 public:
  // `tile` holds the texts `CoinCount` and `AmountShow`; `open` starts a deposit.
  BuyItemControl(ui::Node& tile, std::function<void(std::string)> open);

  // amt = amount; `CoinCount` shows it and `AmountShow` " ₹ " + it.
  void SetBuyData(const std::string& amount);
  void buyItem();

  std::string amt;

 private:
  ui::Node& tile_;
  std::function<void(std::string)> open_;
};

}  // namespace wallet
