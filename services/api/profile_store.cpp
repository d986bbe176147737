/*
 * Runs the SQL behind profile edits, pictures and push messages, with each method taking its own
 * connection from the store's pool and writing inside InTransaction. Free text and picture bytes
 * pass through EncodeBytes on the way in and DecodeBytes on the way out, so a new column of that
 * kind needs both. Push delivery rests on one number per player and device, the last message id
 * given: AddPush creates the ids and PollPush moves that number forward.
 */
#include "api/profile_store.h"

namespace api {

namespace {

std::string Str(int64_t v) { return std::to_string(v); }

// NULL or empty reads as 0, which is what MAX(id) over an empty table needs. Other text that is
// not a number throws from stoll.
int64_t ToInt(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  return std::stoll(*text);
}

}  // namespace

bool ProfileStore::UpdateNameAndEmail(int64_t player_id, const std::string& name,
                                      const std::string& email) {
  auto db = store_.Pool().Acquire();
  // RETURNING gives a row back when the id matched, even if both values were already the same, so
  // true means the player exists, not that something changed.
  return InTransaction(*db, true, [&] {
    return !db->Query(
                  "UPDATE players SET name = $1, email = $2 WHERE id = CAST($3 AS BIGINT)"
                  " RETURNING id",
                  {db->EncodeBytes(name), db->EncodeBytes(email), Str(player_id)})
                .empty();
  });
}

// The upsert keeps one row per player: excluded is the row that was to be inserted, so a second
// upload overwrites both the picture and its time.
void ProfileStore::SavePicture(int64_t player_id, const std::string& jpeg, int64_t now) {
  auto db = store_.Pool().Acquire();
  InTransaction(*db, true, [&] {
    db->Query(
        "INSERT INTO profile_pictures(player_id, jpeg, updated_at)"
        " VALUES (CAST($1 AS BIGINT), $2, CAST($3 AS BIGINT)) ON CONFLICT (player_id)"
        " DO UPDATE SET jpeg = excluded.jpeg, updated_at = excluded.updated_at",
        {Str(player_id), db->EncodeBytes(jpeg), Str(now)});
  });
}

std::optional<std::string> ProfileStore::Picture(int64_t player_id) {
  auto db = store_.Pool().Acquire();
  auto rows = db->Query("SELECT jpeg FROM profile_pictures WHERE player_id = CAST($1 AS BIGINT)",
                        {Str(player_id)});
  if (rows.empty() || !rows[0][0]) return std::nullopt;
  return db->DecodeBytes(*rows[0][0]);
}

// Asks only for the row, so a card or details answer does not load the picture's bytes.
bool ProfileStore::HasPicture(int64_t player_id) {
  auto db = store_.Pool().Acquire();
  return !db->Query("SELECT 1 FROM profile_pictures WHERE player_id = CAST($1 AS BIGINT)",
                    {Str(player_id)})
              .empty();
}

int64_t ProfileStore::AddPush(const std::string& title, const std::string& body, int64_t now) {
  auto db = store_.Pool().Acquire();
  return InTransaction(*db, true, [&] {
    auto rows = db->Query(
        "INSERT INTO push_messages(title, body, created_at) VALUES ($1, $2, CAST($3 AS BIGINT))"
        " RETURNING id",
        {db->EncodeBytes(title), db->EncodeBytes(body), Str(now)});
    return ToInt(rows.at(0).at(0));
  });
}

std::vector<PushMessage> ProfileStore::PollPush(int64_t player_id, const std::string& device,
                                                int limit) {
  auto db = store_.Pool().Acquire();
  // The common case, nothing new, is one read.
  auto seen = db->Query(
      "SELECT d.last_id, (SELECT MAX(id) FROM push_messages) FROM push_devices d"
      " WHERE d.player_id = CAST($1 AS BIGINT) AND d.device = $2",
      {Str(player_id), device});
  // First poll of this device. MAX without GROUP BY yields one row even with no messages, so the
  // device starts at the newest id, or at 0. If two first polls race, DO NOTHING keeps the row
  // that got there first.
  if (seen.empty()) {
    InTransaction(*db, true, [&] {
      db->Query(
          "INSERT INTO push_devices(player_id, device, last_id)"
          " SELECT CAST($1 AS BIGINT), $2, COALESCE(MAX(id), 0) FROM push_messages"
          " WHERE TRUE ON CONFLICT (player_id, device) DO NOTHING",
          {Str(player_id), device});
    });
    return {};
  }
  const int64_t last = ToInt(seen[0][0]);
  // With no messages at all the maximum is NULL, reads as 0 and ends here as well.
  if (ToInt(seen[0][1]) <= last) return {};
  // ORDER BY makes the last row the highest id handed out, which is what gets stored. With last 7,
  // messages 8 to 30 and a limit of 20, this poll gives 8 to 27 and stores 27; the next one gives
  // 28 to 30.
  auto rows = db->Query(
      "SELECT id, title, body FROM push_messages WHERE id > CAST($1 AS BIGINT) ORDER BY id"
      " LIMIT " +
          Str(limit),
      {Str(last)});
  std::vector<PushMessage> out;
  for (const DbRow& r : rows) {
    out.push_back(
        {ToInt(r[0]), db->DecodeBytes(r[1].value_or("")), db->DecodeBytes(r[2].value_or(""))});
  }
  // The messages seen by the first query may be gone by now, and back() below needs at least one
  // element.
  if (out.empty()) return out;
  // Moved on only from where this poll read: a poll that raced and lost gives nothing.
  const bool moved = InTransaction(*db, true, [&] {
    // Two polls that both read 7 and fetched 8 and 9 both try to store 9. The first changes the
    // row; the second no longer finds last_id = 7, gets no row back and drops its list.
    return !db->Query(
                  "UPDATE push_devices SET last_id = CAST($1 AS BIGINT)"
                  " WHERE player_id = CAST($2 AS BIGINT) AND device = $3"
                  " AND last_id = CAST($4 AS BIGINT) RETURNING last_id",
                  {Str(out.back().id), Str(player_id), device, Str(last)})
                .empty();
  });
  if (!moved) out.clear();
  return out;
}

}  // namespace api
