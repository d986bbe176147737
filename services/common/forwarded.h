// The client's address behind the cluster's proxy. The per-address limits count clients,
// but behind a proxy every connection comes from the proxy: its X-Forwarded-For names the
// client. Only a peer configured as a trusted proxy is believed; anyone else could write
// any address there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace svc {

// "ADDR,ADDR,...": the trusted proxies' addresses (empty entries and spaces ignored). False
// with `bad` set to an entry that is not an IP address.
bool ParseTrustedProxies(std::string_view list, std::vector<std::string>* out, std::string* bad);
bool TrustedPeer(const std::string& peer, const std::vector<std::string>& trusted);
// The address the proxy says it forwarded for: the header's last entry (the one the
// nearest proxy wrote) when it is an IP address, in its usual spelling; empty otherwise.
std::string ForwardedClient(std::string_view header);

}  // namespace svc
