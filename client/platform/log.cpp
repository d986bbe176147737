/*
 * Sends every log line through one process-wide sink that can be swapped at run time; only the
 * default sink filters by level, so a capture also receives the plain lines that standard error
 * would drop.
 */
#include "platform/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::kLog:
      return "log";
    case LogLevel::kWarning:
      return "warning";
    case LogLevel::kError:
      return "error";
  }
  return "?";
}

void DefaultSink(LogLevel level, std::string_view text) {
  // Read once, on the first line to reach this sink; later changes to LB_LOG have no effect.
  static const bool all = [] {
    const char* v = std::getenv("LB_LOG");
    return v != nullptr && std::strcmp(v, "all") == 0;
  }();
  if (level == LogLevel::kLog && !all) return;
  // The precision bounds the read, because a string_view need not end in a null character.
  std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
}

Log::Sink& CurrentSink() {
  static Log::Sink sink = DefaultSink;
  return sink;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) { CurrentSink()(level, text); }

Log::Sink Log::SetSink(Sink sink) {
  Sink previous = std::move(CurrentSink());
  CurrentSink() = sink ? std::move(sink) : Sink(DefaultSink);
  return previous;
}

std::string MaskSecret(std::string_view secret) {
  // Seven characters give "****"; "12345678" gives "****78".
  if (secret.size() < 8) return "****";
  return "****" + std::string(secret.substr(secret.size() - 2));
}

ScopedLogCapture::ScopedLogCapture() {
  previous_ = Log::SetSink([this](LogLevel level, std::string_view t) {
    text_ += LevelName(level);
    text_ += ": ";
    text_ += t;
    text_ += '\n';
  });
}

// Nested captures must end in reverse order, since each puts back the sink it found.
ScopedLogCapture::~ScopedLogCapture() { Log::SetSink(std::move(previous_)); }

}  // namespace platform
