// Shared rigs of the service tests: a temporary folder, a small blocking HTTP client for
// loopback, the service in-process on a loopback port with a settable clock and a recording
// SMS gateway, the service as a real process, and a throwaway PostgreSQL cluster.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/api_service.h"
#include "api/api_settings.h"
#include "api/seed_data.h"
#include "api/sms_gateway.h"
#include "api/store.h"
#include "common/http_server.h"

namespace apitest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct HttpResult {
  int status = 0;  // 0: no answer (connection failed or closed)
  std::string body;
  nlohmann::json json;  // discarded when the body is not JSON
};

using Fields = std::vector<std::pair<std::string, std::string>>;

HttpResult PostForm(unsigned short port, const std::string& path, const Fields& fields,
                    const std::string& token = "");
// The same with headers of the caller's choice (name, value).
HttpResult PostFormWith(unsigned short port, const std::string& path, const Fields& fields,
                        const Fields& headers);
HttpResult Get(unsigned short port, const std::string& path);
// A multipart/form-data post: `fields`, then one file part (field, file name, type, bytes).
struct FileField {
  std::string field;
  std::string file_name;
  std::string content_type;
  std::string bytes;
};
HttpResult PostMultipart(unsigned short port, const std::string& path, const Fields& fields,
                         const FileField& file, const std::string& token = "");

// Many posts at once: every connection is opened first, then each thread writes its request
// at the same signal and reads its answer. Answers in the order of `requests`.
struct BurstRequest {
  std::string path;
  Fields fields;
  Fields headers;
};
std::vector<HttpResult> PostBurst(unsigned short port, const std::vector<BurstRequest>& requests);
// Writes `bytes` as they are (then ends its side unless `keep_open`) and reads until the
// server closes; "" when nothing came. `from`: the loopback address to connect from.
std::string SendRaw(unsigned short port, const std::string& bytes, bool keep_open = false,
                    const std::string& from = "127.0.0.1");

// Every code the service sent, by number, in order.
class RecordingGateway : public api::SmsGateway {
 public:
  bool Send(const std::string& mobile, const std::string& code) override;
  std::string Last(const std::string& mobile);
  int Count(const std::string& mobile);
  std::atomic<bool> fail{false};

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> codes_;
};

api::SeedData TestSeed();

// The service on 127.0.0.1 with SQLite in a temporary folder, one request thread.
class InProcessServer {
 public:
  explicit InProcessServer(api::ApiSettings settings = {},
                           std::optional<api::SeedData> seed = std::nullopt);
  ~InProcessServer();

  unsigned short port() const { return port_; }
  void Advance(int64_t seconds) { now_ += seconds; }
  RecordingGateway& sms() { return *sms_; }
  RecordingGateway& resend_sms() { return *resend_sms_; }
  api::Store& store() { return *store_; }

  // Signs a new player up through the endpoints; returns (playerid, token).
  std::pair<std::string, std::string> Register(const std::string& mobile, const std::string& name,
                                               const std::string& refer_code = "");
  // Signs a known player in (as on another device); returns (playerid, token). Moves the
  // clock past the wait between two codes first.
  std::pair<std::string, std::string> SignIn(const std::string& mobile);
  // What the server's timer does every few seconds.
  void Sweep() { service_->SweepSessions(); }

 private:
  TempDir dir_;
  std::atomic<int64_t> now_{1'800'000'000};
  std::unique_ptr<api::Store> store_;
  RecordingGateway* sms_ = nullptr;
  RecordingGateway* resend_sms_ = nullptr;
  std::unique_ptr<api::ApiService> service_;
  boost::asio::io_context ioc_;
  std::unique_ptr<svc::HttpServer> server_;
  std::thread thread_;
  unsigned short port_ = 0;
};

// ludobrisk-api as a child process; its standard output goes to DIR/stdout.log.
class ServerProcess {
 public:
  ServerProcess(const std::string& data_dir, const std::vector<std::string>& extra_args);
  ~ServerProcess();
  unsigned short port() const { return port_; }
  void Kill();  // SIGKILL and reap
  void Stop();  // SIGTERM and reap

 private:
  pid_t pid_ = -1;
  unsigned short port_ = 0;
};

// Runs ludobrisk-api with `args` to its end; the exit status (or -1).
int RunApiCommand(const std::vector<std::string>& args, pid_t* pid_out = nullptr,
                  bool kill_at_once = false);
pid_t SpawnApi(const std::vector<std::string>& args, const std::string& stdout_path);

// The newest code the sandbox gateway logged for `mobile` in DIR/sms.log, or "".
std::string LastSandboxCode(const std::string& data_dir, const std::string& mobile);
// A new adult player signed up through the endpoints of the process on `port` with the code
// its sandbox gateway logged; (playerid, token), empty when any step was refused.
std::pair<std::string, std::string> SignUpWithSandboxCode(unsigned short port,
                                                          const std::string& data_dir,
                                                          const std::string& mobile);

// A PostgreSQL 15 cluster in a temporary folder on a Unix socket, for this process.
// Tests skip only when the binaries are not installed; installed but not started is a
// failure (setup installs them, so CI always runs these tests).
class PgCluster {
 public:
  static PgCluster& Get();
  ~PgCluster();
  bool available() const { return !url_base_.empty(); }
  bool installed() const { return installed_; }
  const std::string& skip_reason() const { return skip_reason_; }
  // A fresh, empty database; its URL.
  std::string NewDatabase();

 private:
  PgCluster();
  std::string dir_;
  std::string url_base_;  // ...?host=DIR&port=PORT
  std::string skip_reason_;
  bool installed_ = false;
  pid_t pid_ = -1;
  pid_t postmaster_ = -1;
  int databases_ = 0;
};

}  // namespace apitest

namespace apitest {

// The store's connections for a test's database `engine`: "sqlite" opens `sqlite_path`,
// "postgres" a fresh database of the cluster (check LB_NEED_POSTGRES first).
api::DbPool::Factory DatabaseFactory(const std::string& engine, const std::string& sqlite_path);

}  // namespace apitest

// In a fixture's SetUp: skips the test when PostgreSQL is not installed, fails it when the
// cluster would not start.
#define LB_NEED_POSTGRES(cluster)                                         \
  do {                                                                    \
    if (!(cluster).available()) {                                         \
      if ((cluster).installed()) GTEST_FAIL() << (cluster).skip_reason(); \
      GTEST_SKIP() << (cluster).skip_reason();                            \
    }                                                                     \
  } while (0)
