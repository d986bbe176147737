// Layout files: a good file builds the tree it describes; every kind of mistake
// fails the whole load with a message naming the file, the node and the problem.
#include "platform/ui/layout_loader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/ui/picture_store.h"

namespace ui {
namespace {

// Feeds layout text to the loader and checks either the finished node tree or the error message.
// One large layout covers the fields that are meant to work; a table of small broken ones, run as
// one test each, covers the mistakes. Load is the common entry for these, and its fixed file and
// root names are what the checks expect to see again. The result holds a root on success, or a
// null root with an error text on failure. The nesting test generates its own input, and the last
// test goes through a file path instead.
class LayoutLoaderTest : public ::testing::Test {
 protected:
  LayoutResult Load(const std::string& text) {
    // The text is already in memory, so "menu.json" serves the messages only: the bad cases expect
    // it as their prefix. "Menu" becomes the name of the root node. A new loader is built for each
    // call, so one test load can't influence the next.
    return LayoutLoader(pictures_).LoadText(text, "menu.json", "Menu");
  }

  // The real art folder, because layouts name pictures and the loader looks them up while
  // building. The tests depend on names such as dice_1 being there and dice_9 and nope being
  // absent.
  PictureStore pictures_{std::string(LB_ASSET_DIR) + "/art"};
};

TEST_F(LayoutLoaderTest, BuildsTheDescribedTree) {
  // Card is a panel with general fields, and its four children each bring the fields of their own
  // type. That matters because a field is accepted only on a type that knows it.
  LayoutResult r = Load(R"({"nodes": [
      {"name": "Card", "type": "panel", "size": [300, 200], "position": [10, 20], "anchor": "center",
       "pivot": [0.5, 0.5], "color": "#10203040", "radius": 12, "order": 3, "visible": false,
       "children": [
         {"name": "Title", "type": "text", "text": "₹ 50", "size": [300, 40], "font_size": 32, "bold": true,
          "align": "right", "wrap": true, "color": "#FF0000"},
         {"name": "Face", "type": "picture", "picture": "dice_3", "size": [96, 96],
          "animations": {"roll": {"frames": ["dice_roll_1", "dice_roll_2"], "frame_time": 0.05},
                         "beat": {"effect": "pulse", "period": 0.5}}},
         {"name": "Mobile", "type": "input", "size": [400, 72], "numeric": true, "max_length": 10,
          "placeholder": "Mobile"},
         {"name": "Sound", "type": "switch", "size": [100, 50], "on": true}
       ]}]})");
  // Stops here with the loader's own message, since everything below reads through the root.
  ASSERT_NE(r.root, nullptr) << r.error;
  EXPECT_EQ(r.root->name, "Menu");
  Node* card = r.root->FindNode("Card");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->size, (Vec2{300, 200}));
  // The file says "center" as a word; it must arrive as the same pair of fractions that numbers
  // would give.
  EXPECT_EQ(card->anchor, (Vec2{0.5f, 0.5f}));
  // Eight digits are red, green, blue and alpha in that order, so the 40 at the end is the alpha.
  EXPECT_EQ(card->color, (Color{0x10, 0x20, 0x30, 0x40}));
  EXPECT_EQ(card->order, 3);
  EXPECT_FALSE(card->visible);
  // A path walks down from Card, while the lookup of Face further down uses the bare name and has
  // to search below the top level.
  Node* title = r.root->FindNode("Card/Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "₹ 50");
  EXPECT_EQ(title->text_style.align, HAlign::kRight);
  EXPECT_TRUE(title->text_style.wrap);
  // On a text node "color" goes to the text style, not to the node's own colour. Six digits leave
  // the alpha out, and it becomes 255.
  EXPECT_EQ(title->text_style.color, (Color{255, 0, 0, 255}));
  Node* face = r.root->FindNode("Face");
  ASSERT_NE(face, nullptr);
  ASSERT_NE(face->picture, nullptr);
  // Width of the loaded picture itself, which shows that the file was really read and not just its
  // name stored.
  EXPECT_EQ(face->picture->Width(), 96);
  ASSERT_EQ(face->animations.count("roll"), 1u);
  EXPECT_EQ(face->animations.at("roll").frames.size(), 2u);
  // The file sets no loop for this effect, so this checks the default.
  EXPECT_TRUE(face->animations.at("beat").loop);
  Node* mobile = r.root->FindNode("Mobile");
  EXPECT_TRUE(mobile->numeric);
  EXPECT_EQ(mobile->max_length, 10u);
  EXPECT_TRUE(r.root->FindNode("Sound")->on);
}

// One broken layout and the pieces its message must contain. The pieces are searched for
// separately, so the wording between them may change without breaking a test.
struct BadCase {
  // Also becomes the test's name, so it has to differ from the others even after punctuation is
  // replaced.
  const char* what;
  const char* json;
  std::vector<const char*> said;  // every one must be in the message
};

// Adds the table's parameter to the normal fixture, so that Load and the picture store are shared
// with the plain tests.
class LayoutErrorTest : public LayoutLoaderTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(LayoutErrorTest, FailsNamingFileNodeAndProblem) {
  const BadCase& c = GetParam();
  LayoutResult r = Load(c.json);
  // No partial tree: a single bad node, however deep, leaves the caller without a root.
  EXPECT_EQ(r.root, nullptr);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(r.error.rfind("menu.json: ", 0), 0u) << r.error;
  for (const char* s : c.said)
    EXPECT_NE(r.error.find(s), std::string::npos) << "want \"" << s << "\" in: " << r.error;
}

// Number cases fail at different stages. 1e400 is too large for a double, so parsing fails and no
// node can be named. 1e39 still fits a double but not a float, so the range check must come before
// the conversion. Scales are also checked as a product along the parents: for A/B/C the y values
// give 10, then 100, which is still allowed, then -1000, which is not, so the message names C. A
// node without a name is identified by its position, counted from 1, and a nested one by its path.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutErrorTest,
    ::testing::Values(
        BadCase{"unknown type",
                R"({"nodes":[{"name":"Spin","type":"wheel","size":[1,1]}]})",
                {"node \"Spin\"", "unknown type \"wheel\""}},
        BadCase{"missing type",
                R"({"nodes":[{"name":"A","size":[1,1]}]})",
                {"node \"A\"", "missing field \"type\""}},
        BadCase{"missing size",
                R"({"nodes":[{"name":"A","type":"panel"}]})",
                {"node \"A\"", "missing field \"size\""}},
        BadCase{"missing name",
                R"({"nodes":[{"type":"panel","size":[1,1]}]})",
                {"node #1 at top level", "missing field \"name\""}},
        BadCase{"text without text",
                R"({"nodes":[{"name":"T","type":"text","size":[1,1]}]})",
                {"node \"T\"", "missing field \"text\""}},
        BadCase{"picture without picture",
                R"({"nodes":[{"name":"P","type":"picture","size":[1,1]}]})",
                {"node \"P\"", "missing field \"picture\""}},
        BadCase{"missing picture file",
                R"({"nodes":[{"name":"P","type":"picture","size":[1,1],"picture":"nope"}]})",
                {"node \"P\"", "picture \"nope\" not found", "nope.png"}},
        BadCase{
            "picture outside the art folder",
            R"({"nodes":[{"name":"P","type":"picture","size":[1,1],"picture":"../art/dice_1"}]})",
            {"node \"P\"", "not found"}},
        BadCase{"missing animation frame",
                R"({"nodes":[{"name":"D","type":"picture","size":[1,1],"picture":"dice_1",
                    "animations":{"roll":{"frames":["dice_1","dice_9"]}}}]})",
                {"node \"D\", animation \"roll\"", "picture \"dice_9\" not found"}},
        BadCase{"unknown field",
                R"({"nodes":[{"name":"A","type":"panel","size":[1,1],"colour":"#fff"}]})",
                {"node \"A\"", "unknown field \"colour\""}},
        BadCase{"field of another type",
                R"({"nodes":[{"name":"A","type":"panel","size":[1,1],"numeric":true}]})",
                {"node \"A\"", "unknown field \"numeric\" for a panel"}},
        BadCase{"bad colour",
                R"({"nodes":[{"name":"A","type":"panel","size":[1,1],"color":"red"}]})",
                {"node \"A\"", "\"color\" must be"}},
        BadCase{"size of the wrong kind",
                R"({"nodes":[{"name":"A","type":"panel","size":[1]}]})",
                {"node \"A\"", "\"size\" must be [x, y]"}},
        BadCase{"nested problem names the path",
                R"({"nodes":[{"name":"Outer","type":"panel","size":[1,1],
                    "children":[{"name":"Inner","type":"button","size":[1,1],"text":5}]}]})",
                {"node \"Outer/Inner\"", "\"text\" must be a text"}},
        BadCase{
            "two siblings with one name",
            R"({"nodes":[{"name":"A","type":"panel","size":[1,1]},{"name":"A","type":"panel","size":[1,1]}]})",
            {"node \"A\"", "two nodes here are named \"A\""}},
        BadCase{"negative max length",
                R"({"nodes":[{"name":"I","type":"input","size":[1,1],"max_length":-1}]})",
                {"node \"I\"", "max_length"}},
        BadCase{
            "unknown effect",
            R"({"nodes":[{"name":"A","type":"panel","size":[1,1],"animations":{"x":{"effect":"wobble"}}}]})",
            {"node \"A\", animation \"x\"", "unknown effect \"wobble\""}},
        BadCase{
            "unknown animation field",
            R"({"nodes":[{"name":"A","type":"panel","size":[1,1],"animations":{"x":{"effect":"pulse","looop":true}}}]})",
            {"node \"A\", animation \"x\"", "unknown field \"looop\""}},
        BadCase{
            "effect and frames at once",
            R"({"nodes":[{"name":"A","type":"panel","size":[1,1],"animations":{"x":{"effect":"pulse","frames":["nope"]}}}]})",
            {"node \"A\", animation \"x\"", "both \"effect\" and \"frames\""}},
        BadCase{
            "effect time not above zero",
            R"({"nodes":[{"name":"A","type":"panel","size":[1,1],"animations":{"x":{"effect":"pulse","period":-1}}}]})",
            {"node \"A\", animation \"x\"", "\"period\" must be from 0.001 to 3600"}},
        BadCase{"effect time too short to be a time",
                R"({"nodes":[{"name":"A","type":"panel","size":[1,1],
                    "animations":{"x":{"effect":"pulse","period":1e-9}}}]})",
                {"node \"A\", animation \"x\"", "\"period\" must be from 0.001 to 3600"}},
        BadCase{"effect time out of range",
                R"({"nodes":[{"name":"A","type":"panel","size":[1,1],
                    "animations":{"x":{"effect":"pulse","period":1e32}}}]})",
                {"node \"A\", animation \"x\"", "\"period\" must be from 0.001 to 3600"}},
        BadCase{"frame time out of range",
                R"({"nodes":[{"name":"D","type":"picture","size":[1,1],"picture":"dice_1",
                    "animations":{"roll":{"frames":["dice_1","dice_2"],"frame_time":5e12}}}]})",
                {"node \"D\", animation \"roll\"", "\"frame_time\" must be from 0.001 to 3600"}},
        BadCase{"order out of range",
                R"({"nodes":[{"name":"A","type":"panel","size":[1,1],"order":6e30}]})",
                {"node \"A\"", "\"order\" must be from -1000000 to 1000000"}},
        BadCase{"max length out of range",
                R"({"nodes":[{"name":"I","type":"input","size":[1,1],"max_length":1e100}]})",
                {"node \"I\"", "\"max_length\" must be from 0 to 100000"}},
        BadCase{"position out of range",
                R"({"nodes":[{"name":"A","type":"panel","size":[1,1],"position":[0,-1e30]}]})",
                {"node \"A\"", "\"position\" must be [x, y], each from -100000 to 100000"}},
        BadCase{"scale beyond a float",
                R"({"nodes":[{"name":"A","type":"panel","size":[1,1],"scale":1e39}]})",
                {"node \"A\"", "\"scale\" must be from -100 to 100"}},
        BadCase{"scales that multiply beyond the range",
                R"({"nodes":[{"name":"A","type":"panel","size":[1,1],"scale":10,
                    "children":[{"name":"B","type":"panel","size":[1,1],"scale":[1,10],
                    "children":[{"name":"C","type":"panel","size":[1,1],"scale":[1,-10]}]}]}]})",
                {"node \"A/B/C\"", "\"scale\" times its parents' scales must be from -100 to 100"}},
        BadCase{"number beyond the JSON range", "33e333", {"not valid JSON"}},
        BadCase{"number beyond the JSON range in the node list",
                R"({"nodes":[1e400]})",
                {"not valid JSON"}},
        BadCase{"not json", R"({"nodes":[)", {"not valid JSON"}},
        BadCase{"no node list", R"({"children":[]})", {"top level", "unknown field \"children\""}},
        BadCase{"empty document", R"({})", {"top level", "missing field \"nodes\""}}),
    [](const ::testing::TestParamInfo<BadCase>& tc) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique within the suite. "unknown type" becomes "unknown_type".
      std::string n = tc.param.what;
      for (char& ch : n) {
        // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

// Children nest only so deep: far deeper input is refused before the
// recursive build can exhaust the stack.
TEST_F(LayoutLoaderTest, NestingDeeperThanTheLimitIsRefused) {
  // Builds a chain of panels, each the only child of the one before. For depth 2 it opens "nodes"
  // and a node, then "children" and a second node. All can be called N, since only siblings must
  // have different names.
  const auto nested = [](int depth) {
    std::string text = R"({"nodes":[)";
    for (int i = 0; i < depth; ++i) {
      if (i > 0) text += R"(,"children":[)";
      text += R"({"name":"N","type":"panel","size":[1,1])";
    }
    // Each step closes one node and the array holding it. The last step therefore closes "nodes",
    // and only the outer brace is left for the return.
    for (int i = 0; i < depth; ++i) text += "}]";
    return text + "}";
  };
  struct Case {
    int depth;
    bool loads;
  };
  // 32 is the deepest layout that loads, counting the top-level node as level 1, and 33 is the
  // first refused. With 20000 the answer must still be an error message and not a crash.
  for (const Case& c : {Case{32, true}, Case{33, false}, Case{20000, false}}) {
    // Adds the depth to any failure, because the generated text would be no help in telling the
    // cases apart.
    SCOPED_TRACE(c.depth);
    LayoutResult r = Load(nested(c.depth));
    EXPECT_EQ(r.root != nullptr, c.loads) << r.error;
    if (!c.loads) {
      // The reason matters as much as the refusal: a parse error would also give a null root, but
      // would mean the limit was never reached.
      EXPECT_NE(r.error.find("nested deeper than 32 levels"), std::string::npos) << r.error;
    }
  }
}

TEST_F(LayoutLoaderTest, MissingFileIsNamed) {
  LayoutResult r = LayoutLoader(pictures_).LoadFile("/nonexistent/home.json", "Home");
  EXPECT_EQ(r.root, nullptr);
  // The whole path is expected, not just the file's last part, so that a wrong folder can be
  // recognised from the message.
  EXPECT_NE(r.error.find("/nonexistent/home.json"), std::string::npos);
}

}  // namespace
}  // namespace ui
