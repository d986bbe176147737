// Form bodies as clients send them, and as they should never be trusted.
#include "common/form.h"

#include <gtest/gtest.h>

namespace {

// When ok is false the loop stops before the lookup, so name and value stay empty in those rows.
struct UrlCase {
  const char* body;
  bool ok;
  const char* name;   // field looked up when ok
  const char* value;  // its expected value
};

TEST(FormTest, UrlEncodedBodiesDecodeOrAreRefused) {
  const UrlCase cases[] = {
      {"mobilenumber=9876543210&mode=2", true, "mode", "2"},
      {"playername=R%C3%A9+n%C3%A9", true, "playername", "R\xC3\xA9 n\xC3\xA9"},
      {"refer_code=&x=1", true, "refer_code", ""},
      {"flag", true, "flag", ""},
      {"a=1&&b=2&", true, "b", "2"},
      {"a=%4", false, "", ""},
      {"a=%zz", false, "", ""},
      {"=value", false, "", ""},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.body);
    auto form = svc::ParseUrlEncoded(c.body);
    // Must be an ASSERT: the lines below dereference form, which is undefined on an empty
    // optional.
    ASSERT_EQ(form.has_value(), c.ok);
    if (!c.ok) continue;
    const std::string* v = form->Find(c.name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, c.value);
  }
  // The length 2 is needed because a plain literal would stop at the NUL that %00 decodes to and
  // compare as empty.
  EXPECT_EQ(*svc::ParseUrlEncoded("a=%00b")->Find("a"), std::string("\0b", 2));
}

TEST(FormTest, TooManyFieldsAreRefused) {
  std::string body;
  // The loop runs up to and including the limit, so the body holds kMaxFormFields + 1 fields, one
  // too many. The trailing & is harmless, as the table above shows.
  for (size_t i = 0; i <= svc::kMaxFormFields; ++i) body += "f" + std::to_string(i) + "=1&";
  EXPECT_FALSE(svc::ParseUrlEncoded(body).has_value());
}

TEST(FormTest, MultipartKeepsFieldsAndFiles) {
  // The file's content holds a line starting with two dashes that isn't the boundary, so it must
  // stay in the value, while the line break just before --XyZ-- must not.
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"playerid\"\r\n\r\n17\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"image\"; filename=\"me.png\"\r\n"
      "Content-Type: image/png\r\n\r\n\x89PNG\r\n--not-the-end\r\n--XyZ--\r\n";
  auto form = svc::ParseForm("multipart/form-data; boundary=XyZ", body);
  ASSERT_TRUE(form.has_value());
  ASSERT_EQ(form->fields.size(), 2u);
  EXPECT_EQ(*form->Find("playerid"), "17");
  EXPECT_EQ(form->fields[1].filename, "me.png");
  EXPECT_EQ(form->fields[1].content_type, "image/png");
  EXPECT_EQ(form->fields[1].value, "\x89PNG\r\n--not-the-end");
}

TEST(FormTest, BrokenMultipartIsRefused) {
  // In order: no closing boundary, a disposition other than form-data, no disposition, a header
  // without a colon, and no boundary at all.
  const char* bodies[] = {
      "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nno end",
      "--XyZ\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\n1\r\n--XyZ--",
      "--XyZ\r\nX: y\r\n\r\n1\r\n--XyZ--",
      "--XyZ\r\nbroken header\r\n\r\n1\r\n--XyZ--",
      "nothing here",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(svc::ParseForm("multipart/form-data; boundary=XyZ", body).has_value());
  }
  // A multipart type that names no boundary gives nothing to split the body on.
  EXPECT_FALSE(svc::ParseForm("multipart/form-data", "--a\r\n").has_value());
}

TEST(FormTest, ContentTypeDecidesAndEmptyBodyIsEmptyForm) {
  EXPECT_TRUE(svc::ParseForm("", "")->fields.empty());
  EXPECT_TRUE(svc::ParseForm("application/x-www-form-urlencoded; charset=utf-8", "a=1"));
  EXPECT_FALSE(svc::ParseForm("application/json", "{\"a\":1}").has_value());
  // A missing content type passes only with an empty body; it doesn't fall back to URL encoding.
  EXPECT_FALSE(svc::ParseForm("", "a=1").has_value());
}

}  // namespace
