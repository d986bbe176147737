// Layout files to node trees, with strict checking: a mistake in a layout is
// found when the scene loads, with a message a person can act on.
#include "platform/ui/layout_loader.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/ui/picture_store.h"
#include "platform/ui/tween.h"

namespace ui {
namespace {

using nlohmann::json;

// Thrown only inside this file and caught in LoadText: it carries one message.
struct LayoutError {
  std::string message;
};

// Real layouts nest a handful of levels; the build recurses once per level.
constexpr int kMaxDepth = 32;

// Allowed ranges. Numbers are kept as floats, and some become integers or loop
// times: a value outside its range would overflow on the way.
struct Range {
  // Both ends are allowed values: the readers compare with >= and <=.
  double lo;
  double hi;
};
constexpr Range kCoordinate{-100000, 100000};  // logical units
// Also bounds "max_length", so its cast to an unsigned size cannot meet a negative number.
constexpr Range kLength{0, 100000};
constexpr Range kUnit{0, 1};
// Negative scales are accepted. The same limit is applied again to the product of a node's scale
// and those above it.
constexpr Range kScale{-100, 100};
// Whole numbers up to a million fit a float exactly, so an order survives the trip through
// ReadNumber and the cast to int unchanged.
constexpr Range kOrder{-1000000, 1000000};
constexpr Range kFontSize{0, 1000};
constexpr Range kAmount{-10, 10};
constexpr Range kSeconds{0.001, 3600};  // below a millisecond rounds to no time at all

// "100000", "-1000000", "0.001": ranges as a person writes them.
std::string NumberText(double v) {
  std::ostringstream out;
  // The default of 6 digits would print 1000000 as 1e+06; 15 digits keep it plain and still show
  // 0.001 as 0.001.
  out.precision(15);
  out << v;
  return out.str();
}

std::string RangeText(Range r) { return "from " + NumberText(r.lo) + " to " + NumberText(r.hi); }

// The std::less<> comparator lets Allowed look up a string_view without building a std::string
// first.
const std::set<std::string, std::less<>> kCommonFields = {
    "name",    "type",    "position", "size",      "anchor",   "pivot",      "scale",       "color",
    "opacity", "visible", "order",    "touchable", "children", "animations", "interactable"};
const std::set<std::string, std::less<>> kShapeFields = {"shape", "radius"};
const std::set<std::string, std::less<>> kTextFields = {"text",   "font_size", "bold", "align",
                                                        "valign", "wrap",      "fit",  "ellipsize"};

// Decides by node type which fields a layout may use. BuildNode runs it over all keys first, so
// afterwards it can read a field on mere presence without asking again whether the type supports
// it. A new field must be added here as well as in BuildNode, or layouts using it are refused. For
// example "radius" passes for a panel through kShapeFields but is refused for a picture.
bool Allowed(NodeType t, std::string_view field) {
  if (kCommonFields.count(field) > 0) return true;
  const bool shaped = t == NodeType::kPanel || t == NodeType::kButton ||
                      t == NodeType::kTextInput || t == NodeType::kScrollList;
  if (shaped && kShapeFields.count(field) > 0) return true;
  const bool texty = t == NodeType::kText || t == NodeType::kButton || t == NodeType::kTextInput;
  if (texty && kTextFields.count(field) > 0) return true;
  if ((t == NodeType::kButton || t == NodeType::kTextInput) && field == "text_color") return true;
  if ((t == NodeType::kPicture || t == NodeType::kButton) && field == "picture") return true;
  if (t == NodeType::kSwitch && field == "on") return true;
  if (t == NodeType::kTextInput &&
      (field == "placeholder" || field == "numeric" || field == "max_length"))
    return true;
  if (t == NodeType::kScrollList && field == "spacing") return true;
  return false;
}

// Walks the JSON recursively: BuildChildren checks a list and its names, BuildNode fills one node
// and calls BuildChildren for the level below. The first mistake throws through Fail and unwinds
// the whole walk, so one message is reported per load.
class Builder {
 public:
  Builder(PictureStore& pictures, std::string_view file) : pictures_(pictures), file_(file) {}

  // Being noreturn, it lets the readers end on a Fail without a return value, and code after a
  // failed check can rely on that check having held.
  [[noreturn]] void Fail(const std::string& where, const std::string& problem) const {
    throw LayoutError{file_ + ": " + where + ": " + problem};
  }

  // `scale` is the product of the scales above the list: drawing multiplies
  // them, so the product has the range of one scale.
  void BuildChildren(const json& list, Node& parent, const std::string& parent_path, int depth = 1,
                     Vec2 scale = {1, 1}) {
    // Top-level nodes are at depth 1, so 32 levels pass. A "children" field on a node at level 32
    // arrives here with depth 33 and fails, even if its list is empty.
    if (depth > kMaxDepth)
      Fail("node \"" + parent_path + "\"",
           "children nested deeper than " + std::to_string(kMaxDepth) + " levels");
    if (!list.is_array())
      Fail(parent_path.empty() ? "top level" : "node \"" + parent_path + "\"",
           "\"" + std::string(parent_path.empty() ? "nodes" : "children") + "\" must be a list");
    // Holds the names of this one list, so siblings must differ while nodes under different
    // parents may share a name.
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& j = list[i];
      // Used until the name is known to be good; counts from 1, so the second entry inside "menu"
      // is reported as: node #2 in "menu".
      const std::string anon =
          "node #" + std::to_string(i + 1) +
          (parent_path.empty() ? std::string(" at top level") : " in \"" + parent_path + "\"");
      if (!j.is_object()) Fail(anon, "must be an object");
      // The presence check has to come first: on a const json object, operator[] with a missing
      // key is undefined behaviour, not an error that could be caught.
      if (!j.contains("name")) Fail(anon, "missing field \"name\"");
      if (!j["name"].is_string() || j["name"].get<std::string>().empty())
        Fail(anon, "\"name\" must be a non-empty text");
      const std::string name = j["name"].get<std::string>();
      // A node "play" inside "menu" gets the path "menu/play"; messages about it and its own
      // children are built from this.
      const std::string path = parent_path.empty() ? name : parent_path + "/" + name;
      // The slash separates levels in a path, so a node named "a/b" would read the same as a child
      // "b" of "a".
      if (name.find('/') != std::string::npos)
        Fail("node \"" + path + "\"", "a name cannot contain '/'");
      // insert reports false in second when the name was already in the set.
      if (!names.insert(name).second)
        Fail("node \"" + path + "\"", "two nodes here are named \"" + name + "\"");
      // The node arrives complete, with its own children already attached, before the parent takes
      // it over.
      parent.AddChild(BuildNode(j, name, path, depth, scale));
    }
  }

 private:
  // Fills one node in a fixed order: type, field check, plain fields, then defaults that depend on
  // the type, then animations and children. Fields missing from the layout keep the values the
  // Node constructor gave them unless a type-dependent default below replaces them. The unique_ptr
  // frees the half-filled node when a Fail throws.
  std::unique_ptr<Node> BuildNode(const json& j, const std::string& name, const std::string& path,
                                  int depth, Vec2 parent_scale) {
    const std::string where = "node \"" + path + "\"";
    if (!j.contains("type")) Fail(where, "missing field \"type\"");
    if (!j["type"].is_string()) Fail(where, "\"type\" must be a text");
    NodeType type;
    const std::string type_name = j["type"].get<std::string>();
    if (!ParseNodeType(type_name, &type)) {
      Fail(where, "unknown type \"" + type_name + "\" (known: " + NodeTypeNames() + ")");
    }
    // Catches misspelled fields and fields of other node types, which the presence tests below
    // would otherwise skip without a word.
    for (const auto& [key, value] : j.items()) {
      if (!Allowed(type, key)) Fail(where, "unknown field \"" + key + "\" for a " + type_name);
    }
    auto node = std::make_unique<Node>(name, type);
    Node& n = *node;
    // Required for every type; "text" and "picture" are additionally required for text and picture
    // nodes further down.
    if (!j.contains("size")) Fail(where, "missing field \"size\"");
    n.size = ReadVec(j, "size", where, kLength);
    if (j.contains("position")) n.position = ReadVec(j, "position", where, kCoordinate);
    if (j.contains("anchor")) n.anchor = ReadPoint(j, "anchor", where);
    if (j.contains("pivot")) n.pivot = ReadPoint(j, "pivot", where);
    if (j.contains("scale")) {
      // A single number scales both axes: 1.5 becomes {1.5, 1.5}. Anything else must be a pair.
      if (j["scale"].is_number()) {
        const float s = ReadNumber(j, "scale", where, kScale);
        n.scale = Vec2{s, s};
      } else {
        n.scale = ReadVec(j, "scale", where, kScale);
      }
    }
    // Each scale may be fine alone while the product is not: a parent at 20 and a child at 10 give
    // 200, beyond the limit of 100. The absolute value covers mirrored nodes with a negative
    // scale.
    const Vec2 total_scale{parent_scale.x * n.scale.x, parent_scale.y * n.scale.y};
    if (std::abs(total_scale.x) > kScale.hi || std::abs(total_scale.y) > kScale.hi)
      Fail(where, "\"scale\" times its parents' scales must be " + RangeText(kScale));
    if (j.contains("color")) n.color = ReadColor(j, "color", where);
    if (j.contains("opacity")) n.opacity = ReadNumber(j, "opacity", where, kUnit);
    if (j.contains("visible")) n.visible = ReadBool(j, "visible", where);
    // The cast drops any fraction, so 2.7 becomes 2 and -2.7 becomes -2.
    if (j.contains("order")) n.order = static_cast<int>(ReadNumber(j, "order", where, kOrder));
    if (j.contains("touchable")) n.touchable = ReadBool(j, "touchable", where);
    if (j.contains("interactable")) n.interactable = ReadBool(j, "interactable", where);
    if (j.contains("shape")) {
      const std::string s = ReadText(j, "shape", where);
      if (s == "rect") {
        n.shape = Shape::kRect;
      } else if (s == "ellipse" || s == "circle") {
        n.shape = Shape::kEllipse;
      } else {
        Fail(where, "\"shape\" must be \"rect\" or \"ellipse\", not \"" + s + "\"");
      }
    }
    if (j.contains("radius")) n.corner_radius = ReadNumber(j, "radius", where, kLength);
    if (type == NodeType::kText && !j.contains("text")) Fail(where, "missing field \"text\"");
    if (j.contains("text")) n.text = ReadText(j, "text", where);
    if (j.contains("font_size"))
      n.text_style.font_size = ReadNumber(j, "font_size", where, kFontSize);
    if (j.contains("bold")) n.text_style.bold = ReadBool(j, "bold", where);
    if (j.contains("wrap")) n.text_style.wrap = ReadBool(j, "wrap", where);
    if (j.contains("fit")) n.text_style.fit = ReadBool(j, "fit", where);
    if (j.contains("ellipsize")) n.text_style.ellipsize = ReadBool(j, "ellipsize", where);
    if (j.contains("align")) {
      const std::string a = ReadText(j, "align", where);
      if (a == "left")
        n.text_style.align = HAlign::kLeft;
      else if (a == "center")
        n.text_style.align = HAlign::kCenter;
      else if (a == "right")
        n.text_style.align = HAlign::kRight;
      else
        Fail(where, "\"align\" must be left, center or right, not \"" + a + "\"");
    }
    if (j.contains("valign")) {
      const std::string a = ReadText(j, "valign", where);
      if (a == "top")
        n.text_style.valign = VAlign::kTop;
      else if (a == "middle")
        n.text_style.valign = VAlign::kMiddle;
      else if (a == "bottom")
        n.text_style.valign = VAlign::kBottom;
      else
        Fail(where, "\"valign\" must be top, middle or bottom, not \"" + a + "\"");
    }
    // A text node has no "text_color" field; its "color" is the letter colour. This copy must stay
    // below the reading of "color", or the style would get the default instead.
    if (type == NodeType::kText) n.text_style.color = n.color;
    if (j.contains("text_color")) n.text_style.color = ReadColor(j, "text_color", where);
    // Inputs replace the node's general defaults with a white box and dark letters, each one
    // separately and just when the layout leaves that colour out.
    if (type == NodeType::kTextInput && !j.contains("color")) n.color = Color{255, 255, 255, 255};
    if (type == NodeType::kTextInput && !j.contains("text_color"))
      n.text_style.color = Color{30, 30, 36, 255};
    if (type == NodeType::kPicture && !j.contains("picture"))
      Fail(where, "missing field \"picture\"");
    if (j.contains("picture")) n.picture = ReadPicture(ReadText(j, "picture", where), where);
    if (j.contains("on")) n.on = ReadBool(j, "on", where);
    if (j.contains("placeholder")) n.placeholder = ReadText(j, "placeholder", where);
    if (j.contains("numeric")) n.numeric = ReadBool(j, "numeric", where);
    // The range check makes the cast fit; a fraction is dropped, so 12.9 allows 12.
    if (j.contains("max_length"))
      n.max_length = static_cast<std::size_t>(ReadNumber(j, "max_length", where, kLength));
    if (j.contains("spacing")) n.spacing = ReadNumber(j, "spacing", where, kCoordinate);
    if (j.contains("animations")) ReadAnimations(j["animations"], n, where);
    // Hands down the accumulated scale rather than this node's own, so the limit holds along the
    // whole chain of parents.
    if (j.contains("children")) BuildChildren(j["children"], n, path, depth + 1, total_scale);
    // Has to come after "spacing" was read and the children were added, since arranging works on
    // the finished list.
    if (type == NodeType::kScrollList) n.ArrangeList();
    return node;
  }

  // Callers must have checked that the key exists. The range is tested on the double, before
  // narrowing to float, so rounding cannot bring a value just outside the range back in.
  float ReadNumber(const json& j, const char* key, const std::string& where, Range r) const {
    const json& v = j[key];
    if (!v.is_number()) Fail(where, "\"" + std::string(key) + "\" must be a number");
    const double d = v.get<double>();
    // Written as a negated "inside" test so that a NaN, for which both comparisons are false, is
    // refused as well.
    if (!(d >= r.lo && d <= r.hi))
      Fail(where, "\"" + std::string(key) + "\" must be " + RangeText(r));
    return static_cast<float>(d);
  }
  bool ReadBool(const json& j, const char* key, const std::string& where) const {
    if (!j[key].is_boolean()) Fail(where, "\"" + std::string(key) + "\" must be true or false");
    return j[key].get<bool>();
  }
  std::string ReadText(const json& j, const char* key, const std::string& where) const {
    if (!j[key].is_string()) Fail(where, "\"" + std::string(key) + "\" must be a text");
    return j[key].get<std::string>();
  }
  // Both components share one range. The size is tested before the elements are read, so v[0] and
  // v[1] exist by then.
  Vec2 ReadVec(const json& j, const char* key, const std::string& where, Range r) const {
    const json& v = j[key];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
      Fail(where, "\"" + std::string(key) + "\" must be [x, y]");
    }
    const double x = v[0].get<double>();
    const double y = v[1].get<double>();
    if (!(x >= r.lo && x <= r.hi && y >= r.lo && y <= r.hi))
      Fail(where, "\"" + std::string(key) + "\" must be [x, y], each " + RangeText(r));
    return Vec2{static_cast<float>(x), static_cast<float>(y)};
  }
  // Accepts a pair in 0..1 or one of nine names. Zero is left and top, so "bottom" means {0.5, 1}
  // and "top-right" means {1, 0}. Names must match exactly, with lower case and the hyphen.
  Vec2 ReadPoint(const json& j, const char* key, const std::string& where) const {
    if (!j[key].is_string()) return ReadVec(j, key, where, kUnit);
    static const std::pair<std::string_view, Vec2> kNamed[] = {
        {"top-left", {0, 0}},    {"top", {0.5f, 0}},       {"top-right", {1, 0}},
        {"left", {0, 0.5f}},     {"center", {0.5f, 0.5f}}, {"right", {1, 0.5f}},
        {"bottom-left", {0, 1}}, {"bottom", {0.5f, 1}},    {"bottom-right", {1, 1}}};
    const std::string s = j[key].get<std::string>();
    for (const auto& [n, v] : kNamed) {
      if (n == s) return v;
    }
    Fail(where, "\"" + std::string(key) +
                    "\" must be [x, y] or a point name such as \"center\", not \"" + s + "\"");
  }
  Color ReadColor(const json& j, const char* key, const std::string& where) const {
    const std::string s = ReadText(j, key, where);
    // Parse yields no value for text it does not accept, which is turned into an error naming the
    // field.
    std::optional<Color> c = Color::Parse(s);
    if (!c)
      Fail(where,
           "\"" + std::string(key) + "\" must be \"#RRGGBB\" or \"#RRGGBBAA\", not \"" + s + "\"");
    return *c;
  }
  // A picture that cannot be found stops the load; the message includes the path from the store to
  // show where a file was expected. Used for the "picture" field and for each animation frame.
  std::shared_ptr<Picture> ReadPicture(const std::string& name, const std::string& where) {
    std::shared_ptr<Picture> p = pictures_.Find(name);
    if (!p) Fail(where, "picture \"" + name + "\" not found (" + pictures_.PathOf(name) + ")");
    return p;
  }

  // Each entry is either an effect, built by one of the Make functions of tween, or a list of
  // picture frames. Having both or neither is an error. The shared "loop" and "hide_at_end" fields
  // are applied at the end for both kinds.
  void ReadAnimations(const json& a, Node& n, const std::string& where) {
    if (!a.is_object()) Fail(where, "\"animations\" must be an object of named animations");
    for (const auto& [anim_name, def] : a.items()) {
      const std::string at = where + ", animation \"" + anim_name + "\"";
      if (!def.is_object()) Fail(at, "must be an object");
      const bool effect_kind = def.contains("effect");
      if (effect_kind && def.contains("frames")) Fail(at, "has both \"effect\" and \"frames\"");
      static const std::set<std::string, std::less<>> kEffectFields = {
          "effect", "period", "amount", "hold", "length", "loop", "hide_at_end"};
      static const std::set<std::string, std::less<>> kFrameFields = {"frames", "frame_time",
                                                                      "loop", "hide_at_end"};
      // The accepted fields follow the kind, so "frame_time" beside "effect" is refused, as is
      // "period" beside "frames".
      for (const auto& [key, value] : def.items()) {
        if ((effect_kind ? kEffectFields : kFrameFields).count(key) == 0)
          Fail(at, "unknown field \"" + key + "\"");
      }
      // A time that rounds to zero would make a looped effect fire without end.
      const auto time = [&](const char* key, double fallback) {
        // The fallback skips the range check, so a default written in the code must itself be
        // longer than zero where it is used.
        if (!def.contains(key)) return platform::Seconds(fallback);
        return platform::Seconds(ReadNumber(def, key, at, kSeconds));
      };
      Animation anim;
      if (effect_kind) {
        const std::string effect = ReadText(def, "effect", at);
        if (effect == "pulse") {
          // Without fields a pulse takes 0.8 seconds and an amount of 0.08; "amount" may be
          // negative, down to -10.
          anim = MakePulse(time("period", 0.8),
                           def.contains("amount") ? ReadNumber(def, "amount", at, kAmount) : 0.08f);
        } else if (effect == "bubble") {
          anim = MakeBubble(time("hold", 2.0));
        } else if (effect == "pop") {
          anim = MakePop(time("length", 0.3));
        } else {
          Fail(at, "unknown effect \"" + effect + "\" (known: pulse, bubble, pop)");
        }
      } else if (def.contains("frames")) {
        const json& frames = def["frames"];
        if (!frames.is_array() || frames.empty())
          Fail(at, "\"frames\" must be a non-empty list of picture names");
        for (const json& f : frames) {
          if (!f.is_string()) Fail(at, "\"frames\" must be a list of picture names");
          // Frames are looked up now and kept in list order, so a missing picture shows up at load
          // and not halfway through playing.
          anim.frames.push_back(ReadPicture(f.get<std::string>(), at));
        }
        // The test keeps the Animation's own frame time when the field is absent, so the 0.0
        // passed as fallback is not used.
        if (def.contains("frame_time")) anim.frame_time = time("frame_time", 0.0);
      } else {
        Fail(at, "missing field \"frames\" or \"effect\"");
      }
      // Comes after the animation was made, so the layout can override what an effect's maker set;
      // without the field that setting stays.
      if (def.contains("loop")) anim.loop = ReadBool(def, "loop", at);
      if (def.contains("hide_at_end")) anim.hide_at_end = ReadBool(def, "hide_at_end", at);
      n.animations[anim_name] = std::move(anim);
    }
  }

  // A reference, so the store must outlive the builder; LoadText creates the builder on its stack
  // for a single load.
  PictureStore& pictures_;
  std::string file_;
};

}  // namespace

// Reads the whole file into memory and passes its path on as the label, so messages begin with the
// file they concern.
LayoutResult LayoutLoader::LoadFile(const std::string& path, std::string_view root_name) {
  // Binary mode prevents newline translation, so the byte position in a JSON error matches the
  // file on disk.
  std::ifstream in(path, std::ios::binary);
  if (!in) return LayoutResult{nullptr, path + ": cannot open the layout file"};
  std::ostringstream text;
  text << in.rdbuf();
  return LoadText(text.str(), path, root_name);
}

// Parses, checks the top level, then builds under a fresh screen root. Failures in parsing or
// building come back as a result with a null root and a message, not as an exception.
LayoutResult LayoutLoader::LoadText(std::string_view json_text, std::string_view file_label,
                                    std::string_view root_name) {
  const std::string file(file_label);
  json doc;
  // parse_error derives from json::exception, so its handler must stand first; otherwise the more
  // general one would take it and the byte position would be lost.
  try {
    doc = json::parse(json_text);
  } catch (const json::parse_error& e) {
    return LayoutResult{nullptr, file + ": not valid JSON (byte " + std::to_string(e.byte) + ")"};
  } catch (const json::exception&) {
    // A number beyond a double's range (1e400) stops the parser this way.
    return LayoutResult{nullptr, file + ": not valid JSON (a number is out of range)"};
  }
  if (!doc.is_object()) return LayoutResult{nullptr, file + ": top level must be an object"};
  // The top level may hold nothing but "nodes", so a misspelling such as "node" is reported as an
  // unknown field, before the missing one.
  for (const auto& [key, value] : doc.items()) {
    if (key != "nodes")
      return LayoutResult{nullptr, file + ": top level: unknown field \"" + key + "\""};
  }
  if (!doc.contains("nodes"))
    return LayoutResult{nullptr, file + ": top level: missing field \"nodes\""};
  auto root = MakeScreenRoot(std::string(root_name));
  // A throw leaves nodes already added under root; that partial tree is not returned, so callers
  // see a complete layout or none.
  try {
    Builder builder(pictures_, file);
    builder.BuildChildren(doc["nodes"], *root, "");
  } catch (const LayoutError& e) {
    // The message already contains file, place and problem, while the handler below has to add the
    // file label itself.
    return LayoutResult{nullptr, e.message};
  } catch (const std::exception& e) {
    return LayoutResult{nullptr, file + ": " + e.what()};
  }
  return LayoutResult{std::move(root), ""};
}

}  // namespace ui
