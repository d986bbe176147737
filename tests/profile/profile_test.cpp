// The profile panel, the picture editor, the picker and the invite texts, headless on the
// virtual clock against a loopback stub of the backend.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/pref_keys.h"
#include "platform/image_picker.h"
#include "platform/log.h"
#include "platform/task.h"
#include "platform/ui/node.h"
#include "platform/ui/picture_file.h"
#include "profile/edit_profile_controller.h"
#include "profile/opponent_card.h"
#include "profile/player_info_controller.h"
#include "profile/share_window_controller.h"
#include "support/http_stub.h"
#include "support/screen_rig.h"

namespace profile {
namespace {

namespace fs = std::filesystem;
using test_support::HttpStub;
using test_support::ScreenRig;
using test_support::StubRequest;
using test_support::StubResponse;

// Builds a flat panel in which every node is a text node, even those the controllers use as
// pictures or dialogs, since they look nodes up by name. The caller owns the panel and must keep
// it alive as long as a controller built on it.
std::unique_ptr<ui::Node> Panel(std::initializer_list<const char*> names) {
  auto p = std::make_unique<ui::Node>("Panel", ui::NodeType::kPanel);
  for (const char* n : names) p->Add(n, ui::NodeType::kText);
  return p;
}

// The bytes are PNG whatever extension the path has, which lets a test put a picture under a
// misleading name. The stream is a temporary, so the file is flushed and closed when the statement
// ends and can be read straight after the call.
void WritePng(const fs::path& path, int w, int h) {
  auto picture = ui::Picture::MakePlaceholder(w, h);
  std::vector<std::uint8_t> png = ui::EncodePng(*picture);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// The bytes of the multipart part named `field`.
std::string PartBytes(const std::string& body, const std::string& field) {
  // The closing quote is part of the search text, so a field whose name merely begins with the
  // wanted one does not match.
  size_t at = body.find("name=\"" + field + "\"");
  if (at == std::string::npos) return "";
  // An empty line ends the part's headers; its four bytes are skipped to reach the first byte of
  // the data.
  size_t start = body.find("\r\n\r\n", at);
  if (start == std::string::npos) return "";
  start += 4;
  // The data stops before the line break and two dashes that open the next boundary. With no
  // boundary after it, the count is huge and substr cuts it to the rest of the body.
  size_t end = body.find("\r\n--", start);
  return body.substr(start, end - start);
}

// Returns the text from the field's name up to the empty line, so header lines after the name,
// such as the content type, are included and those before it are not.
std::string PartHeader(const std::string& body, const std::string& field) {
  size_t at = body.find("name=\"" + field + "\"");
  if (at == std::string::npos) return "";
  return body.substr(at, body.find("\r\n\r\n", at) - at);
}

// A folder that lives as long as the object. Tests declare it ahead of the pickers that read it,
// so it is removed after they are gone.
class TempFolder {
 public:
  TempFolder() {
    // The process id keeps test processes running side by side apart, and the counter keeps
    // folders within one process apart: the first ends in -0, the next in -1.
    path_ = fs::temp_directory_path() /
            ("lb-profile-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

TEST(ProfileTextsTest, AccountNumbersAreMaskedAndWinRatesRoundHalvesToEven) {
  struct Mask {
    std::string in, out;
  };
  // Three leading and four trailing digits stay. Twelve digits therefore hide 12 - 7 = 5, eight
  // hide one, and seven have nothing left to hide.
  for (const Mask& m : std::vector<Mask>{
           {"1234567", "1234567"}, {"12345678", "123X5678"}, {"123456789012", "123XXXXX9012"}}) {
    EXPECT_EQ(PlayerInfoController::MaskAccountNumber(m.in), m.out);
  }
  struct Rate {
    long long played, won;
    std::string out;
  };
  // 3 of 8 is 37.5 and goes up to 38, while 1 of 8 is 12.5 and goes down to 12; rounding halves up
  // would give 13. No games played must give 0% rather than divide by zero.
  for (const Rate& r : std::vector<Rate>{
           {8, 3, "38%"}, {8, 1, "12%"}, {0, 0, "0%"}, {5, 0, "0%"}, {3, 3, "100%"}}) {
    EXPECT_EQ(PlayerInfoController::WinRate(r.played, r.won), r.out) << r.played << "/" << r.won;
  }
}

TEST(PlayerInfoTest, ThePanelShowsTheStoredDetailsFiguresAndBankState) {
  HttpStub api([](const StubRequest&) { return StubResponse{200, "{}"}; });
  ScreenRig rig(api.BaseUrl());
  rig.prefs.SetString(core::pref_keys::kPlayerName, "Asha Rao");
  rig.prefs.SetString(core::pref_keys::kPlayerEmail, "asha@example.test");
  rig.prefs.SetString(core::pref_keys::kPlayerPhone, "9100000001");
  auto panel = Panel({"username", "useremail", "userphone", "playername2", "playername",
                      "bank_ac_no", "bankstatustext", "GamesPlayedValue", "GamesWonValue",
                      "WinRateValue", "TwoPlayerWinsValue", "FourPlayerWinsValue"});
  PlayerInfoController info(rig.services, *panel, nullptr);
  // An empty account number and the literal text "null" both mean that no account is stored.
  for (const char* none : {"", "null"}) {
    rig.gameState.ac_no = none;
    info.Shown();
    EXPECT_EQ(panel->FindNode("bankstatustext")->text, "Unverified");
    EXPECT_EQ(panel->FindNode("bank_ac_no")->text, "Please fill your bank details");
  }
  rig.gameState.ac_no = "123456789012";
  // Refreshes the bank nodes alone; the name and phone checked below were filled from the
  // preferences by Shown() in the loop.
  info.ShowBankStatus();
  EXPECT_EQ(panel->FindNode("bankstatustext")->text, "Verified");
  EXPECT_EQ(panel->FindNode("bank_ac_no")->text, "123XXXXX9012");
  EXPECT_EQ(panel->FindNode("username")->text, "Asha Rao");
  EXPECT_EQ(panel->FindNode("userphone")->text, "9100000001");

  // The wins are the sum of two figures, 2 + 1 = 3, and 3 of 8 is 37.5%, shown as 38%. Of the full
  // name only the first word goes to "playername".
  info.FillProfileData(nullptr, "Asha Rao", {"", "8", "", "2", "1", "8"});
  EXPECT_EQ(panel->FindNode("playername")->text, "Asha");
  EXPECT_EQ(panel->FindNode("GamesWonValue")->text, "3");
  EXPECT_EQ(panel->FindNode("WinRateValue")->text, "38%");
  // Figures that arrive as the text "null" count as zero, which also takes the win rate through
  // its no-games case.
  info.FillProfileData(nullptr, "Asha", {"", "null", "", "null", "null", "null"});
  EXPECT_EQ(panel->FindNode("GamesWonValue")->text, "0");
  EXPECT_EQ(panel->FindNode("WinRateValue")->text, "0%");
}

TEST(PlayerInfoTest, AnEditIsSentOnceAndItsAnswerShownAsJsonText) {
  HttpStub api([](const StubRequest&) {
    return StubResponse{200, R"({"message":"Mobile number cannot be changed"})"};
  });
  ScreenRig rig(api.BaseUrl());
  rig.prefs.SetString(core::pref_keys::kPID, "7");
  auto panel = Panel({"username", "useremail", "userphone", "alertdialogtext", "AlertDialog"});
  PlayerInfoController info(rig.services, *panel, nullptr);
  panel->FindNode("username")->text = "Asha";
  panel->FindNode("userphone")->text = "9100000002";
  info.UpdateProfile();  // the e-mail is empty
  EXPECT_EQ(panel->FindNode("alertdialogtext")->text, "Please fill all details");
  // Running the loop until idle first means that a count of zero proves nothing was sent, not that
  // a request was still waiting.
  ASSERT_TRUE(rig.PumpIdle());
  EXPECT_EQ(api.RequestCount(), 0u);

  panel->FindNode("useremail")->text = "asha@example.test";
  info.UpdateProfile();
  // Nothing is pumped between the two calls, so the first is still under way when the second
  // arrives and must be dropped.
  info.UpdateProfile();  // a double tap
  ASSERT_TRUE(rig.Pump([&] { return !info.Sending(); }));
  const auto seen = api.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/api/player/updateprofile");
  const auto form = seen[0].Form();
  ASSERT_EQ(form.size(), 4u);
  EXPECT_EQ(form[0].first, "playerid");
  // The form is compared by position, so the order of the fields is fixed here too: the player id
  // first and the phone last.
  EXPECT_EQ(form[3], (std::pair<std::string, std::string>{"userphone", "9100000002"}));
  // The message appears as JSON text, so its surrounding quotes are part of what is shown.
  EXPECT_EQ(panel->FindNode("alertdialogtext")->text, "\"Mobile number cannot be changed\"");
}

TEST(ImagePickerTest, OnlyPicturesByTheirBytesAreOfferedAndACancelSendsNothing) {
  TempFolder folder;
  WritePng(folder.path() / "b.png", 4, 4);
  WritePng(folder.path() / "a-photo.jpg", 4, 4);  // a PNG under another name is still offered
  // Plain text with a picture's extension, and below it a folder with one; neither may be offered,
  // so the name alone cannot decide.
  std::ofstream(folder.path() / "notes.png") << "not a picture";
  fs::create_directories(folder.path() / "sub.png");
  ui::UiDriver driver;
  platform::FolderImagePicker gallery(driver.Loop(), folder.path().string(),
                                      platform::FolderImagePicker::Mode::kGallery);
  // The comparison is exact, so it holds the order as well: a-photo.jpg comes first although b.png
  // was written before it.
  EXPECT_EQ(gallery.Pictures(), (std::vector<std::string>{"a-photo.jpg", "b.png"}));

  HttpStub api([](const StubRequest&) { return StubResponse{200, "{}"}; });
  ScreenRig rig(api.BaseUrl());
  platform::FolderImagePicker picker(rig.driver.Loop(), folder.path().string(),
                                     platform::FolderImagePicker::Mode::kGallery);
  // Returning no choice stands for the player closing the picker.
  picker.choose = [](const std::vector<std::string>&) { return std::nullopt; };
  auto panel = Panel({"loading", "Pro_Pic"});
  // One picker serves as both camera and gallery here; the camera is the first of the two
  // arguments.
  EditProfileController edit(rig.services, *panel, nullptr, "http://pics.example.test/", &picker,
                             &picker);
  edit.GetPictureFromGallery();
  // The choice is not made inside the call but when the loop runs, which leaves a busy period for
  // the second call to fall into.
  EXPECT_TRUE(picker.Busy());
  edit.GetPictureFromGallery();  // busy: ignored
  ASSERT_TRUE(rig.PumpIdle());
  EXPECT_FALSE(picker.Busy());
  EXPECT_EQ(api.RequestCount(), 0u);
  EXPECT_EQ(edit.sprites, nullptr);
}

TEST(EditProfileTest, APickedPictureIsSentAsPngAtItsSizeAndShownOnceTaken) {
  TempFolder folder;
  WritePng(folder.path() / "wide.png", 1000, 500);
  HttpStub api([](const StubRequest&) {
    return StubResponse{200, R"({"notice":"Image Updated"})"};
  });
  ScreenRig rig(api.BaseUrl());
  rig.prefs.SetString(core::pref_keys::kPID, "42");
  platform::FolderImagePicker gallery(rig.driver.Loop(), folder.path().string(),
                                      platform::FolderImagePicker::Mode::kGallery);
  platform::FolderImagePicker camera(rig.driver.Loop(), folder.path().string(),
                                     platform::FolderImagePicker::Mode::kCamera);
  auto panel = Panel({"loading", "Pro_Pic", "ProfilePhotoPanel", "Dialog"});
  // Hidden beforehand, so that finding it visible after the first upload proves that the upload
  // showed it.
  panel->FindNode("Dialog")->visible = false;
  EditProfileController edit(rig.services, *panel, nullptr, "http://pics.example.test/", &camera,
                             &gallery);
  struct Case {
    std::function<void()> pick;
    int width, height;
  };
  // The source is 1000 by 500. The gallery path brings the width to 512 and the camera path to
  // 128, and both keep the two-to-one shape, giving heights of 256 and 64.
  const Case cases[] = {{[&] { edit.GetPictureFromGallery(); }, 512, 256},
                        {[&] { edit.GetPictureFromCamera(); }, 128, 64}};
  size_t sent = 0;
  for (const Case& c : cases) {
    c.pick();
    // Both conditions are needed: right after the pick no upload may have begun, so Uploading()
    // alone could be false too early, and the count alone would not wait for the answer.
    ASSERT_TRUE(rig.Pump([&] { return api.RequestCount() > sent && !edit.Uploading(); }));
    ASSERT_TRUE(rig.PumpIdle());
    // Reads this round's request and moves the count on, so the next round waits for one request
    // more.
    const StubRequest r = api.Requests()[sent++];
    EXPECT_EQ(r.target, "/api/player/profile/image/update");
    EXPECT_NE(PartHeader(r.body, "profile_img").find("image/png"), std::string::npos);
    const std::string png = PartBytes(r.body, "profile_img");
    ASSERT_GT(png.size(), 8u);
    // A PNG file starts with one non-letter byte, so the letters are at positions 1 to 3; the size
    // check above keeps substr within the data.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto decoded = ui::Picture::FromBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->Width(), c.width);
    EXPECT_EQ(decoded->Height(), c.height);
    EXPECT_FALSE(panel->FindNode("loading")->visible);
    EXPECT_TRUE(panel->FindNode("Dialog")->visible);
    // These compare pointers: the panel, the controller and the game state must share one picture
    // object, not hold equal copies.
    EXPECT_EQ(panel->FindNode("Pro_Pic")->picture, edit.sprites);
    EXPECT_EQ(rig.gameState.avatarMy, edit.sprites);
  }
  // The stored address is the base given to the controller, then "pp", the player id and ".jpg",
  // hence pp42.jpg for player 42, even though the upload itself was PNG.
  EXPECT_EQ(rig.prefs.GetString(core::pref_keys::kPicUrl), "http://pics.example.test/pp42.jpg");
}

TEST(EditProfileTest, ADownloadedPictureIsOnlyShownAndAnEmptyUploadHidesTheIndicator) {
  auto picture = ui::Picture::MakePlaceholder(8, 8);
  std::vector<std::uint8_t> png = ui::EncodePng(*picture);
  const std::string bytes(png.begin(), png.end());
  HttpStub api([&](const StubRequest&) { return StubResponse{200, bytes, "image/png"}; });
  ScreenRig rig(api.BaseUrl());
  auto panel = Panel({"loading", "Pro_Pic", "ProfilePhotoPanel"});
  EditProfileController edit(rig.services, *panel, nullptr, api.BaseUrl(), nullptr, nullptr);
  // The path is appended without a slash, so BaseUrl() has to end in one.
  edit.LoadImage(api.BaseUrl() + "pics/pp1.jpg");
  ASSERT_TRUE(rig.PumpIdle());
  ASSERT_TRUE(rig.PumpIdle());
  ASSERT_NE(panel->FindNode("Pro_Pic")->picture, nullptr);
  const auto seen = api.Requests();
  // Exactly one request, a GET, shows that displaying a downloaded picture does not upload it
  // again.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");

  platform::ScopedLogCapture log;
  // Bytes are passed in, but no picture was picked first, and that is what counts as empty: the
  // call logs, hides the indicator and sends nothing. The final count of 1 is still the download.
  edit.upload_pro_image({1, 2, 3});  // nothing taken or picked
  EXPECT_TRUE(log.Contains("OOPS, Image is empty!!!!"));
  EXPECT_FALSE(panel->FindNode("loading")->visible);
  ASSERT_TRUE(rig.PumpIdle());
  EXPECT_EQ(api.RequestCount(), 1u);
}

TEST(OpponentCardTest, OnlyAnHttpPictureAddressFromTheCardIsTaken) {
  // The stub answers from this variable, which each case sets before asking. It is declared before
  // the stub so that it outlives it.
  std::string answer;
  HttpStub api([&](const StubRequest&) { return StubResponse{200, answer, "application/json"}; });
  ScreenRig rig(api.BaseUrl());
  rig.prefs.SetString(core::pref_keys::kPID, "7");
  platform::TaskScope tasks(rig.driver.Loop());
  auto ask = [&](const std::string& id) {
    // The outer optional tells whether the callback has run and the inner one is its result, so a
    // lookup that failed is not mistaken for one still pending.
    std::optional<std::optional<std::string>> got;
    tasks.Start(FetchOpponentPhoto(rig.backend, tasks.Ref(), id,
                                   [&](std::optional<std::string> p) { got = std::move(p); }));
    EXPECT_TRUE(rig.Pump([&] { return got.has_value(); })) << id;
    return got.value_or(std::nullopt);
  };
  struct Case {
    std::string answer;
    std::optional<std::string> photo;
  };
  // Three outcomes are kept apart: an address that may be used, an empty string when the card came
  // but its photo is missing or unusable, and no value when there was no card at all. A null,
  // another scheme, a space and an empty host all end as the empty string.
  const Case cases[] = {
      {R"({"message":"ok","photo":"http://127.0.0.1:9/pics/pp8.jpg"})",
       "http://127.0.0.1:9/pics/pp8.jpg"},
      {R"({"message":"ok","photo":"https://pics.example.test/pp8.jpg"})",
       "https://pics.example.test/pp8.jpg"},
      {R"({"message":"ok","photo":null})", ""},
      {R"({"message":"ok","photo":"file:///etc/passwd"})", ""},
      {R"({"message":"ok","photo":"http://host/a b.jpg"})", ""},
      {R"({"message":"ok","photo":"http:///pp8.jpg"})", ""},
      {R"({"message":"Not Found"})", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const Case& c : cases) {
    answer = c.answer;
    EXPECT_EQ(ask("8"), c.photo) << c.answer;
  }
  const auto seen = api.Requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].target, "/api/player/card");
  // "playerid" is the asking player, read from the preferences, and "cardid" is the opponent
  // passed to ask().
  EXPECT_EQ(seen[0].Field("playerid"), "7");
  EXPECT_EQ(seen[0].Field("cardid"), "8");
  // A nickname's id that is no player id is not asked about.
  const size_t before = api.RequestCount();
  // Sent as it stands, this id could read as a second form field. The callback still runs, with an
  // empty string, and the unchanged count shows that no request was made.
  EXPECT_EQ(ask("8&cardid=9"), std::optional<std::string>(""));
  EXPECT_EQ(api.RequestCount(), before);
}

TEST(OpponentCardTest, AnOpponentPictureIsBoundedAndABadOneIsNone) {
  auto picture = ui::Picture::MakePlaceholder(8, 8);
  std::vector<std::uint8_t> png = ui::EncodePng(*picture);
  const std::string good(png.begin(), png.end());
  std::string body;
  HttpStub api([&](const StubRequest&) { return StubResponse{200, body, "image/png"}; });
  ScreenRig rig(api.BaseUrl());
  platform::TaskScope tasks(rig.driver.Loop());
  auto fetch = [&](const std::string& url) {
    // A separate flag is needed because a null picture is a valid result and cannot also mean "not
    // finished".
    bool done = false;
    core::Image got;
    tasks.Start(DownloadOpponentPicture(rig.backend, tasks.Ref(), url, [&](core::Image i) {
      got = std::move(i);
      done = true;
    }));
    EXPECT_TRUE(rig.Pump([&] { return done; })) << url;
    return got;
  };
  const std::string url = api.BaseUrl() + "pics/pp8.jpg";
  body = good;
  EXPECT_NE(fetch(url), nullptr);
  // The second body is a valid PNG padded with zeros to exactly one byte over the limit, so its
  // size is what rules it out. The subtraction is unsigned and needs the small picture to be below
  // the limit.
  for (const std::string& bad :
       {std::string("<html>not a picture</html>"),
        good + std::string(kMaxOpponentPictureBytes + 1 - good.size(), '\0')}) {
    body = bad;
    EXPECT_EQ(fetch(url), nullptr) << bad.size();
  }
  const size_t before = api.RequestCount();
  // The scheme is refused before any request goes out, as the unchanged count shows.
  EXPECT_EQ(fetch("ftp://127.0.0.1/pp8.jpg"), nullptr);
  EXPECT_EQ(api.RequestCount(), before);
}

TEST(OpponentCardTest, ASeatShowsTheMiddleSquareRoundAndNeverEnlarged) {
  // Reads the last of a pixel's four bytes. Rows are found through the pitch, which may exceed
  // four times the width, and the surface is locked while its pixels are read.
  auto alpha = [](const ui::Picture& p, int x, int y) {
    SDL_Surface* s = p.Surface();
    SDL_LockSurface(s);
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
    const std::uint8_t a = row[x * 4 + 3];
    SDL_UnlockSurface(s);
    return a;
  };
  // The middle square of 300 by 200 has a side of 200; that is under the limit of 256, so it stays
  // 200.
  auto wide = ui::RoundAvatar(*ui::Picture::MakePlaceholder(300, 200), 256);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->Width(), 200);
  EXPECT_EQ(wide->Height(), 200);
  // With a radius of 100 around the middle, a corner is about 141 away and must be fully
  // transparent. The rim pixel checked last may be partly covered, so it only has to be above
  // zero.
  EXPECT_EQ(alpha(*wide, 0, 0), 0);  // a corner: outside the circle
  EXPECT_EQ(alpha(*wide, 199, 199), 0);
  EXPECT_EQ(alpha(*wide, 100, 100), 255);  // the middle
  EXPECT_GT(alpha(*wide, 100, 0), 0);      // the rim touches the edge's middle
  // Here the square has a side of 600, which is over the limit and is reduced to 256.
  auto big = ui::RoundAvatar(*ui::Picture::MakePlaceholder(600, 900), 256);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->Width(), 256);
  EXPECT_EQ(big->Height(), 256);
}

TEST(EditProfileTest, LogoutClearsThePreferencesAndOpensTheLoginScene) {
  HttpStub api([](const StubRequest&) { return StubResponse{200, "{}"}; });
  ScreenRig rig(api.BaseUrl());
  // The login scene is registered with no content, just so that Logout() has a scene of that name
  // to open.
  rig.driver.Scenes().Register("Authentication", {}, false);
  rig.prefs.SetString(core::pref_keys::kPID, "42");
  auto panel = Panel({});
  EditProfileController edit(rig.services, *panel, &rig.driver.Scenes(), "", nullptr, nullptr);
  edit.Logout();
  // The scene changes while the loop runs, not inside Logout(), so the test has to pump for it.
  EXPECT_TRUE(rig.Pump([&] { return rig.SceneName() == "Authentication"; }));
  EXPECT_EQ(rig.prefs.GetString(core::pref_keys::kPID), "");
}

TEST(InviteTest, TheTextsNameTheAmountPaidAndAreSharedOncePerTap) {
  HttpStub api([](const StubRequest&) { return StubResponse{200, "{}"}; });
  ScreenRig rig(api.BaseUrl());
  struct Shared {
    std::string chooser, title, text;
  };
  std::vector<Shared> shared;
  // The sheet receives views, so the texts are copied into strings before the call returns.
  auto sheet = [&](std::string_view c, std::string_view t, std::string_view x) {
    shared.push_back({std::string(c), std::string(t), std::string(x)});
  };
  auto window = Panel({"inviteCodeText", "Subject"});
  ShareWindowController invite(rig.driver.Loop(), rig.prefs, *window, sheet,
                               "http://127.0.0.1/download");
  // Before any details: 0 and an empty site name, still built.
  invite.Shown();
  EXPECT_EQ(window->FindNode("inviteCodeText")->text, "0");
  EXPECT_EQ(window->FindNode("Subject")->text,
            "Earn Bonus 0 INR by inviting your friends to download and play this Game . Bonus "
            "amount will be credited to your account when your friends signup using your invite "
            "code. 0");
  rig.prefs.SetInt(core::pref_keys::kReferCode, 12345678);
  rig.prefs.SetInt(kReferBonusKey, 25);
  rig.prefs.SetString(core::pref_keys::kGameName, "Ludo Brisk");
  // Shown() is not called again, so the expected text proves that the new preferences are read at
  // the tap. The second tap comes before the loop runs and must not open another sheet.
  invite.OnAndroidTextSharingClick();
  invite.OnAndroidTextSharingClick();
  ASSERT_TRUE(rig.PumpIdle());
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].chooser, "Share Via");
  EXPECT_EQ(shared[0].title, "Invite Your Friends");
  // With a game name set, it replaces the words "this Game ". The download link is added only to
  // the shared text, not to the one in the window.
  EXPECT_EQ(shared[0].text,
            "Earn Bonus 25 INR by inviting your friends to download and play Ludo Brisk. Bonus "
            "amount will be credited to your account when your friends signup using your invite "
            "code. 12345678 Download link :- http://127.0.0.1/download");
  EXPECT_EQ(InviteRewardTextScript::Text(25), "Earn 25 coins");
  // Uses the same sheet function, so its text is recorded as the second entry, directly and
  // without pumping the loop.
  ShareController share(sheet);
  share.ShareString("hello");
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[1].chooser, "Share Via");
  EXPECT_EQ(shared[1].text, "hello");
}

}  // namespace
}  // namespace profile
