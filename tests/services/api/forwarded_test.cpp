// The client's address behind a proxy: only a trusted peer's X-Forwarded-For counts, and
// only an IP address in its last entry.
#include "common/forwarded.h"

#include <gtest/gtest.h>

namespace {

TEST(Forwarded, OnlyATrustedPeersLastEntryThatIsAnAddressNamesTheClient) {
  std::vector<std::string> trusted;
  std::string bad;
  ASSERT_TRUE(svc::ParseTrustedProxies(" 127.0.0.1, ::1 ,", &trusted, &bad));
  EXPECT_EQ(trusted, (std::vector<std::string>{"127.0.0.1", "::1"}));
  EXPECT_FALSE(svc::ParseTrustedProxies("127.0.0.1,nginx", &trusted, &bad));
  EXPECT_EQ(bad, "nginx");

  ASSERT_TRUE(svc::ParseTrustedProxies("127.0.0.1", &trusted, &bad));
  EXPECT_TRUE(svc::TrustedPeer("127.0.0.1", trusted));
  EXPECT_TRUE(svc::TrustedPeer("::ffff:127.0.0.1", trusted)) << "the same address via IPv6";
  EXPECT_FALSE(svc::TrustedPeer("10.0.0.1", trusted));
  EXPECT_FALSE(svc::TrustedPeer("127.0.0.1", {})) << "none trusted by default";

  struct Case {
    const char* header;
    const char* client;  // empty: the peer stays the client
  };
  const Case cases[] = {
      {"203.0.113.7", "203.0.113.7"},
      {"1.2.3.4, 203.0.113.7", "203.0.113.7"},  // what the client wrote comes first
      {" 2001:db8::1 ", "2001:db8::1"},
      {"", ""},
      {"unknown", ""},
      {"203.0.113.7:5000", ""},
      {"1.2.3.4,", ""},
      {"1.2.3.4\r\nX-Evil: 1", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(svc::ForwardedClient(c.header), c.client) << c.header;
}

}  // namespace
