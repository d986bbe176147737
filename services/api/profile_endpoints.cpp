// The player's own profile: name and e-mail edits (the verified mobile number stays), the
// picture upload and its address, another player's public card (name and picture address),
// and the push stand-in's poll.
#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "api/api_service.h"
#include "api/endpoint_answers.h"
#include "api/picture_check.h"
#include "names/player_name.h"

namespace api {

using nlohmann::json;
using namespace endpoint;

namespace {

constexpr size_t kMaxEmailBytes = 100;
constexpr size_t kMaxDeviceBytes = 64;

// Looks at unsigned bytes: as signed char, the bytes of UTF-8 letters would be negative and count
// as below 0x20. With the cast only 0x00 to 0x1F and 0x7F are refused.
bool HasControl(const std::string& s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Takes the pointer as Find gives it, so a missing field fails like an empty one and the caller
// may dereference after a true.
bool IsDeviceId(const std::string* s) {
  if (s == nullptr || s->empty() || s->size() > kMaxDeviceBytes) return false;
  for (char c : *s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.' || c == ':';
    if (!ok) return false;
  }
  return true;
}

// The Host header names the address the app reached us by; only a plain host[:port] is used.
bool IsHostHeader(std::string_view host) {
  // Since '/', '@', '?' and spaces are refused below, the header cannot add a path, a user part or
  // a query to the address built from it. Brackets and colons are let through for IPv6 hosts and
  // ports.
  if (host.empty() || host.size() > 255) return false;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

svc::HttpResponse Notice(const std::string& text, int status) {
  return Answer(json{{"notice", text}}, status);
}

}  // namespace

// A configured picture_url is used as it stands, so it must carry its own closing slash: player 42
// gets picture_url followed by "pp42.jpg". Without one the address is built from the Host header,
// and an unusable header gives an empty string, which PlayerCard turns into a null photo.
// ServePicture parses the same name form, so the two must change together.
std::string ApiService::PictureAddress(const Call& call, int64_t player_id) const {
  std::string base = settings_.picture_url;
  if (base.empty()) {
    std::string_view host = call.request.Header("host");
    if (!IsHostHeader(host)) return "";
    base = "http://" + std::string(host) + "/pics/";
  }
  return base + "pp" + std::to_string(player_id) + ".jpg";
}

// Every check comes before the single write, so a refused edit leaves the stored profile as it
// was.
void ApiService::UpdateProfile(const Call& call, svc::HttpReply& reply) {
  auto id = Authorize(call, reply);
  if (!id) return;
  const std::string* name = call.form.Find("username");
  const std::string* email = call.form.Find("useremail");
  const std::string* phone = call.form.Find("userphone");
  if (name == nullptr || email == nullptr || phone == nullptr || name->empty() || email->empty() ||
      phone->empty()) {
    reply(Message("Please fill all details"));
    return;
  }
  auto player = store_.FindPlayerById(*id);
  if (!player) {
    reply(Message("Unauthorized", 401));
    return;
  }
  // Compared character for character with the stored number: the app has to send back the number
  // as it was given, and the same number written differently is refused.
  if (*phone != player->mobile) {
    reply(Message("Mobile number cannot be changed"));
    return;
  }
  std::string why;
  // The cleaned name is what gets stored, not the text sent; on refusal the reason in why goes to
  // the player.
  std::optional<std::string> clean = names::CleanPlayerName(*name, &why);
  if (!clean) {
    reply(Answer({{"message", why}}));
    return;
  }
  // The limit counts bytes, so an address with non-ASCII letters reaches it with fewer than 100
  // characters.
  if (email->size() > kMaxEmailBytes || HasControl(*email) ||
      email->find('@') == std::string::npos) {
    reply(Message("Email is not valid"));
    return;
  }
  // False here means the player's row went away after FindPlayerById read it, so the answer is the
  // same as for a player not found.
  if (!profiles_.UpdateNameAndEmail(*id, *clean, *email)) {
    reply(Message("Unauthorized", 401));
    return;
  }
  reply(Message("Profile Updated Successfully"));
}

void ApiService::UpdateProfileImage(const Call& call, svc::HttpReply& reply) {
  // The picture is named by the token's player only: "playerid" must be that player's, and
  // the file name and type the upload claims are ignored.
  auto id = Authorize(call, reply);
  if (!id) return;
  const svc::FormField* part = nullptr;
  // The first part of that name is taken; later ones with the same name are ignored.
  for (const svc::FormField& f : call.form.fields) {
    if (f.name == "profile_img") {
      part = &f;
      break;
    }
  }
  if (part == nullptr || part->value.empty()) {
    reply(Notice("No picture sent", 400));
    return;
  }
  // Checked before CheckPicture so that an oversized upload costs no decoding. 1048576 bytes still
  // pass, 1048577 do not.
  if (part->value.size() > kMaxPictureBytes) {
    reply(Notice("Picture is larger than 1 MiB", 413));
    return;
  }
  CheckedPicture picture = CheckPicture(part->value);
  if (!picture.ok()) {
    spdlog::info("picture of player {} refused: {}", *id, picture.error);
    reply(Notice(picture.error, 400));
    return;
  }
  // Stores the re-encoded JPEG, never part->value, and replaces the player's earlier picture. The
  // address depends on the player's id alone, so it stays the same after a new upload.
  profiles_.SavePicture(*id, picture.jpeg, clock_());
  reply(Answer({{"notice", "Image Updated"}, {"photo", PictureAddress(call, *id)}}));
}

void ApiService::PlayerCard(const Call& call, svc::HttpReply& reply) {
  // What a table shows of an opponent: the name and the picture's address, nothing private.
  if (!Authorize(call, reply)) return;
  std::optional<int64_t> other = ParseId(call.form.Find("cardid"));
  if (!other) {
    reply(Message("Bad Request", 400));
    return;
  }
  std::optional<Player> player = store_.FindPlayerById(*other);
  if (!player) {
    reply(Message("Not Found", 404));
    return;
  }
  json card = {{"message", "ok"},
               {"playerid", std::to_string(*other)},
               {"username", player->name},
               {"photo", nullptr}};
  // The photo key is always in the card; it stays null both without a picture and when no address
  // can be built.
  if (profiles_.HasPicture(*other)) {
    std::string photo = PictureAddress(call, *other);
    if (!photo.empty()) card["photo"] = photo;
  }
  reply(Answer(card));
}

void ApiService::ServePicture(std::string_view name, svc::HttpReply& reply) {
  // "pp" + id + ".jpg", nothing else: the name never reaches a path or a query as it is.
  constexpr std::string_view kPrefix = "pp";
  constexpr std::string_view kSuffix = ".jpg";
  std::optional<int64_t> id;
  // The length must exceed the 6 characters of prefix and suffix together, so "pp.jpg" fails and
  // the substr length below cannot wrap. "pp42.jpg" has 8 characters, which leaves 8 - 2 - 4 = 2
  // for "42".
  if (name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) &&
      name.ends_with(kSuffix)) {
    std::string digits(name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()));
    id = ParseId(&digits);
  }
  // A malformed name and a player without a picture both end in the same 404.
  std::optional<std::string> jpeg = id ? profiles_.Picture(*id) : std::nullopt;
  if (!jpeg) {
    reply(Message("Not Found", 404));
    return;
  }
  reply({200, std::move(*jpeg), "image/jpeg"});
}

void ApiService::PushPoll(const Call& call, svc::HttpReply& reply) {
  auto id = Authorize(call, reply);
  if (!id) return;
  const std::string* device = call.form.Find("device");
  // Also covers a missing field, so *device below is never a null dereference.
  if (!IsDeviceId(device)) {
    reply(Message("Bad Request", 400));
    return;
  }
  json list = json::array();
  // Uses PollPush's default limit of 20; a device with more waiting gets the rest on later polls.
  for (const PushMessage& m : profiles_.PollPush(*id, *device)) {
    list.push_back({{"id", std::to_string(m.id)}, {"title", m.title}, {"body", m.body}});
  }
  reply(Answer({{"message", "ok"}, {"messages", list}}));
}

}  // namespace api
