// Frame time of a busy scene: 500 visible nodes (panels, rounded panels,
// pictures, texts, one scroll list), 50 of them moving by tween and one pulsing,
// drawn headless (software renderer off-screen) and in a window.
//
// The window case needs a display; run it by hand with the software driver:
//   SDL_RENDER_DRIVER=software xvfb-run -a -s "-screen 0 720x1280x24" ./ui_frame_bench
// Reports the median and 99th percentile of one frame (update + draw) as counters.
//
// A frame is drawn only where it changed: the still scene measures a frame that
// finds nothing to draw (what a window costs while nothing moves), the pulse-only
// scene one small part drawn again (a hint pulsing on a waiting screen).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/main_loop.h"
#include "platform/ui/node.h"
#include "platform/ui/ui_runtime.h"

namespace {

using ui::Node;
using ui::NodeType;

constexpr int kNodes = 500;

// 500 nodes: 20 rows of 25 cells; every 5th a picture, every 5th a text, some rounded.
// The restarting tween steps, kept here so that no closure has to own itself.
using Steps = std::vector<std::unique_ptr<std::function<void()>>>;

enum class Motion { kBusy, kPulseOnly, kStill };

void BuildBusyScene(ui::UiRuntime& ui, Steps& steps, Motion motion = Motion::kBusy) {
  Node& root = ui.Overlay().Add("Busy", NodeType::kPanel);
  root.size = ui::Vec2{ui::kScreenWidth, ui::kScreenHeight};
  root.color = ui::Color{20, 24, 36, 255};
  const char* pictures[] = {"pawn", "dice_3", "coin", "star", "avatar"};
  int made = 1;
  for (int i = 0; made < kNodes; ++i) {
    const int row = i / 25;
    const int col = i % 25;
    const ui::Vec2 at{4.0f + col * 28.6f, 8.0f + row * 62.0f};
    Node* n = nullptr;
    switch (i % 5) {
      case 0:
        n = &root.Add("P" + std::to_string(i), NodeType::kPicture);
        n->picture = ui.Pictures().Find(pictures[(i / 5) % 5]);
        break;
      case 1:
        n = &root.Add("T" + std::to_string(i), NodeType::kText);
        n->text = "₹" + std::to_string(i);
        n->text_style.font_size = 14;
        break;
      case 2:
        n = &root.Add("R" + std::to_string(i), NodeType::kPanel);
        n->corner_radius = 8;
        n->color = ui::Color{46, 125, 50, 255};
        break;
      default:
        n = &root.Add("B" + std::to_string(i), NodeType::kPanel);
        n->color = ui::Color{static_cast<std::uint8_t>(40 + i % 200), 80, 160, 255};
        break;
    }
    n->position = at;
    n->size = ui::Vec2{26, 56};
    ++made;
  }
  if (motion == Motion::kStill) return;
  // Moving pawns: a tween that restarts itself, as pawns walking all game.
  for (int i = 0; motion == Motion::kBusy && i < 50; ++i) {
    Node* n = root.Children()[static_cast<std::size_t>(i * 10)].get();
    steps.push_back(std::make_unique<std::function<void()>>());
    std::function<void()>* step = steps.back().get();
    *step = [&ui, n, step, i] {
      ui::TweenOptions o;
      o.duration = platform::Seconds(0.3 + 0.01 * i);
      o.ease = ui::Ease::kEaseOutExpo;
      o.on_done = [step] { (*step)(); };
      ui.Tweens().Move(*n, ui::Vec2{n->position.x, n->position.y > 600 ? 20.0f : 1200.0f},
                       std::move(o));
    };
    (*step)();
  }
  if (Node* first = root.Children().front().get())
    ui.Animations().PlayAnimation(*first, ui::MakePulse());
}

void RunFrames(benchmark::State& state, ui::UiRuntime& ui, platform::MainLoop& loop) {
  std::vector<double> ms;
  ms.reserve(4096);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    loop.RunFrame(platform::Duration(16'667));
    ui.Draw();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["nodes"] = kNodes;
}

void BM_FrameHeadless500(benchmark::State& state) {
  platform::MainLoop loop;
  ui::UiOptions o;
  o.headless = true;
  o.audio = false;
  o.display.draw_frames = true;
  std::string error;
  auto ui = ui::UiRuntime::Create(loop, o, &error);
  Steps steps;
  BuildBusyScene(*ui, steps);
  RunFrames(state, *ui, loop);
}
BENCHMARK(BM_FrameHeadless500)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_FrameHeadlessQuiet(benchmark::State& state) {
  platform::MainLoop loop;
  ui::UiOptions o;
  o.headless = true;
  o.audio = false;
  o.display.draw_frames = true;
  std::string error;
  auto ui = ui::UiRuntime::Create(loop, o, &error);
  Steps steps;
  BuildBusyScene(*ui, steps, state.range(0) == 0 ? Motion::kStill : Motion::kPulseOnly);
  loop.RunFrame(platform::Duration(0));
  ui->Draw();  // the first frame is drawn whole
  const std::uint64_t first = ui->Screen().Presents();
  RunFrames(state, *ui, loop);
  state.counters["shown_per_frame"] = static_cast<double>(ui->Screen().Presents() - first) /
                                      static_cast<double>(state.iterations());
}
// 0: nothing moves; 1: only the pulse.
BENCHMARK(BM_FrameHeadlessQuiet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_FrameWindow500(benchmark::State& state) {
  platform::MainLoop loop;
  ui::UiOptions o;
  o.headless = false;
  o.audio = false;
  o.display.width = static_cast<int>(state.range(0));
  o.display.height = static_cast<int>(state.range(1));
  o.display.vsync = false;  // measure the frame, not the wait for the display
  std::string error;
  auto ui = ui::UiRuntime::Create(loop, o, &error);
  if (!ui) {
    state.SkipWithError(("no window: " + error).c_str());
    for (auto _ : state) {
    }
    return;
  }
  Steps steps;
  BuildBusyScene(*ui, steps);
  RunFrames(state, *ui, loop);
}
// The phone's own size, and the app's default window (the screen scaled by 0.75).
BENCHMARK(BM_FrameWindow500)
    ->Args({720, 1280})
    ->Args({540, 960})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);

}  // namespace
