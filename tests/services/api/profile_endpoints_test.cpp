// The profile endpoints against ludobrisk-api as a process on a fresh data folder: name and
// e-mail edits and their refusals, the picture upload with every kind of bad file (each made
// here, small), the picture's address in the details, and the push stand-in's poll.
#include <gtest/gtest.h>
// clang-format off
#include <cstdio>  // jpeglib.h wants FILE declared first
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <set>

#include "test_support.h"

namespace {

using apitest::PostForm;

// A w x h RGB PNG of one colour.
std::string MakePng(int w, int h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3, 0x60);
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

void PutBig(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

std::string Chunk(const std::string& type, const std::string& data) {
  std::string out(4, '\0');
  PutBig(out, 0, static_cast<uint32_t>(data.size()));
  out += type + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  std::string tail(4, '\0');
  PutBig(tail, 0, static_cast<uint32_t>(crc));
  return out + tail;
}

// A PNG whose header claims w x h with `idat` as its pixel stream; every CRC is right.
std::string PngClaiming(uint32_t w, uint32_t h, const std::string& idat) {
  std::string ihdr(13, '\0');
  PutBig(ihdr, 0, w);
  PutBig(ihdr, 4, h);
  ihdr[8] = 8;  // bit depth
  ihdr[9] = 2;  // RGB
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", idat) +
         Chunk("IEND", "");
}

// Rows of zeros deflated: tiny on the wire, `w` x `h` pixels once inflated.
std::string ZeroRows(uint32_t w, uint32_t h) {
  std::string raw(static_cast<size_t>(w * 3 + 1) * h, '\0');
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  out.resize(size);
  return out;
}

// A sound progressive JPEG of `side` px sent as one scan per AC coefficient and component
// (190 scans): every decoder pass runs over the whole picture.
std::string ManyScanJpeg(int side) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(side);
  c.image_height = static_cast<JDIMENSION>(side);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  std::vector<jpeg_scan_info> scans;
  scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
  for (int comp = 0; comp < 3; ++comp) {
    for (int k = 1; k < 64; ++k) scans.push_back({1, {comp, 0, 0, 0}, k, k, 0, 0});
  }
  c.scan_info = scans.data();
  c.num_scans = static_cast<int>(scans.size());
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(side) * 3, 0x50);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  free(buffer);
  return out;
}

class ProfileEndpointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<apitest::ServerProcess>(dir_.path(), std::vector<std::string>{});
  }

  std::pair<std::string, std::string> Register(const std::string& mobile) {
    return apitest::SignUpWithSandboxCode(port(), dir_.path(), mobile);
  }
  nlohmann::json Details(const std::pair<std::string, std::string>& who) {
    return PostForm(port(), "api/player/details", {{"playerid", who.first}}, who.second)
        .json["playerdata"];
  }
  apitest::HttpResult Upload(const std::pair<std::string, std::string>& who,
                             const std::string& bytes, const std::string& playerid = "") {
    return apitest::PostMultipart(port(), "api/player/profile/image/update",
                                  {{"playerid", playerid.empty() ? who.first : playerid}},
                                  {"profile_img", "pp" + who.first + ".jpg", "image/jpg", bytes},
                                  who.second);
  }
  unsigned short port() const { return server_->port(); }

  apitest::TempDir dir_;
  std::unique_ptr<apitest::ServerProcess> server_;
};

TEST_F(ProfileEndpointsTest, EditsChangeNameAndEmailButNeverTheVerifiedNumber) {
  auto asha = Register("9100000001");
  struct Case {
    std::string name, email, phone, message;
  };
  const Case cases[] = {
      {"Asha Rao", "asha@example.test", "9100000001", "Profile Updated Successfully"},
      {"Asha", "a@example.test", "9100000002", "Mobile number cannot be changed"},
      {"Asha", "", "9100000001", "Please fill all details"},
      {"ABCDEFGHIJKLMNOPQRSTU", "a@example.test", "9100000001",
       "Name is longer than 20 characters"},
      {"Asha\nRao", "a@example.test", "9100000001", "Name has a control character"},
      {"Asha|7", "a@example.test", "9100000001", "Name has a |"},
      {"Asha", "a\r\n@example.test", "9100000001", "Email is not valid"},
  };
  for (const Case& c : cases) {
    auto r = PostForm(port(), "api/player/updateprofile",
                      {{"playerid", asha.first},
                       {"username", c.name},
                       {"useremail", c.email},
                       {"userphone", c.phone}},
                      asha.second);
    EXPECT_EQ(r.json.value("message", ""), c.message) << c.name << " / " << c.phone;
  }
  // Only the first edit was kept.
  auto d = Details(asha);
  EXPECT_EQ(d.value("username", ""), "Asha Rao");
  EXPECT_EQ(d.value("useremail", ""), "asha@example.test");
  EXPECT_EQ(d.value("userphone", ""), "9100000001");
}

TEST_F(ProfileEndpointsTest, APictureIsStoredReEncodedAndNamedByItsPlayer) {
  auto asha = Register("9100000011");
  auto ravi = Register("9100000012");
  EXPECT_TRUE(Details(asha)["photo"].is_null());
  const std::string png = MakePng(512, 512);
  // Sent as another player: refused, nothing stored for either.
  EXPECT_EQ(Upload(asha, png, ravi.first).status, 401);
  EXPECT_EQ(apitest::Get(port(), "pics/pp" + ravi.first + ".jpg").status, 404);

  auto r = Upload(asha, png);
  ASSERT_EQ(r.json.value("notice", ""), "Image Updated") << r.body;
  const std::string address = Details(asha).value("photo", "");
  EXPECT_TRUE(address.ends_with("/pics/pp" + asha.first + ".jpg")) << address;
  auto pic = apitest::Get(port(), "pics/pp" + asha.first + ".jpg");
  ASSERT_EQ(pic.status, 200);
  // What is served is the server's own JPEG, not the PNG sent.
  ASSERT_GT(pic.body.size(), 3u);
  EXPECT_EQ(pic.body.substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_TRUE(Details(ravi)["photo"].is_null());
  for (const char* bad : {"pics/pp.jpg", "pics/pp1x.jpg", "pics/../api.sqlite3", "pics/pp1.png"}) {
    EXPECT_EQ(apitest::Get(port(), bad).status, 404) << bad;
  }

  // Every bad file is refused clearly and the stored picture stays as it was.
  const std::string jpeg = pic.body;
  struct Bad {
    const char* what;
    std::string bytes;
  };
  const Bad bad[] = {
      {"renamed text", "this is not a picture at all"},
      {"truncated png", png.substr(0, png.size() / 2)},
      {"truncated jpeg", jpeg.substr(0, jpeg.size() / 2)},
      {"decompression bomb", PngClaiming(3000, 3000, ZeroRows(3000, 3000))},
      {"claims 10,000 px", PngClaiming(10000, 10000, ZeroRows(4, 4))},
      {"over 1 MiB", png + std::string((1u << 20) + 1 - png.size(), '\0')},
      {"190 progressive scans", ManyScanJpeg(64)},
  };
  for (const Bad& b : bad) {
    auto refused = Upload(asha, b.bytes);
    EXPECT_GE(refused.status, 400) << b.what;
    EXPECT_NE(refused.json.value("notice", ""), "") << b.what;
    EXPECT_NE(refused.json.value("notice", ""), "Image Updated") << b.what;
  }
  EXPECT_EQ(apitest::Get(port(), "pics/pp" + asha.first + ".jpg").body, jpeg);
  // A body past the raised limit is refused before it is read; other paths keep theirs.
  EXPECT_EQ(Upload(asha, std::string(2u << 20, 'x')).status, 413);
  EXPECT_EQ(PostForm(port(), "api/player/details",
                     {{"playerid", asha.first}, {"pad", std::string(300u << 10, 'x')}}, asha.second)
                .status,
            413);
}

TEST_F(ProfileEndpointsTest, AnotherPlayersCardHasTheNameAndPictureOnly) {
  auto asha = Register("9100000031");
  auto ravi = Register("9100000032");
  auto card = [&](const std::string& cardid, const std::string& token) {
    return PostForm(port(), "api/player/card", {{"playerid", ravi.first}, {"cardid", cardid}},
                    token);
  };
  auto before = card(asha.first, ravi.second);
  ASSERT_EQ(before.status, 200) << before.body;
  EXPECT_EQ(before.json.value("username", ""), "P0031");
  EXPECT_TRUE(before.json["photo"].is_null());

  ASSERT_EQ(Upload(asha, MakePng(64, 64)).json.value("notice", ""), "Image Updated");
  auto after = card(asha.first, ravi.second);
  EXPECT_EQ(after.json.value("photo", ""), Details(asha).value("photo", ""));
  // Nothing private goes along: no number, e-mail, code or money.
  std::set<std::string> keys;
  for (const auto& [k, v] : after.json.items()) keys.insert(k);
  EXPECT_EQ(keys, (std::set<std::string>{"message", "playerid", "username", "photo"}));

  EXPECT_EQ(card(asha.first, "").status, 401);
  EXPECT_EQ(card(asha.first, asha.second).status, 401);  // a token of another player
  EXPECT_EQ(card("12a", ravi.second).status, 400);
  EXPECT_EQ(card("", ravi.second).status, 400);
  EXPECT_EQ(card("999999", ravi.second).status, 404);
}

TEST_F(ProfileEndpointsTest, EachPushReachesEachDeviceOnce) {
  auto asha = Register("9100000021");
  auto poll = [&](const std::string& device) {
    return PostForm(port(), "api/push/poll", {{"playerid", asha.first}, {"device", device}},
                    asha.second)
        .json;
  };
  // Registered before the message: nothing old is given.
  EXPECT_TRUE(poll("phone-a")["messages"].empty());
  EXPECT_TRUE(poll("phone-b")["messages"].empty());
  ASSERT_EQ(apitest::RunApiCommand({"push", "Big win", "Tables are open", "--data", dir_.path()}),
            0);
  for (const char* device : {"phone-a", "phone-b"}) {
    auto first = poll(device)["messages"];
    ASSERT_EQ(first.size(), 1u) << device;
    EXPECT_EQ(first[0].value("title", ""), "Big win");
    EXPECT_EQ(first[0].value("body", ""), "Tables are open");
    EXPECT_TRUE(poll(device)["messages"].empty()) << device;
  }
  EXPECT_EQ(
      PostForm(port(), "api/push/poll", {{"playerid", asha.first}, {"device", "a b"}}, asha.second)
          .status,
      400);
  EXPECT_EQ(apitest::RunApiCommand({"push", "", "empty title", "--data", dir_.path()}) == 0, false);
}

}  // namespace
