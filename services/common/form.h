// Form bodies of the backend's POSTs: application/x-www-form-urlencoded and multipart/form-data.
// Parsing never throws; anything malformed yields no form at all, so a handler answers 400
// instead of acting on half a request.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

struct FormField {
  std::string name;
  std::string value;
  std::string filename;      // multipart file parts only
  std::string content_type;  // multipart parts only
};

class Form {
 public:
  // The first field called `name`, or nullptr.
  const std::string* Find(std::string_view name) const;
  std::vector<FormField> fields;
};

inline constexpr size_t kMaxFormFields = 64;

std::optional<Form> ParseUrlEncoded(std::string_view body);
std::optional<Form> ParseMultipart(std::string_view body, std::string_view boundary);

// Dispatches on the Content-Type header. An empty body is an empty form whatever the type;
// a non-empty body of another type is malformed.
std::optional<Form> ParseForm(std::string_view content_type, std::string_view body);

}  // namespace svc
