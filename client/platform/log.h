// The one debug log, with three levels.
//
// Texts are diagnostic and nothing parses them. Secrets (OTP codes, tokens,
// account numbers) never go in clear: pass them through MaskSecret first.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { kLog = 0, kWarning = 1, kError = 2 };

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void Info(std::string_view text) { Write(LogLevel::kLog, text); }
  static void Warning(std::string_view text) { Write(LogLevel::kWarning, text); }
  static void Error(std::string_view text) { Write(LogLevel::kError, text); }
  static void Write(LogLevel level, std::string_view text);

  // Replaces where lines go (default: standard error, at warning and above
  // unless LB_LOG=all). Returns the previous sink. An empty sink restores the default.
  static Sink SetSink(Sink sink);
};

// "****" followed by at most the last two characters, and only when the secret
// is long enough that those two say nothing useful; short secrets are all stars.
std::string MaskSecret(std::string_view secret);

// Collects log lines for a test while alive; restores the previous sink after.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
  const std::string& Text() const { return text_; }
  bool Contains(std::string_view s) const { return text_.find(s) != std::string::npos; }

 private:
  std::string text_;
  Log::Sink previous_;
};

}  // namespace platform
