/*
 * Checks an address against a short list of accepted forms and hands it to the desktop's opener in
 * a separate process. `Open` refuses a bad address before it looks for a program, so the checks
 * guard the process start. It then searches PATH, starts the program through a double fork and
 * logs the address cut at its query. The functions keep no state between calls.
 */
#include "platform/address_opener.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/log.h"

namespace platform {
namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

// The full path of `program` on PATH, or empty.
std::string FindOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string_view rest(path);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    // An empty PATH entry, as in "/bin::/usr/bin", is skipped rather than read as the current
    // directory.
    if (!dir.empty()) {
      std::string candidate = std::string(dir) + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

// What may be logged of an address: a query or a fragment may carry contact data.
std::string WithoutQuery(const std::string& address) {
  return address.substr(0, address.find_first_of("?#"));
}

}  // namespace

bool IsWebAddress(std::string_view address) {
  std::string_view rest;
  if (StartsWithNoCase(address, "https://")) {
    rest = address.substr(8);
  } else if (StartsWithNoCase(address, "http://")) {
    rest = address.substr(7);
  } else {
    return false;
  }
  if (rest.empty() || rest.front() == '/') return false;  // no host
  // Bytes are compared unsigned, so UTF-8 bytes from 0x80 up pass; as negative chars they would
  // count as below 0x20.
  for (unsigned char c : address) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool IsMailAddress(std::string_view address) {
  if (!StartsWithNoCase(address, "mailto:") || address.size() == 7) return false;
  for (unsigned char c : address) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool IsOpenableAddress(std::string_view address) {
  return IsWebAddress(address) || IsMailAddress(address);
}

bool SystemAddressOpener::Open(std::string_view address) {
  if (!IsOpenableAddress(address)) {
    Log::Warning("open address: not a web or mail address; not opened");
    return false;
  }
  const std::string opener = FindOnPath("xdg-open");
  const std::string target(address);
  if (opener.empty()) {
    Log::Info("open address: no xdg-open here; would open " + WithoutQuery(target));
    return false;
  }
  // Fork twice so that the browser is nobody's zombie: the middle child exits at
  // once and is reaped here, the grandchild execs the opener.
  const pid_t child = fork();
  if (child < 0) {
    Log::Error("open address: cannot start xdg-open");
    return false;
  }
  if (child == 0) {
    // Both strings were built before the first fork, so the grandchild has only to exec. `_exit`
    // keeps the children from running the parent's exit handlers or flushing its copied output
    // buffers.
    if (fork() == 0) {
      const char* argv[] = {opener.c_str(), target.c_str(), nullptr};
      execv(opener.c_str(), const_cast<char* const*>(argv));
      _exit(127);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Log::Info("open address: " + WithoutQuery(target));
  // True means the first fork worked; the opener's own result is not known here.
  return true;
}

}  // namespace platform
