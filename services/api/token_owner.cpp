// "svc/token/owner": the room service asks whose a hello's token is, and admits the hello only
// for that player. The token travels in the form body, never in a header the service builds.
#include <nlohmann/json.hpp>

#include "api/api_service.h"
#include "api/token.h"

namespace api {

void ApiService::TokenOwner(const Call& call, svc::HttpReply& reply) {
  if (!AuthorizeService(call, reply)) return;
  const std::string* token = call.form.Find("token");
  const auto answer = [&reply](const char* status, int code, const std::string& player = "") {
    nlohmann::json j{{"status", status}};
    if (!player.empty()) j["playerid"] = player;
    reply(svc::HttpResponse{code, j.dump(), "application/json"});
  };
  if (token == nullptr || !IsToken(*token)) {
    answer("bad_token", 400);
    return;
  }
  // Looked up afresh, not from the request cache: a hello is rare next to player requests.
  auto session = store_.FindSession(HashSecret(*token));
  if (!session || session->kind != "player" || session->banned || session->expires_at <= clock_()) {
    answer("unknown", 404);
    return;
  }
  answer("valid", 200, std::to_string(session->player_id));
}

}  // namespace api
