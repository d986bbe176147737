// The layout loader: any text either builds a tree or is refused with a message
// that names the file; it never throws, crashes or overflows. Every loaded text,
// cut to its node's width, fits it (or is the ellipsis alone).
#include <cmath>
#include <string>

#include "fuzz_input.h"
#include "platform/log.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/picture_store.h"
#include "platform/ui/text_fit.h"

namespace {

ui::PictureStore& Pictures() {
  // Loaded pictures stay cached between runs, as in the app.
  static ui::PictureStore store(std::string(LB_ASSET_DIR) + "/art");
  return store;
}

void CheckTree(const ui::Node& n, int depth) {
  fuzz::Check(depth <= 33, "a loaded tree is no deeper than the limit (root + 32 levels)");
  fuzz::Check(std::isfinite(n.position.x) && std::isfinite(n.position.y) &&
                  std::isfinite(n.size.x) && std::isfinite(n.size.y) && std::isfinite(n.scale.x) &&
                  std::isfinite(n.scale.y) && std::isfinite(n.opacity),
              "a loaded node holds finite numbers");
  // Placed on the screen, every node stays well inside what the painter's
  // integer pixels can hold.
  const ui::Rect r = n.WorldRect();
  for (float v : {r.x, r.y, r.w, r.h}) {
    fuzz::Check(std::isfinite(v) && std::abs(v) < 1e9f, "a loaded node is placed in range");
  }
  for (const auto& [name, anim] : n.animations) {
    fuzz::Check(anim.CycleLength().count() > 0, "an animation cycle takes time");
  }
  if (!n.text.empty() && n.text.size() < 4096) {
    const ui::TextMeasure measure = ui::EstimatedMeasure(n.text_style.font_size);
    const std::string shown = ui::EllipsizeText(n.text, n.size.x, measure);
    fuzz::Check(measure(shown) <= n.size.x || shown == ui::kEllipsis,
                "a cut text fits its width or is the ellipsis alone");
    fuzz::Check(shown == n.text || shown.size() <= n.text.size() + ui::kEllipsis.size(),
                "a cut text is no longer than the text and its ellipsis");
  }
  for (const auto& child : n.Children()) CheckTree(*child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::SetSink([](platform::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ui::LayoutResult r = ui::LayoutLoader(Pictures()).LoadText(text, "fuzz.json", "Root");
  if (r.root == nullptr) {
    fuzz::Check(r.error.rfind("fuzz.json: ", 0) == 0, "a refusal names the file");
    return 0;
  }
  fuzz::Check(r.error.empty(), "a loaded layout has no error");
  CheckTree(*r.root, 0);
  return 0;
}
