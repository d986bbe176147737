// The profile's server paths: a picture upload checked (decoded within the limits and
// re-encoded as JPEG) and stored, on one thread, for a 512 px PNG; the memory one upload of the
// largest allowed picture (1024 x 1024) takes at most; and the push poll with 10,000 devices
// registered (the common case, nothing new, and the poll that delivers a new message), whose
// p99 is reported as a counter. SQLite in a temporary folder.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/picture_check.h"
#include "api/profile_store.h"
#include "api/store.h"

namespace {

std::string Png(int side) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(side);
  image.height = static_cast<png_uint_32>(side);
  image.format = PNG_FORMAT_RGB;
  // A gradient with some noise, so it compresses about as a photo would.
  std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 3);
  unsigned seed = 7;
  for (size_t i = 0; i < pixels.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    pixels[i] = static_cast<unsigned char>((i / 3 % side) * 255 / side + (seed >> 28));
  }
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// A side x side RGB PNG written row by row (never the whole picture in memory), so the
// process's peak before an upload is not already the size of one decoded picture.
std::string StreamedPng(uint32_t side) {
  auto put = [](std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto chunk = [&](std::string& out, const char* type, const std::string& data) {
    put(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                         static_cast<uInt>(body.size()))));
  };
  std::string ihdr;
  put(ihdr, side);
  put(ihdr, side);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  z_stream z{};
  deflateInit(&z, 6);
  std::string idat;
  std::string row(side * 3 + 1, '\0');
  char out[16384];
  for (uint32_t y = 0; y <= side; ++y) {
    const bool last = y == side;
    if (!last) {
      for (uint32_t x = 0; x < side * 3; ++x) row[1 + x] = static_cast<char>((x / 3 + y) & 0xFF);
    }
    z.next_in = reinterpret_cast<Bytef*>(row.data());
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.append(out, sizeof out - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", idat);
  chunk(png, "IEND", "");
  return png;
}

api::Store& SharedStore() {
  static std::unique_ptr<api::Store> store = [] {
    std::string dir =
        std::filesystem::temp_directory_path() / ("lbprofile-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string path = dir + "/bench.sqlite3";
    return std::make_unique<api::Store>([path] { return api::OpenSqlite(path, true); });
  }();
  return *store;
}

long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// First, so the process's peak is still its start-up's: what one upload adds to it.
void BM_OneUploadPeakMemory(benchmark::State& state) {
  const std::string png = StreamedPng(1024);
  const long before = MaxRssKb();
  long added = 0;
  for (auto _ : state) {
    api::CheckedPicture p = api::CheckPicture(png);
    if (!p.ok()) state.SkipWithError(p.error.c_str());
    benchmark::DoNotOptimize(p.jpeg.data());
    added = std::max(added, MaxRssKb() - before);
  }
  state.counters["peak_added_KiB"] = static_cast<double>(added);
  state.counters["png_KiB"] = static_cast<double>(png.size()) / 1024.0;
}
BENCHMARK(BM_OneUploadPeakMemory)->Iterations(1);

void BM_UploadCheckedAndStored(benchmark::State& state) {
  const std::string png = Png(512);
  api::ProfileStore profiles(SharedStore());
  int64_t player = 1;
  for (auto _ : state) {
    api::CheckedPicture p = api::CheckPicture(png);
    if (!p.ok()) state.SkipWithError(p.error.c_str());
    profiles.SavePicture(player++ % 1000, p.jpeg, 1);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["png_KiB"] = static_cast<double>(png.size()) / 1024.0;
}
BENCHMARK(BM_UploadCheckedAndStored)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kDevices = 10'000;

api::ProfileStore& Registered() {
  static api::ProfileStore* profiles = [] {
    auto* p = new api::ProfileStore(SharedStore());
    for (int i = 0; i < kDevices; ++i) p->PollPush(100000 + i, "device");
    return p;
  }();
  return *profiles;
}

void Report(benchmark::State& state, std::vector<double>& micros) {
  std::sort(micros.begin(), micros.end());
  if (micros.empty()) return;
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

void BM_PushPollNothingNew(benchmark::State& state) {
  api::ProfileStore& profiles = Registered();
  std::vector<double> micros;
  int i = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(profiles.PollPush(100000 + i++ % kDevices, "device"));
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  Report(state, micros);
}
BENCHMARK(BM_PushPollNothingNew)->Unit(benchmark::kMicrosecond);

// Every device polls once after a message: each poll delivers it (a read and one commit).
void BM_PushPollDelivering(benchmark::State& state) {
  api::ProfileStore& profiles = Registered();
  std::vector<double> micros;
  int i = 0;
  for (auto _ : state) {
    if (i % kDevices == 0) {
      state.PauseTiming();
      profiles.AddPush("News", "Tables are open", 1);
      state.ResumeTiming();
    }
    auto t0 = std::chrono::steady_clock::now();
    auto got = profiles.PollPush(100000 + i++ % kDevices, "device");
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    if (got.size() != 1) state.SkipWithError("a poll did not get the message once");
  }
  Report(state, micros);
}
BENCHMARK(BM_PushPollDelivering)->Unit(benchmark::kMicrosecond)->Iterations(kDevices);

}  // namespace
