// The store's schema, one list of migrations for both engines, apart from the store that
// applies them: {serial} and {bytes} become each dialect's spelling; a statement that starts
// with "sqlite:" or "postgres:" runs only there.
#pragma once

#include <string>
#include <vector>

#include "api/db.h"

namespace api {

struct Migration {
  int version;
  std::vector<const char*> statements;
};

// Every migration, oldest first; a database at version N runs those above N.
const std::vector<Migration>& Migrations();

// `sql` in the dialect's spelling of {serial} and {bytes}.
std::string Spell(std::string sql, Dialect dialect);

}  // namespace api
