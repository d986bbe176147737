// The preference store: any bytes as its file are either used or moved aside,
// never a crash or a hang; then random writes and deletes, checked against a
// plain map, must read back the same after every reopen.
//
// Input: u16 length + that many bytes of file, then operations, each a byte:
//   0 SetInt key i64 | 1 SetFloat key f64 | 2 SetString key short-string
//   3 DeleteKey key  | 4 DeleteAll         | 5 reopen the store
// A key is a byte: below 0x80 one of a few fixed names, else (b & 15) raw bytes.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "fuzz_input.h"
#include "platform/log.h"
#include "platform/preference_store.h"

namespace {

namespace fs = std::filesystem;
using platform::PreferenceStore;
using Value = std::variant<std::int64_t, double, std::string>;

const fs::path& Dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("lb-fuzz-store-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string Key(fuzz::Input& in) {
  static const char* const kNames[] = {"PID", "GamesPlayed", "Comm",    "",
                                       "k",   "K",           "pic_url", "\xE2\x82\xB9"};
  const std::uint8_t b = in.Byte();
  if (b < 0x80) return kNames[b % 8];
  return in.Bytes(b & 15);
}

std::optional<Value> ReadBack(const PreferenceStore& s, const std::string& key) {
  const std::optional<PreferenceStore::ValueType> type = s.TypeOf(key);
  fuzz::Check(type.has_value() == s.HasKey(key), "a key has a type exactly when it is there");
  if (!type) return std::nullopt;
  switch (*type) {
    case PreferenceStore::ValueType::kInt:
      return Value(s.GetInt(key));
    case PreferenceStore::ValueType::kFloat:
      return Value(s.GetFloat(key));
    case PreferenceStore::ValueType::kString:
      break;
  }
  return Value(s.GetString(key));
}

bool Same(const std::optional<Value>& a, const std::optional<Value>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->index() != b->index()) return false;
  if (a->index() == 1) {
    const double x = std::get<1>(*a);
    const double y = std::get<1>(*b);
    return x == y && std::signbit(x) == std::signbit(y);
  }
  return *a == *b;
}

struct Model {
  std::map<std::string, std::optional<Value>> keys;  // every key touched, as it must read
  bool cleared = false;       // after DeleteAll, keys not touched since are gone as well
  std::size_t untouched = 0;  // keys of the file the operations never touched
};

void CheckStore(const PreferenceStore& s, const Model& m, const char* when) {
  std::size_t present = 0;
  for (const auto& [key, want] : m.keys) {
    if (!Same(ReadBack(s, key), want))
      fuzz::Fail(std::string("value differs from the model ") + when);
    if (want) ++present;
  }
  fuzz::Check(s.Size() == present + (m.cleared ? 0 : m.untouched),
              std::string("size differs from the model ") + when);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::SetSink([](platform::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::error_code ec;
  fs::remove_all(Dir(), ec);
  fs::create_directories(Dir());
  const std::string path = (Dir() / "prefs.db").string();
  fuzz::Input in(data, size);
  {
    const std::string file = in.Block();
    if (!file.empty()) std::ofstream(path, std::ios::binary) << file;
  }

  auto store = std::make_unique<PreferenceStore>(path);
  if (!store->Durable()) return 0;  // in memory: nothing to check across a reopen
  Model m;
  m.untouched = store->Size();
  bool disk_ok = true;
  const auto touch = [&](const std::string& key) {
    if (m.keys.count(key) > 0) return;
    std::optional<Value> now = ReadBack(*store, key);
    if (now && !m.cleared) --m.untouched;
    m.keys[key] = m.cleared ? std::nullopt : now;
  };

  while (!in.Empty()) {
    switch (in.Byte() % 6) {
      case 0: {
        const std::string key = Key(in);
        const auto v = in.Raw<std::int64_t>();
        touch(key);
        disk_ok &= store->SetInt(key, v);
        m.keys[key] = Value(v);
        break;
      }
      case 1: {
        const std::string key = Key(in);
        const auto v = in.Raw<double>();
        touch(key);
        const bool ok = store->SetFloat(key, v);
        if (std::isfinite(v)) {
          disk_ok &= ok;
          m.keys[key] = Value(v);
        } else {
          fuzz::Check(!ok, "a float that is not finite is refused");
        }
        break;
      }
      case 2: {
        const std::string key = Key(in);
        std::string v = in.Short();
        touch(key);
        disk_ok &= store->SetString(key, v);
        m.keys[key] = Value(std::move(v));
        break;
      }
      case 3: {
        const std::string key = Key(in);
        touch(key);
        disk_ok &= store->DeleteKey(key);
        m.keys[key] = std::nullopt;
        break;
      }
      case 4:
        disk_ok &= store->DeleteAll();
        for (auto& [key, want] : m.keys) want = std::nullopt;
        m.cleared = true;
        break;
      default:
        CheckStore(*store, m, "before a reopen");
        if (!disk_ok) return 0;
        store.reset();
        store = std::make_unique<PreferenceStore>(path);
        fuzz::Check(store->Durable(), "a file the store wrote opens again");
        CheckStore(*store, m, "after a reopen");
        break;
    }
  }
  CheckStore(*store, m, "at the end");
  if (!disk_ok) return 0;
  store.reset();
  PreferenceStore reopened(path);
  fuzz::Check(reopened.Durable(), "a file the store wrote opens again");
  CheckStore(reopened, m, "after the last reopen");
  return 0;
}
