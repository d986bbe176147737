// The gateway adapters' requests as a loopback stub receives them, and what counts as a
// failed send.
#include "api/sms_gateway.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fstream>

#include "common/form.h"
#include "test_support.h"

namespace {

// A real HTTP server on its own thread, so a gateway's blocking Send can run on the test's thread.
// It answers each request with one fixed status and keeps the request for the test to inspect.
class GatewayStub {
 public:
  explicit GatewayStub(int status) {
    server_ = std::make_unique<svc::HttpServer>(
        ioc_, svc::HttpLimits{}, [this, status](svc::HttpRequest r, svc::HttpReply reply) {
          {
            // The request is stored before the reply goes out, so once Send has its answer, Only()
            // finds the request. The lock covers the vector shared by the two threads and is
            // released before replying.
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(r));
          }
          reply({status, "{}", "application/json"});
        });
    std::string error;
    // Port 0 lets the system pick a free port, which url() then reads back.
    server_->Listen("127.0.0.1", 0, &error);
    thread_ = std::thread([this] { ioc_.run(); });
  }
  ~GatewayStub() {
    // The loop must stop first, or join would wait for it forever. Joining here also ends the
    // handler's use of the members before they are destroyed.
    ioc_.stop();
    thread_.join();
  }
  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(server_->LocalPort()) + "/send";
  }
  svc::HttpRequest Only() {
    std::lock_guard lock(mutex_);
    EXPECT_EQ(requests_.size(), 1u);
    // The size check above does not end the test, so an empty list must not reach front().
    return requests_.empty() ? svc::HttpRequest{} : requests_.front();
  }

 private:
  boost::asio::io_context ioc_;
  std::unique_ptr<svc::HttpServer> server_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<svc::HttpRequest> requests_;
};

api::GatewaySettings Settings(const std::string& url) {
  api::GatewaySettings s;
  s.a_url = url;
  s.a_key = "KEYA1234";
  s.a_device = "0123456789abcdef";
  // Both adapters get the same address, so one stub can serve either. The second key holds a slash
  // and a plus because those need escaping in a query.
  s.b_url = url;
  s.b_key = "KEY/B+9";
  s.timeout_seconds = 5;
  return s;
}

TEST(SmsGatewayTest, FormPostCarriesKeyHeaderAndFieldsInOrder) {
  // libcurl's global setup comes before the stub starts its thread, since it is not thread-safe in
  // every build.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  GatewayStub stub(200);
  api::FormPostGateway gateway(Settings(stub.url()));
  EXPECT_TRUE(gateway.Send("9876543210", "01234"));
  svc::HttpRequest r = stub.Only();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/send");
  EXPECT_EQ(r.Header("apikey"), "KEYA1234");
  // The body is decoded with the service's own form parser according to the content type sent, so
  // header and body must agree.
  auto form = svc::ParseForm(r.Header("content-type"), r.body);
  ASSERT_TRUE(form.has_value());
  ASSERT_EQ(form->fields.size(), 3u);
  EXPECT_EQ(form->fields[0].name, "message");
  EXPECT_EQ(form->fields[0].value, "Your OTP for Pavix is 01234");
  EXPECT_EQ(form->fields[1].name, "mobile_number");
  EXPECT_EQ(form->fields[1].value, "9876543210");
  EXPECT_EQ(form->fields[2].name, "device");
  EXPECT_EQ(form->fields[2].value, "0123456789abcdef");
}

TEST(SmsGatewayTest, QueryGetCarriesTheCodeInItsQuery) {
  GatewayStub stub(200);
  api::QueryGetGateway gateway(Settings(stub.url()));
  EXPECT_TRUE(gateway.Send("9876543210", "01234"));
  svc::HttpRequest r = stub.Only();
  EXPECT_EQ(r.method, "GET");
  // The query is compared undecoded: the slash must arrive as %2F and the plus as %2B, since a
  // bare plus reads as a space in form encoding. The code keeps its leading zero.
  EXPECT_EQ(
      r.query,
      "authorization=KEY%2FB%2B9&variables_values=01234&route=otp&flash=0&numbers=9876543210");
  EXPECT_EQ(r.Header("content-type"), "application/json");
}

TEST(SmsGatewayTest, ErrorStatusOrNoServerIsAFailedSend) {
  GatewayStub stub(500);
  // The exchange itself succeeds here; the 500 status alone must make the send fail. The last case
  // fails earlier, with no server expected on port 1.
  EXPECT_FALSE(api::FormPostGateway(Settings(stub.url())).Send("9876543210", "11111"));
  EXPECT_FALSE(api::QueryGetGateway(Settings(stub.url())).Send("9876543210", "11111"));
  EXPECT_FALSE(
      api::FormPostGateway(Settings("http://127.0.0.1:1/none")).Send("9876543210", "11111"));
}

TEST(SmsGatewayTest, SandboxLogsTheMessageLine) {
  apitest::TempDir dir;
  // The sandbox needs no gateway settings, only a directory, where it writes the number, a space
  // and the message as one line of sms.log.
  auto gateway = api::MakeGateway("sandbox", {}, dir.path());
  ASSERT_NE(gateway, nullptr);
  EXPECT_TRUE(gateway->Send("9876543210", "04321"));
  std::ifstream log(dir.path() + "/sms.log");
  std::string line;
  std::getline(log, line);
  EXPECT_EQ(line, "9876543210 Your OTP for Pavix is 04321");
  EXPECT_EQ(api::MakeGateway("a", {}, dir.path()), nullptr);  // no address: refused at start
  EXPECT_EQ(api::MakeGateway("carrier-pigeon", {}, dir.path()), nullptr);
}

}  // namespace
