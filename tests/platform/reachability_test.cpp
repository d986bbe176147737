// Reachability: a backend on this machine is always reachable; otherwise an
// interface other than loopback must be up.
#include "platform/reachability.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/address_opener.h"

namespace platform {
namespace {

TEST(ReachabilityTest, LoopbackAddressesAreKnown) {
  struct Case {
    const char* url;
    bool loopback;
  };
  for (const Case& c :
       {Case{"http://127.0.0.1:8080/", true}, Case{"http://localhost/", true},
        Case{"http://[::1]:9000/", true}, Case{"http://127.0.0.1", true},
        Case{"https://example.com/", false}, Case{"http://127.0.0.1.evil.com/", false},
        Case{"http://user@127.0.0.1/", true}, Case{"127.0.0.1", false}}) {
    EXPECT_EQ(IsLoopbackUrl(c.url), c.loopback) << c.url;
  }
}

TEST(ReachabilityTest, AnInterfaceOtherThanLoopbackMustBeUp) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lb_net_" + std::to_string(::getpid()));
  // Process ids get reused, so a folder left by an earlier run is cleared first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "lo");
  std::filesystem::create_directories(dir / "eth0");
  std::ofstream(dir / "lo" / "operstate") << "up\n";
  std::ofstream(dir / "eth0" / "operstate") << "down\n";
  SystemReachability remote("https://api.example.com/", dir.string());
  // Only lo is up here, and that does not count for a remote backend.
  EXPECT_FALSE(remote.IsReachable());
  SystemReachability local("http://127.0.0.1:5000/", dir.string());
  EXPECT_TRUE(local.IsReachable());
  // The same remote object now answers true, so the state is read at each call and not kept from
  // construction.
  std::ofstream(dir / "eth0" / "operstate") << "up\n";
  EXPECT_TRUE(remote.IsReachable());
  std::filesystem::remove_all(dir);
}

TEST(AddressOpenerTest, OnlyWebAndMailAddressesAreOpenable) {
  EXPECT_TRUE(IsOpenableAddress("mailto:help@example.com?subject=Contect%20Us&body="));
  EXPECT_TRUE(IsOpenableAddress("https://example.com/x"));
  // The mailto scheme alone is not enough; without a recipient the address is refused.
  EXPECT_FALSE(IsOpenableAddress("mailto:"));
  EXPECT_FALSE(IsOpenableAddress("market://details?id=x"));
  EXPECT_FALSE(IsOpenableAddress("mailto:a b@example.com"));
  EXPECT_FALSE(IsOpenableAddress("file:///etc/passwd"));
}

}  // namespace
}  // namespace platform
