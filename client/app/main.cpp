// The app's entry point: command line, window or headless, the scene registry,
// the one main loop.
//
//   ludobrisk                     the splash, then login or home
//   ludobrisk --play-computer 2|4 | --play-local 2|3|4 [...]   (a Ludo game, see --help)
//   ludobrisk --play-cricket [...]   (hand cricket against the computer, see --help)
//   ludobrisk [--headless] [--real-time | --speed X] [--showcase | --scene NAME]
//             [--frames N | --seconds S] [--tap NODE | --type NODE=TEXT | --wait NODE | --pause
//             S]...
//             [--step-timeout S] [--report FILE] [--screenshot PATH] [--size WxH]
//             [--startup-time]
//
// With --frames or --seconds the app stops by itself (and writes the
// screenshot, if asked), so it can be run unattended under Xvfb or headless;
// --tap and --type play scripted input into the opened scene, one step every
// few frames, so an unattended run can reach any panel. With --step-timeout a
// step waits for its node to be shown (across scenes) and the run fails when it
// is not shown in time; --real-time keeps a headless loop on the real clock so
// it can play with other processes, and --report tells a watcher where it is.
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_notices.h"
#include "app/cricket_play.h"
#include "app/ludo_play.h"
#include "app/online_rooms.h"
#include "app/run_report.h"
#include "auth/authentication_controller.h"
#include "backend/backend_client.h"
#include "backend/settlement_outbox.h"
#include "core/game_manager.h"
#include "core/static_strings.h"
#include "home/init_home.h"
#include "home/init_menu_script.h"
#include "ludo/screen/ludo_game_screen.h"
#include "ludo/screen/ludo_play_options.h"
#include "match/offline_room_controller.h"
#include "platform/address_opener.h"
#include "platform/clipboard.h"
#include "platform/http_client.h"
#include "platform/log.h"
#include "platform/main_loop.h"
#include "platform/preference_store.h"
#include "platform/reachability.h"
#include "platform/ui/app_runner.h"
#include "platform/ui/node.h"
#include "platform/ui/sdl_clipboard.h"
#include "platform/ui/showcase_controller.h"
#include "platform/ui/ui_runtime.h"
#include "start/app_update_popup.h"
#include "start/splash_controller.h"

namespace {

const auto g_main_entered = std::chrono::steady_clock::now();

// One scripted input step: tap a node, tap an input and type into it, or wait
// until a node is shown.
struct ScriptStep {
  std::string node;
  std::optional<std::string> text;
  bool waitOnly = false;
  std::optional<platform::Duration> pause;  // a pause of this much loop time, no node

  std::string Describe() const {
    if (pause) return "pause";
    return std::string(waitOnly ? "wait " : text ? "type " : "tap ") + node;
  }
};

struct AppArgs {
  bool headless = false;
  std::string scene = start::SplashController::kSceneName;
  std::vector<ScriptStep> script;
  ui::RunLimits limits;
  int width = 540;
  int height = 960;
  bool startup_time = false;
  std::optional<platform::Duration> stepTimeout;  // none: a step not shown is dropped
  std::string report;
};

void PrintUsage() {
  std::puts(
      "usage: ludobrisk [options]\n"
      "  (no options)        the splash, then the login or the home scene\n"
      "  --headless          no window, no sound device; virtual clock\n"
      "  --real-time         headless on the real clock (paced frames), to play with other\n"
      "                      processes and services\n"
      "  --speed X           loop seconds per real second, 1 to 100 (implies --real-time)\n"
      "  --showcase          open the kit's showcase scene\n"
      "  --scene NAME        open the scene NAME (LoginSplash, Authentication, Home, MenuScene, "
      "Showcase)\n"
      "  --tap NODE          tap the node NODE once the scene is open (repeatable, in order)\n"
      "  --type NODE=TEXT    tap the input NODE and type TEXT (repeatable, in order)\n"
      "  --wait NODE         wait until the node NODE is shown (repeatable, in order)\n"
      "  --pause S           wait S seconds (loop time) before the next step\n"
      "  --step-timeout S    each step waits up to S seconds (loop time) for its node, in\n"
      "                      whatever scene comes; then the run fails (exit 3). Without it a\n"
      "                      tap or type whose node is not shown is dropped with a warning\n"
      "  --report FILE       write one JSON line per scene opened, Home's loaded balance, the\n"
      "                      game's result and the finish window (no secrets)\n"
      "  --frames N          stop after N frames\n"
      "  --seconds S         stop after S seconds\n"
      "  --screenshot PATH   write the last frame to PATH (PNG) before quitting\n"
      "  --size WxH          window size in pixels (default 540x960)\n"
      "  --startup-time      print the time from process start to the first drawn frame\n");
  std::puts(ludo::LudoPlayOptions::Usage());
  std::puts(app::CricketUsage());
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
    } else if (arg == "--real-time") {
      if (!a.limits.realTimeSpeed) a.limits.realTimeSpeed = 1.0;
    } else if (arg == "--speed") {
      const char* v = value(i);
      if (v == nullptr) return std::nullopt;
      char* end = nullptr;
      const double x = std::strtod(v, &end);
      if (end == v || *end != '\0' || !(x >= 1 && x <= 100)) {
        std::fprintf(stderr, "ludobrisk: --speed wants 1 to 100, not \"%s\"\n", v);
        return std::nullopt;
      }
      a.limits.realTimeSpeed = x;
    } else if (arg == "--report") {
      const char* v = value(i);
      if (v == nullptr) return std::nullopt;
      a.report = v;
    } else if (arg == "--tap" || arg == "--type" || arg == "--wait") {
      const char* v = value(i);
      if (v == nullptr) return std::nullopt;
      const std::string_view step = v;
      if (arg != "--type") {
        a.script.push_back(
            ScriptStep{std::string(step), std::nullopt, arg == "--wait", std::nullopt});
        continue;
      }
      const std::size_t eq = step.find('=');
      if (eq == std::string_view::npos || eq == 0) {
        std::fprintf(stderr, "ludobrisk: --type wants NODE=TEXT, not \"%s\"\n", v);
        return std::nullopt;
      }
      a.script.push_back(ScriptStep{std::string(step.substr(0, eq)),
                                    std::string(step.substr(eq + 1)), false, std::nullopt});
    } else if (arg == "--screenshot") {
      const char* v = value(i);
      if (v == nullptr) return std::nullopt;
      a.limits.screenshot = v;
    } else if (arg == "--frames" || arg == "--seconds" || arg == "--step-timeout" ||
               arg == "--pause") {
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
      } else if (arg == "--step-timeout") {
        a.stepTimeout = platform::Seconds(n);
      } else if (arg == "--pause") {
        ScriptStep pause;
        pause.pause = platform::Seconds(n);
        a.script.push_back(pause);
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

// Taps the middle of a shown node, as a finger would.
bool TapNode(ui::UiRuntime& ui, const std::string& name) {
  ui::Node* n = ui.FindNode(name);
  if (n == nullptr || !n->IsShown()) return false;
  const ui::Vec2 c = n->WorldRect().Center();
  ui.HandleEvent(ui::InputEvent{ui::InputEvent::Kind::kPointerDown, c, 0.0f, {}});
  return ui.HandleEvent(ui::InputEvent{ui::InputEvent::Kind::kPointerUp, c, 0.0f, {}});
}

// Plays the steps one every 12 frames (a fifth of a second in a window). With a
// timeout a step whose node is not shown yet is tried again until it is, and a
// step still not done after the timeout fails the run.
struct ScriptRun {
  std::vector<ScriptStep> steps;
  std::size_t next = 0;
  int frame = 0;
  platform::TimePoint since{};
  bool failed = false;
};

void StartScript(ui::UiRuntime& ui, std::shared_ptr<ScriptRun> run,
                 std::optional<platform::Duration> timeout, app::RunReport* report,
                 const platform::Owner& owner) {
  run->since = ui.Loop().Now();
  ui.Loop().OnFrame(
      [&ui, run, timeout, report](platform::Duration) {
        if (run->failed || run->next >= run->steps.size()) return;
        ui.Loop().RequestFrame();  // a script counts frames while it has steps left
        if (++run->frame % 12 != 0) return;
        const ScriptStep& step = run->steps[run->next];
        bool done = false;
        if (step.pause) {
          if (ui.Loop().Now() - run->since < *step.pause) return;
          done = true;
        } else if (step.waitOnly) {
          const ui::Node* n = ui.FindNode(step.node);
          done = n != nullptr && n->IsShown();
        } else {
          done = TapNode(ui, step.node);
          if (done && step.text) {
            ui.HandleEvent(
                ui::InputEvent{ui::InputEvent::Kind::kText, ui::Vec2{}, 0.0f, *step.text});
          }
        }
        if (!done && !timeout) {
          platform::Log::Warning("script: cannot " + step.Describe());
          done = !step.waitOnly;
        }
        if (done) {
          ++run->next;
          run->since = ui.Loop().Now();
          return;
        }
        if (timeout && ui.Loop().Now() - run->since >= *timeout) {
          std::fprintf(
              stderr,
              "ludobrisk: script step %zu (%s) not done: \"%s\" was not shown within %.1f s\n",
              run->next + 1, step.Describe().c_str(), step.node.c_str(),
              std::chrono::duration<double>(*timeout).count());
          if (report != nullptr) report->ScriptFailed(step.Describe());
          run->failed = true;
          ui.RequestQuit();
        }
      },
      owner.Ref());
}

}  // namespace

int main(int argc, char** argv) {
  // A Ludo game asked for on the command line runs on its own and ends the app.
  if (std::optional<int> code = app::RunLudoPlay(argc, argv)) return *code;
  if (std::optional<int> code = app::RunCricketPlay(argc, argv)) return *code;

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

  // The device and its way to the backend, alive for the whole run.
  const core::StaticStrings& strings = core::StaticStrings::Instance();
  const platform::Settings& settings = strings.settings;
  platform::PreferenceStore prefs(settings.store_path);
  platform::HttpClient http(
      loop, platform::HttpClient::Options{platform::Seconds(settings.HttpTimeoutSeconds())});
  backend::BackendClient backend(http, prefs, strings.baseURL);
  backend.onUnauthorized = [&ui] {
    ui->Scenes().LoadScene(auth::AuthenticationController::kSceneName);
  };
  // Settlement requests outlive the game screen that made them.
  backend::SettlementOutbox settlementOutbox(backend);
  platform::SystemAddressOpener opener;
  std::vector<core::Image>
      avatarSprites;  // stock avatars, until the matchmaking controller holds them
  platform::Owner appOwner;

  start::ScreenServices services;
  services.gameState = &core::GameManager::Instance();
  services.prefs = &prefs;
  services.backend = &backend;
  services.settlementOutbox = &settlementOutbox;
  services.opener = &opener;
  services.avatarSprites = &avatarSprites;
  services.appOwner = appOwner.Ref();
  services.installedVersion = LB_APP_VERSION;
  services.supportChatUrl = settings.support_chat_url;
  services.termsUrl = settings.app_web_url + "terms-condition";
  services.privacyUrl = settings.app_web_url + "privacy-policy";
  platform::MemoryClipboard memoryClipboard;
  ui::SdlClipboard systemClipboard;
  platform::SystemReachability reachability(strings.baseURL);
  services.strings = &core::StaticStrings::Instance();
  services.clipboard = args->headless ? static_cast<platform::Clipboard*>(&memoryClipboard)
                                      : static_cast<platform::Clipboard*>(&systemClipboard);
  services.reachability = &reachability;
  services.appWebUrl = settings.app_web_url;
  services.downloadUrl = settings.share_apk_link;
  services.whatsappLink = settings.whatsapp_link;
  services.facebookLink = settings.facebook_link;
  services.youtubeLink = settings.youtube_link;
  services.contactEmail = settings.contact_email;
  services.legalPlayerId = settings.legal_player_id;
  services.paymentUrl = settings.payment_url;
  services.successUrl = settings.success_url;
  services.maxDeposit = settings.MaxDeposit();
  services.linkScriptUrl = settings.link_script_url;

  // Without the room service, offline games are real and online choices show the
  // failure dialog.
  core::GameManager& gm = core::GameManager::Instance();
  match::OfflineRoomController::Options roomOptions;
  roomOptions.loadScene = [&ui](const std::string& scene) { ui->Scenes().LoadScene(scene); };
  roomOptions.showFailsDialog = [&gm] {
    if (ui::Node* dialog = gm.dialogFails.Get()) dialog->visible = true;
  };
  roomOptions.seed = std::random_device{}();
  match::OfflineRoomController room(loop, gm, roomOptions);
  gm.playfabManager = core::Ref<match::IRoomController>(&room, room.Ref());
  // With a rooms address the room service takes over (and registers itself).
  std::unique_ptr<app::OnlineRooms> online;
  if (const char* rooms = std::getenv("LB_ROOMS_URL"); rooms != nullptr && *rooms != '\0') {
    online = std::make_unique<app::OnlineRooms>(*ui, gm, prefs, backend, services.clipboard,
                                                settings.rooms_url, settings.share_apk_link);
  }
  // The run's report, when asked for: scenes, Home's balance, the game's end.
  std::unique_ptr<app::RunReport> report;
  if (!args->report.empty()) {
    report = std::make_unique<app::RunReport>(*ui, args->report);
    if (!report->Ok()) return 2;
  }
  app::LudoGameHooks hooks;
  hooks.online = [&online] {
    if (!online) return app::OnlineTable{};
    return app::OnlineTable{online->Manager().Channel(), online->Manager().MyId()};
  };
  hooks.outbox = &settlementOutbox;
  if (report) {
    hooks.onResult = [&report](const ludo::LudoResult& r, int mySeat) {
      report->Result(r, mySeat);
    };
    hooks.onMoment = [&report](std::string_view moment) { report->Moment(moment); };
  }
  app::RegisterLudoGame(ui->Scenes(), gm, prefs, std::move(hooks));
  app::CricketGameHooks cricketHooks;
  cricketHooks.online = [&online] {
    if (!online) return app::OnlineTable{};
    return app::OnlineTable{online->Manager().Channel(), online->Manager().MyId()};
  };
  cricketHooks.outbox = &settlementOutbox;
  cricketHooks.backend = &backend;
  if (report) {
    cricketHooks.onResult = [&report](int mine, int theirs, std::string_view outcome) {
      report->CricketResult(mine, theirs, outcome);
    };
  }
  app::RegisterCricketGame(ui->Scenes(), gm, prefs, std::move(cricketHooks));

  ui::ShowcaseController::Register(ui->Scenes());
  start::SplashController::Register(ui->Scenes(), services);
  auth::AuthenticationController::Register(ui->Scenes(), services);
  home::InitHome::Register(ui->Scenes(), services);
  home::InitMenuScript::Register(ui->Scenes(), services);
  start::StaticGameVariablesController pictures(*ui, services);
  app::AppNotices notices(*ui, backend);
  if (args->scene == start::SplashController::kSceneName) pictures.Start();

  if (std::optional<std::string> failed = ui->Scenes().LoadSceneNow(args->scene)) {
    std::fprintf(stderr, "ludobrisk: %s\n", failed->c_str());
    return 1;
  }
  if (report && online) {
    report->SetRoomProbe([&online] {
      const match::net::RoomClient& c = online->Manager().Client();
      return std::make_pair(c.RoomName(), static_cast<int>(c.Members().size()));
    });
  }
  if (report) report->Start();
  auto script = std::make_shared<ScriptRun>();
  script->steps = args->script;
  if (!script->steps.empty()) StartScript(*ui, script, args->stepTimeout, report.get(), appOwner);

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
  if (script->failed) return 3;
  return rc;
}
