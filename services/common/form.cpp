/*
 * Turns a request body into a list of named fields, in the order they were sent. ParseForm picks
 * the parser from the media type; the URL-encoded one splits at the separators and then decodes,
 * the multipart one walks from delimiter to delimiter and reads each part's headers. Both copy
 * what they keep, so the form does not depend on the body afterwards, and both give up on the
 * whole form at the first malformed piece or at one field over the limit.
 */
#include "common/form.h"

#include <cctype>

namespace svc {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> PercentDecode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      // Both hex digits must lie inside the text: "%41" passes and becomes 4 * 16 + 1 = 65, the
      // letter A, while "%4" at the end is malformed.
      if (i + 2 >= in.size()) return std::nullopt;
      int hi = HexValue(in[i + 1]);
      int lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters because tolower is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The value of `key` in a header value such as `form-data; name="a"; filename="b"`.
std::optional<std::string> HeaderParam(std::string_view header, std::string_view key) {
  size_t pos = 0;
  while (pos < header.size()) {
    size_t semi = header.find(';', pos);
    if (semi == std::string_view::npos) semi = header.size();
    std::string_view item = Trim(header.substr(pos, semi - pos));
    pos = semi + 1;
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    // Only the parameter's name is compared without case; its value is returned as sent, which a
    // multipart boundary needs because it is matched byte for byte.
    if (Lower(Trim(item.substr(0, eq))) != Lower(key)) continue;
    std::string_view v = Trim(item.substr(eq + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return std::string(v);
  }
  return std::nullopt;
}

}  // namespace

// Scans in order, so a repeated name yields its earliest value. The pointer refers into `fields`
// and ends its life when that vector is changed or destroyed.
const std::string* Form::Find(std::string_view name) const {
  for (const FormField& f : fields) {
    if (f.name == name) return &f.value;
  }
  return nullptr;
}

std::optional<Form> ParseUrlEncoded(std::string_view body) {
  Form form;
  size_t pos = 0;
  // The bound includes body.size() so that a trailing "&" leads to one last empty pair, which ends
  // the loop. Empty pairs in the middle are skipped: "a=1&&b=2" gives two fields.
  while (pos <= body.size()) {
    size_t amp = body.find('&', pos);
    if (amp == std::string_view::npos) amp = body.size();
    std::string_view pair = body.substr(pos, amp - pos);
    pos = amp + 1;
    if (pair.empty()) {
      if (amp == body.size()) break;
      continue;
    }
    size_t eq = pair.find('=');
    std::string_view raw_name = pair.substr(0, eq);
    // A pair without "=" is a field with an empty value; with several, the first one splits, so
    // "a=b=c" gives a the value "b=c".
    std::string_view raw_value = eq == std::string_view::npos ? "" : pair.substr(eq + 1);
    // Decoding comes after the split, so an encoded "%26" or "%3D" stays part of the text instead
    // of acting as a separator.
    auto name = PercentDecode(raw_name);
    auto value = PercentDecode(raw_value);
    if (!name || !value || name->empty()) return std::nullopt;
    if (form.fields.size() >= kMaxFormFields) return std::nullopt;
    form.fields.push_back({std::move(*name), std::move(*value), {}, {}});
  }
  return form;
}

std::optional<Form> ParseMultipart(std::string_view body, std::string_view boundary) {
  // 70 characters is the longest boundary the multipart standard allows.
  if (boundary.empty() || boundary.size() > 70) return std::nullopt;
  const std::string delimiter = "--" + std::string(boundary);
  // The body starts with the first delimiter (a preamble is allowed but unused by clients).
  size_t pos = body.find(delimiter);
  if (pos == std::string_view::npos) return std::nullopt;
  pos += delimiter.size();
  Form form;
  while (true) {
    if (body.substr(pos, 2) == "--") return form;  // closing delimiter
    if (body.substr(pos, 2) != "\r\n") return std::nullopt;
    pos += 2;
    size_t headers_end = body.find("\r\n\r\n", pos);
    if (headers_end == std::string_view::npos) return std::nullopt;
    std::string_view headers = body.substr(pos, headers_end - pos);
    pos = headers_end + 4;
    // The line break before a delimiter belongs to the delimiter, not to the value. A part holding
    // "hi" followed by a line break and the delimiter gives exactly "hi", and line breaks inside
    // the value are kept.
    size_t next = body.find("\r\n" + delimiter, pos);
    if (next == std::string_view::npos) return std::nullopt;
    FormField field;
    field.value = std::string(body.substr(pos, next - pos));
    pos = next + 2 + delimiter.size();

    bool has_disposition = false;
    size_t hpos = 0;
    while (hpos <= headers.size()) {
      size_t eol = headers.find("\r\n", hpos);
      if (eol == std::string_view::npos) eol = headers.size();
      std::string_view line = headers.substr(hpos, eol - hpos);
      hpos = eol + 2;
      size_t colon = line.find(':');
      if (colon == std::string_view::npos) {
        // An empty line arises here only when the header block itself is empty; such a part is
        // then refused below for having no disposition.
        if (line.empty()) continue;
        return std::nullopt;
      }
      std::string hname = Lower(Trim(line.substr(0, colon)));
      std::string_view hvalue = Trim(line.substr(colon + 1));
      if (hname == "content-disposition") {
        if (Lower(hvalue.substr(0, 9)) != "form-data") return std::nullopt;
        auto name = HeaderParam(hvalue, "name");
        if (!name || name->empty()) return std::nullopt;
        field.name = *name;
        field.filename = HeaderParam(hvalue, "filename").value_or("");
        has_disposition = true;
      } else if (hname == "content-type") {
        field.content_type = std::string(hvalue);
      }
    }
    if (!has_disposition) return std::nullopt;
    if (form.fields.size() >= kMaxFormFields) return std::nullopt;
    form.fields.push_back(std::move(field));
  }
}

std::optional<Form> ParseForm(std::string_view content_type, std::string_view body) {
  if (body.empty()) return Form{};
  std::string type = Lower(Trim(content_type.substr(0, content_type.find(';'))));
  if (type == "application/x-www-form-urlencoded") return ParseUrlEncoded(body);
  if (type == "multipart/form-data") {
    // The boundary is read from the header as received, not from the lowercased `type`, since
    // changing its case would make it miss the delimiters in the body.
    auto boundary = HeaderParam(content_type, "boundary");
    if (!boundary) return std::nullopt;
    return ParseMultipart(body, *boundary);
  }
  return std::nullopt;
}

}  // namespace svc
