// A transaction the database gives up is run again from the start, a few times; any other
// failure ends it at once. Every attempt is rolled back before the next.
#include <gtest/gtest.h>

#include "api/db.h"

namespace {

// Counts the calls; its commit fails with a conflict as long as `conflicts` lasts.
class ScriptedDb : public api::Db {
 public:
  api::Dialect dialect() const override { return api::Dialect::kPostgres; }
  api::DbRows Query(std::string_view, const std::vector<std::string>&) override { return {}; }
  void Begin(bool) override { ++begins; }
  void Commit() override {
    if (conflicts > 0) {
      --conflicts;
      throw api::DbConflict("could not serialize access");
    }
    ++commits;
  }
  void Rollback() override { ++rollbacks; }
  std::string EncodeBytes(const std::string& b) const override { return b; }
  std::string DecodeBytes(const std::string& s) const override { return s; }

  int conflicts = 0;
  int begins = 0, commits = 0, rollbacks = 0;
};

TEST(InTransaction, AGivenUpTransactionRunsAgainAFewTimesAndNothingElseDoes) {
  struct Case {
    const char* why;
    int conflicts;
    bool other_error;
    bool done;
    int runs;
  };
  const Case cases[] = {
      {"no conflict", 0, false, true, 1},
      {"three conflicts, then through", 3, false, true, 4},
      {"conflicts every time", 9, false, false, 4},
      {"another error", 0, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScriptedDb db;
    db.conflicts = c.conflicts;
    int runs = 0;
    bool done = false;
    try {
      done = api::InTransaction(db, true, [&] {
        ++runs;
        if (c.other_error) throw api::DbError("syntax error");
        return true;
      });
    } catch (const api::DbError&) {
    }
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(db.begins, c.runs);
    EXPECT_EQ(db.commits, c.done ? 1 : 0);
    EXPECT_EQ(db.rollbacks, c.runs - (c.done ? 1 : 0));
  }
}

}  // namespace
