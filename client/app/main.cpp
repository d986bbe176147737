// The app's entry point: command line, window or headless, the scene registry,
// the one main loop.
//
//   ludobrisk                     a four-seat game against the computer
//   ludobrisk --play-computer 2|4 | --play-local 2|3|4 [...]   (a Ludo game, see --help)
//   ludobrisk [--headless] [--showcase | --scene NAME] [--frames N | --seconds S]
//             [--screenshot PATH] [--size WxH] [--startup-time]
//
// With --frames or --seconds the app stops by itself (and writes the
// screenshot, if asked), so it can be run unattended under Xvfb or headless.
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "app/ludo_play.h"
#include "ludo/screen/ludo_play_options.h"
#include "platform/log.h"
#include "platform/main_loop.h"
#include "platform/ui/app_runner.h"
#include "platform/ui/showcase_controller.h"
#include "platform/ui/ui_runtime.h"

namespace {

const auto g_main_entered = std::chrono::steady_clock::now();

struct AppArgs {
  bool headless = false;
  std::string scene = ui::ShowcaseController::kSceneName;
  ui::RunLimits limits;
  int width = 540;
  int height = 960;
  bool startup_time = false;
};

void PrintUsage() {
  std::puts(
      "usage: ludobrisk [options]\n"
      "  (no options)        play a four-seat game against the computer\n"
      "  --headless          no window, no sound device; virtual clock\n"
      "  --showcase          open the kit's showcase scene\n"
      "  --scene NAME        open the scene NAME\n"
      "  --frames N          stop after N frames\n"
      "  --seconds S         stop after S seconds\n"
      "  --screenshot PATH   write the last frame to PATH (PNG) before quitting\n"
      "  --size WxH          window size in pixels (default 540x960)\n"
      "  --startup-time      print the time from process start to the first drawn frame\n");
  std::puts(ludo::LudoPlayOptions::Usage());
}

// Returns nullopt (after a message) on a bad command line.
std::optional<AppArgs> ParseArgs(int argc, char** argv, bool* help) {
  AppArgs a;
  auto value = [&](int& i) -> const char* {
    if (i + 1 >= argc) {
      std::fprintf(stderr, "ludobrisk: %s needs a value\n", argv[i]);
      return nullptr;
    }
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      *help = true;
      return a;
    } else if (arg == "--headless") {
      a.headless = true;
    } else if (arg == "--showcase") {
      a.scene = ui::ShowcaseController::kSceneName;
    } else if (arg == "--startup-time") {
      a.startup_time = true;
    } else if (arg == "--scene") {
      const char* v = value(i);
      if (v == nullptr) return std::nullopt;
      a.scene = v;
    } else if (arg == "--screenshot") {
      const char* v = value(i);
      if (v == nullptr) return std::nullopt;
      a.limits.screenshot = v;
    } else if (arg == "--frames" || arg == "--seconds") {
      const char* v = value(i);
      if (v == nullptr) return std::nullopt;
      char* end = nullptr;
      const double n = std::strtod(v, &end);
      if (end == v || *end != '\0' || n <= 0 || n > 1e7) {
        std::fprintf(stderr, "ludobrisk: %s wants a positive number, not \"%s\"\n", argv[i - 1], v);
        return std::nullopt;
      }
      if (arg == "--frames") {
        a.limits.frames = static_cast<int>(n);
      } else {
        a.limits.seconds = platform::Seconds(n);
      }
    } else if (arg == "--size") {
      const char* v = value(i);
      if (v == nullptr) return std::nullopt;
      if (std::sscanf(v, "%dx%d", &a.width, &a.height) != 2 || a.width < 64 || a.height < 64 ||
          a.width > 8192 || a.height > 8192) {
        std::fprintf(stderr, "ludobrisk: --size wants WxH, such as 720x1280, not \"%s\"\n", v);
        return std::nullopt;
      }
    } else {
      std::fprintf(stderr, "ludobrisk: unknown option \"%s\" (see --help)\n", argv[i]);
      return std::nullopt;
    }
  }
  return a;
}

// Milliseconds since the kernel started this process, from /proc (clock-tick
// resolution); negative when unknown.
double MillisSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1.0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long long start_ticks = 0;
  for (int n = 3; n <= 22 && rest >> field; ++n) {
    if (n == 22) start_ticks = std::strtoull(field.c_str(), nullptr, 10);
  }
  timespec now{};
  if (start_ticks == 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1.0;
  const double ticks_per_s = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double now_ms =
      static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
  return now_ms - static_cast<double>(start_ticks) * 1000.0 / ticks_per_s;
}

}  // namespace

int main(int argc, char** argv) {
  // Until the menu exists, a bare start plays against the computer.
  if (argc <= 1) {
    char self[] = "ludobrisk";
    char option[] = "--play-computer";
    char seats[] = "4";
    char* bare[] = {self, option, seats, nullptr};
    return app::RunLudoPlay(3, bare).value_or(1);
  }
  // A Ludo game asked for on the command line runs on its own and ends the app.
  if (std::optional<int> code = app::RunLudoPlay(argc, argv)) return *code;

  bool help = false;
  std::optional<AppArgs> args = ParseArgs(argc, argv, &help);
  if (help) {
    PrintUsage();
    return 0;
  }
  if (!args) return 2;

  platform::MainLoop loop;
  ui::UiOptions options;
  options.headless = args->headless;
  options.display.width = args->width;
  options.display.height = args->height;
  std::string error;
  std::unique_ptr<ui::UiRuntime> ui = ui::UiRuntime::Create(loop, options, &error);
  if (!ui) {
    std::fprintf(stderr, "ludobrisk: cannot open a window (%s); try --headless\n", error.c_str());
    return 1;
  }

  ui::ShowcaseController::Register(ui->Scenes());
  if (std::optional<std::string> failed = ui->Scenes().LoadSceneNow(args->scene)) {
    std::fprintf(stderr, "ludobrisk: %s\n", failed->c_str());
    return 1;
  }

  ui::AppRunner runner(*ui);
  if (args->startup_time) {
    runner.SetFirstFrameHook([] {
      const double since_main = std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - g_main_entered)
                                    .count();
      const auto epoch_ms = std::chrono::duration<double, std::milli>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
      std::printf("first frame: %.1f ms after process start, %.1f ms after main; epoch_ms=%.3f\n",
                  MillisSinceProcessStart(), since_main, epoch_ms);
      std::fflush(stdout);
    });
  }
  const int rc = runner.Run(args->limits);
  ui->Scenes().UnloadScene();
  return rc;
}
