// The site's pages: the legal texts as plain text for the app (asked with "player_id"), the
// same texts, the contact page and the download page as small web pages for a browser. A page
// is seed text, escaped: nothing a request carries ends up in it.
#include <string>
#include <string_view>

#include "api/api_service.h"

namespace api {
namespace {

svc::HttpResponse BadRequest() { return {400, R"({"message":"Bad Request"})", "application/json"}; }

// The "player_id" of a legal text request: 16 upper-case hexadecimal characters.
bool LegalPlayerIdOk(std::string_view query) {
  constexpr std::string_view kKey = "player_id=";
  if (query.substr(0, kKey.size()) != kKey) return false;
  const std::string_view id = query.substr(kKey.size());
  if (id.size() != 16) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// `text` as a small web page: escaped, paragraphs at blank lines, line breaks kept.
std::string WebPage(const std::string& text) {
  std::string title = text.substr(0, text.find('\n'));
  auto escape = [](std::string_view in) {
    std::string out;
    for (char c : in) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        default:
          out += c;
      }
    }
    return out;
  };
  std::string body;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find("\n\n", start);
    const std::string_view para = std::string_view(text).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    std::string p = escape(para);
    for (std::size_t i = 0; (i = p.find('\n', i)) != std::string::npos; i += 5)
      p.replace(i, 1, "<br>\n");
    if (!p.empty()) body += "<p>" + p + "</p>\n";
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
         "content=\"width=device-width\"><title>" +
         escape(title) + "</title></head>\n<body>\n" + body + "</body></html>\n";
}

}  // namespace

void ApiService::TermsText(const Call& call, svc::HttpReply& reply) {
  if (!LegalPlayerIdOk(call.request.query)) {
    reply(BadRequest());
    return;
  }
  reply({200, seed_.pages.terms, "text/plain; charset=utf-8"});
}

void ApiService::PrivacyText(const Call& call, svc::HttpReply& reply) {
  if (!LegalPlayerIdOk(call.request.query)) {
    reply(BadRequest());
    return;
  }
  reply({200, seed_.pages.privacy, "text/plain; charset=utf-8"});
}

void ApiService::TermsPage(const Call&, svc::HttpReply& reply) {
  reply({200, WebPage(seed_.pages.terms), "text/html; charset=utf-8"});
}

void ApiService::PrivacyPage(const Call&, svc::HttpReply& reply) {
  reply({200, WebPage(seed_.pages.privacy), "text/html; charset=utf-8"});
}

void ApiService::ContactPage(const Call&, svc::HttpReply& reply) {
  reply({200, WebPage(seed_.pages.contact), "text/html; charset=utf-8"});
}

void ApiService::DownloadPage(const Call&, svc::HttpReply& reply) {
  // The seed's address, shown as escaped text like every page.
  reply({200, WebPage("Download Ludo Brisk\n\nGet the app: " + seed_.website_url),
         "text/html; charset=utf-8"});
}

}  // namespace api
