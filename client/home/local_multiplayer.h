// The pass-and-play panel: how many people play at this device and their
// names. A name counts when it has at least 5 characters (code points, not
// bytes) after trimming blanks; longer names are cut to 20. A three-player
// game reads the two inputs it shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace home {

class InitMenuScript;

// The trimmed name when it is acceptable (5 to 20 characters after cutting), else nullopt.
std::optional<std::string> AcceptLocalName(std::string_view raw);

class LocalMultiplayer {
 public:
  explicit LocalMultiplayer(InitMenuScript& menu);

  void Shown();
  void SelectPlayers(int choice);
  // The start control; false when nothing started.
  bool LocalMultiplayer4();

  int NumberofLocalPlayer = 0;
  bool LocalT1isOn = false;
  bool LocalT2isOn = false;
  bool LocalT3isOn = false;

 private:
  void PlayLocal(const std::string& owner, const std::vector<std::string>& names);
  InitMenuScript& menu_;
};

}  // namespace home
