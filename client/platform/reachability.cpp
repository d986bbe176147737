/*
 * Decides reachability in two steps: the backend address is parsed first, and a loopback host
 * settles the answer without touching the disk. Otherwise the interface directory is listed afresh
 * on each call, and one interface reporting "up" is enough.
 */
#include "platform/reachability.h"

#include <filesystem>
#include <fstream>

namespace platform {

bool IsLoopbackUrl(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return false;
  std::string_view rest = url.substr(scheme + 3);
  const std::size_t at = rest.find('@');
  const std::size_t slash = rest.find('/');
  if (at != std::string_view::npos && (slash == std::string_view::npos || at < slash)) {
    rest = rest.substr(at + 1);
  }
  // Tested before the split below, which would cut the bracketed form at its first colon.
  if (rest.substr(0, 5) == "[::1]") return rest.size() == 5 || rest[5] == ':' || rest[5] == '/';
  const std::size_t end = rest.find_first_of(":/?#");
  const std::string_view host = rest.substr(0, end);
  if (host == "localhost") return true;
  if (host.substr(0, 4) != "127.") return false;
  for (char c : host) {
    if (c != '.' && (c < '0' || c > '9')) return false;
  }
  return true;
}

SystemReachability::SystemReachability(std::string backend_url, std::string net_dir)
    : backend_url_(std::move(backend_url)), net_dir_(std::move(net_dir)) {}

bool SystemReachability::IsReachable() {
  if (IsLoopbackUrl(backend_url_)) return true;
  std::error_code ec;
  // With an error code passed in, a directory that cannot be opened yields an empty loop instead
  // of an exception, so the answer is false.
  for (const auto& entry : std::filesystem::directory_iterator(net_dir_, ec)) {
    if (entry.path().filename() == "lo") continue;
    std::ifstream state(entry.path() / "operstate");
    std::string word;
    if (state >> word && word == "up") return true;
  }
  return false;
}

}  // namespace platform
