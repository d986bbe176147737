/*
 * Runs the HTTP client against a stub server in the same process and checks both ends: what the
 * server received and what the caller was handed. Nothing arrives by itself: a request is sent,
 * then the main loop is pumped until the transfer ends, and the callback or the waiting task gets
 * the response. A response keeps two questions apart, whether an answer came at all (completed)
 * and whether the request failed, which an error status also causes. The last tests tie a transfer
 * to an owner or a task scope and check that nothing is delivered once that is gone.
 */
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/main_loop.h"
#include "platform/task.h"
#include "support/http_stub.h"
#include "support/pump.h"

namespace {

using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;
using test_support::HttpStub;
using test_support::PumpIdle;
using test_support::StubRequest;
using test_support::StubResponse;

// Puts the requested path into the body, so a response also proves which request it answers.
StubResponse Echo(const StubRequest& r) { return {200, "{\"got\":\"" + r.target + "\"}"}; }

// Keep the member order: http is built from loop, so loop must exist first, and in reverse order
// the client is destroyed before the loop and the server it uses.
struct Rig {
  explicit Rig(HttpStub::Handler h = Echo, HttpClient::Options o = {})
      : stub(std::move(h)), http(loop, o) {}
  // One transfer to its end; the response, or nullopt when none was delivered.
  std::optional<HttpResponse> Run(HttpRequest req) {
    std::optional<HttpResponse> got;
    // The empty second argument ties the transfer to no owner. The callback writes to a local
    // variable, so the transfer has to be over before this function returns.
    http.Send(std::move(req), {}, [&](HttpResponse r) { got = std::move(r); });
    PumpIdle(loop, http);
    return got;
  }
  HttpStub stub;
  platform::MainLoop loop;
  HttpClient http;
};

TEST(HttpClientTest, FormPostSendsFieldsUrlencodedInCallerOrder) {
  Rig rig;
  auto r = rig.Run(HttpRequest::Form(rig.stub.BaseUrl() + "api/x",
                                     {{"playerid", "42"}, {"name", "A & B=1"}, {"empty", ""}}));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->completed);
  EXPECT_EQ(r->status, 200);
  EXPECT_FALSE(r->Failed());
  EXPECT_EQ(r->body, "{\"got\":\"/api/x\"}");
  const StubRequest sent = rig.stub.Requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.Header("content-type"), "application/x-www-form-urlencoded");
  // A space becomes %20, not a plus sign, and the & and = inside a value are escaped so that they
  // cannot split the field. A field with an empty value is still sent, as "empty=".
  EXPECT_EQ(sent.body, "playerid=42&name=A%20%26%20B%3D1&empty=");
  EXPECT_EQ(sent.Form(), (std::vector<std::pair<std::string, std::string>>{
                             {"playerid", "42"}, {"name", "A & B=1"}, {"empty", ""}}));
}

TEST(HttpClientTest, GetCarriesItsHeaderAndAnErrorStatusIsAFailure) {
  Rig rig([](const StubRequest&) { return StubResponse{500, "oops"}; });
  HttpRequest get = HttpRequest::Get(rig.stub.BaseUrl() + "api/check/app/version");
  get.headers.push_back("Authorization: Bearer abc");
  auto r = rig.Run(get);
  ASSERT_TRUE(r);
  // The server did answer, so the transfer is completed even though status 500 makes it a failure.
  EXPECT_TRUE(r->completed);
  EXPECT_EQ(r->status, 500);
  EXPECT_TRUE(r->Failed());
  const StubRequest sent = rig.stub.Requests().at(0);
  EXPECT_EQ(sent.method, "GET");
  EXPECT_TRUE(sent.body.empty());
  EXPECT_EQ(sent.Header("authorization"), "Bearer abc");
}

TEST(HttpClientTest, MultipartCarriesFieldsAndTheFilePart) {
  Rig rig;
  // The zero byte and 0xFF are there on purpose: content treated as a C string would be cut after
  // "PNG".
  platform::FilePart file{"image", "me.png", "image/png", {0x89, 'P', 'N', 'G', 0x00, 0xFF}};
  auto r = rig.Run(HttpRequest::Multipart(rig.stub.BaseUrl() + "api/player/profile/image/update",
                                          {{"playerid", "7"}}, {file}));
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->Failed());
  const StubRequest sent = rig.stub.Requests().at(0);
  // Only the start is compared, since the boundary after it is not known to the test.
  EXPECT_EQ(sent.Header("content-type").rfind("multipart/form-data; boundary=", 0), 0u);
  EXPECT_NE(sent.body.find("name=\"playerid\"\r\n\r\n7\r\n"), std::string::npos);
  EXPECT_NE(sent.body.find("name=\"image\"; filename=\"me.png\""), std::string::npos);
  // The length 6 is needed because the literal holds a zero byte, where the search text would
  // otherwise end.
  EXPECT_NE(sent.body.find(std::string("\x89PNG\0\xFF", 6)), std::string::npos);
}

TEST(HttpClientTest, PictureDownloadAsksForAnImageAndKeepsTheBytes) {
  // 8 signature bytes, 2 zero bytes and the 6 letters of "binary" make 16. The count must change
  // with the literal.
  const std::string bytes("\x89PNG\r\n\x1a\n\0\0binary", 16);
  Rig rig([bytes](const StubRequest&) { return StubResponse{200, bytes, "image/png"}; });
  auto r = rig.Run(HttpRequest::Picture(rig.stub.BaseUrl() + "pic/bot1.png"));
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->Failed());
  EXPECT_EQ(r->body, bytes);
  EXPECT_EQ(rig.stub.Requests().at(0).Header("accept"), "image/*");
}

TEST(HttpClientTest, NoAnswerWithinTheTimeLimitIsATransportFailure) {
  HttpClient::Options o;
  o.time_limit = platform::Seconds(20);
  Rig rig([](const StubRequest&) { return StubResponse::Hang(); }, o);
  int calls = 0;
  std::optional<HttpResponse> got;
  rig.http.Send(HttpRequest::Form(rig.stub.BaseUrl() + "api/slow", {}), {}, [&](HttpResponse r) {
    ++calls;
    got = std::move(r);
  });
  // Waits until the server has the request, so that the limit is tested on a transfer really under
  // way.
  test_support::PumpUntil(rig.loop, rig.http, [&] { return rig.stub.RequestCount() == 1; });
  // Time is handed to the loop in frames: 19.9 s stays under the 20 s limit, and 0.2 s more
  // crosses it. The callback must then run exactly once, with an error text that names the limit.
  rig.loop.RunFrame(platform::Seconds(19.9));
  EXPECT_EQ(calls, 0);
  rig.loop.RunFrame(platform::Seconds(0.2));
  ASSERT_EQ(calls, 1);
  EXPECT_FALSE(got->completed);
  EXPECT_TRUE(got->Failed());
  EXPECT_NE(got->error.find("20"), std::string::npos);
  EXPECT_EQ(rig.http.InFlight(), 0u);
}

TEST(HttpClientTest, ATransferInFlightKeepsASleepingLoopLooking) {
  Rig rig([](const StubRequest&) { return StubResponse::Hang(); });
  rig.loop.RunFrame(platform::Duration(0));
  // With nothing in flight the loop may sleep for the full second offered. With a transfer open it
  // gets only kNetworkPoll, or an answer could lie unnoticed until the sleep ended.
  EXPECT_EQ(rig.loop.TakeIdleTime(platform::Seconds(1)), platform::Seconds(1));
  rig.http.Send(HttpRequest::Form(rig.stub.BaseUrl() + "api/slow", {}), {}, [](HttpResponse) {});
  rig.loop.RunFrame(platform::Duration(0));
  EXPECT_EQ(rig.loop.TakeIdleTime(platform::Seconds(1)), platform::kNetworkPoll);
}

TEST(HttpClientTest, FailuresWithoutAnAnswer) {
  struct Case {
    const char* what;
    std::string url;
    std::size_t cap;
  };
  // Only the last case reaches this server. Its 1000-byte body is over that case's cap of 100, so
  // even an answer with status 200 counts as not completed.
  Rig rig([](const StubRequest&) { return StubResponse{200, std::string(1000, 'x')}; });
  int closed_port = 0;
  {
    // Taking the port from a live stub gives a valid number, and leaving the block closes it
    // before the case runs.
    HttpStub gone(Echo);  // a port that was free a moment ago
    closed_port = gone.Port();
  }
  const std::vector<Case> cases = {
      {"closed port", "http://127.0.0.1:" + std::to_string(closed_port) + "/", 1u << 20},
      {"other scheme", "file:///etc/passwd", 1u << 20},
      {"not an address", "::nonsense::", 1u << 20},
      {"answer over the cap", rig.stub.BaseUrl() + "big", 100},
  };
  for (const Case& c : cases) {
    // The cap is set when a client is built, so each case needs a client of its own.
    platform::MainLoop loop;
    HttpClient http(loop, HttpClient::Options{platform::Seconds(20), c.cap});
    std::optional<HttpResponse> got;
    http.Send(HttpRequest::Get(c.url), {}, [&](HttpResponse r) { got = std::move(r); });
    PumpIdle(loop, http);
    // The callback must run even for an address that cannot be requested at all; a caller is never
    // left waiting.
    ASSERT_TRUE(got) << c.what;
    EXPECT_FALSE(got->completed) << c.what;
    EXPECT_TRUE(got->Failed()) << c.what;
    EXPECT_FALSE(got->error.empty()) << c.what;
  }
}

TEST(HttpClientTest, AnOwnerThatIsGoneNeverHearsTheAnswer) {
  Rig rig([](const StubRequest&) { return StubResponse::Hang(); });
  bool called = false;
  {
    platform::Owner screen;
    rig.http.Send(HttpRequest::Get(rig.stub.BaseUrl()), screen.Ref(),
                  [&](HttpResponse) { called = true; });
    // The owner must still be alive while the request reaches the server, so that what gets
    // dropped is a started transfer. The frame after the block lets the client let go of it,
    // although no answer ever came.
    test_support::PumpUntil(rig.loop, rig.http, [&] { return rig.stub.RequestCount() == 1; });
  }
  rig.loop.RunFrame(platform::Duration(0));
  EXPECT_FALSE(called);
  EXPECT_EQ(rig.http.InFlight(), 0u);
}

// The address is taken by value because the coroutine outlives the call that starts it. The
// references and pointers must stay valid until it ends. The resumed flag tells a task that never
// continued from one that continued with an empty result.
platform::Task FetchInto(HttpClient& http, std::string url, platform::TaskScope& scope,
                         std::optional<HttpResponse>* out, bool* resumed) {
  std::optional<HttpResponse> r =
      co_await http.Fetch(HttpRequest::Get(std::move(url)), scope.Ref());
  *resumed = true;
  *out = std::move(r);
}

TEST(HttpClientTest, ATaskSuspendsUntilItsTransferEnds) {
  Rig rig;
  platform::TaskScope scope(rig.loop);
  std::optional<HttpResponse> got;
  bool resumed = false;
  scope.Start(FetchInto(rig.http, rig.stub.BaseUrl() + "api/a", scope, &got, &resumed));
  // Still false here, because the answer can only come in once the loop is pumped.
  EXPECT_FALSE(resumed);
  PumpIdle(rig.loop, rig.http);
  ASSERT_TRUE(resumed);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->body, "{\"got\":\"/api/a\"}");
  EXPECT_EQ(scope.Running(), 0u);
}

TEST(HttpClientTest, ATaskEndedWithItsScopeIsNotResumedByALateAnswer) {
  Rig rig;
  // Declared outside the block, so that a task wrongly resumed after its scope ended would write
  // to live variables and be caught by the check below.
  std::optional<HttpResponse> got;
  bool resumed = false;
  {
    platform::TaskScope scope(rig.loop);
    scope.Start(FetchInto(rig.http, rig.stub.BaseUrl() + "api/a", scope, &got, &resumed));
  }
  PumpIdle(rig.loop, rig.http);
  rig.loop.RunFrame(platform::Duration(0));
  EXPECT_FALSE(resumed);
  EXPECT_EQ(rig.http.InFlight(), 0u);
}

}  // namespace
