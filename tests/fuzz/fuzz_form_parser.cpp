// Fuzzes what the backend reads from the network: the form parsers on their own (and the
// name check on every value they give), and whole HTTP requests (chunked bodies and trailers
// too) parsed with the server's parser and limits and handed to the endpoints. The first byte
// picks the target; for forms the first line is the Content-Type and the rest the body.
// Nothing may crash, hang or leak; every request gets exactly one answer.
#include <unistd.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "api/api_service.h"
#include "api/seed_data.h"
#include "api/sms_gateway.h"
#include "api/store.h"
#include "api/token.h"
#include "common/form.h"
#include "common/http_server.h"
#include "common/request_parser.h"
#include "names/player_name.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;

// The lowest bit of an input's first byte chooses the path: odd goes to the request parser, even
// to the form parser. The request path parses one complete HTTP message, copies it into the
// server's own request type and hands it to a service that lives as long as the process, so
// whatever one input leaves in the store is still there for the next. A broken check ends in a
// trap, which the fuzzer records as a crash. This stub stands behind both SMS gateways and reports
// success without sending anything.
class NullGateway : public api::SmsGateway {
 public:
  bool Send(const std::string&, const std::string&) override { return true; }
};

api::ApiService& Service() {
  static api::Store* store = [] {
    api::InitCrypto();
    // A file of its own: the writer and the readers are separate connections, which an
    // in-memory database is not shared between. No syncs: nothing here must outlive the run.
    std::string templ = (std::filesystem::temp_directory_path() / "lb-fuzz-form-XXXXXX").string();
    const char* dir = mkdtemp(templ.data());
    if (dir == nullptr) std::abort();
    const std::string path = std::string(dir) + "/api.sqlite3";
    return new api::Store([path] { return api::OpenSqlite(path, false); });
  }();
  static api::ApiService* service = [] {
    std::string error;
    auto seed = api::SeedData::FromJson(
        nlohmann::json::parse(R"({"app_version":"1.0","website_url":"https://x.test/",
          "stakes":[10],"bots":[{"username":"b","playerid":"1","photo":"https://x.test/b.png"}],
          "banners":[],"leagues":[{"id":"L1"},{"id":"LG","game":2,"entry_fee":10,
            "total_spots":4,"total_chances":2,"prizepool":20,"start_in":0,"end_in":600,
            "result_in":700,"pool":[{"rank_from":1,"rank_to":1,"prize_amount":20}]}],
          "tournaments":[{"id":"T8","entry_fee":10,"rounds":2,"prize1":40,"prize2":20,
                          "prize3":10,"start_in":3600}],
          "fixed_prizes":[{"kind":"contest","id":"101","entry_fee":10,"seats":2,
                           "first_prize":18,"game":"cricket"},
                          {"kind":"contest","id":"2","entry_fee":25,"seats":4,
                           "first_prize":60,"second_prize":20}]})"),
        &error);
    api::ApiSettings settings;
    settings.otp.per_client_per_hour = 1 << 30;
    settings.otp.per_number_per_hour = 1 << 30;
    // The seeds' service calls carry this key, so opens and records reach the ledger.
    settings.service_key = "k";
    // The wallet's secrets, so notices reach their checks and bank forms their sealing.
    settings.payment_secret = "fuzz-payment-secret-0123456789abcdef";
    settings.wallet_key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    return new api::ApiService(*store, *seed, settings, std::make_unique<NullGateway>(),
                               std::make_unique<NullGateway>(), [] { return int64_t{1}; });
  }();
  return *service;
}

void FuzzForm(std::string_view data) {
  size_t eol = data.find('\n');
  std::string_view type = eol == std::string_view::npos ? data : data.substr(0, eol);
  std::string_view body = eol == std::string_view::npos ? "" : data.substr(eol + 1);
  auto form = svc::ParseForm(type, body);
  if (form && form->fields.size() > svc::kMaxFormFields) __builtin_trap();
  if (form) {
    for (const svc::FormField& field : form->fields) {
      // An accepted name is trimmed, non-empty and never longer than its input.
      auto name = names::CleanPlayerName(field.value);
      if (name && (name->empty() || name->size() > field.value.size() || name->front() == ' ' ||
                   name->back() == ' '))
        __builtin_trap();
    }
  }
  svc::ParseUrlEncoded(data);
}

void FuzzRequest(std::string_view data) {
  const svc::HttpLimits limits;
  // The server's own parser: a chunked body's trailer counts against the header limit.
  svc::BoundedRequestParser<http::string_body> parser(limits.header_limit);
  parser.body_limit(limits.body_limit);
  parser.eager(true);
  beast::error_code ec;
  parser.put(boost::asio::buffer(data.data(), data.size()), ec);
  if (ec || !parser.is_done()) return;
  auto raw = parser.release();
  svc::HttpRequest request;
  request.method = std::string(raw.method_string());
  std::string_view target = raw.target();
  request.path = std::string(target.substr(0, target.find('?')));
  for (const auto& field : raw) {
    std::string name(field.name_string());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    request.headers.emplace_back(name, std::string(field.value()));
  }
  request.body = raw.body();
  request.client_address = "127.0.0.1";
  auto answered = std::make_shared<int>(0);
  Service().Handle(std::move(request), [answered](svc::HttpResponse response) {
    if (++*answered > 1 || response.status < 200 || response.status > 599) __builtin_trap();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    FuzzRequest(input);
  } else {
    FuzzForm(input);
  }
  return 0;
}
