#include "api/store_schema.h"

namespace api {

const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> kMigrations = {
      {1,
       {
           "CREATE TABLE players ("
           " id {serial},"
           " mobile TEXT NOT NULL UNIQUE,"
           " name {bytes} NOT NULL,"
           " email {bytes} NOT NULL,"
           " device_token {bytes} NOT NULL,"
           " refer_code TEXT NOT NULL UNIQUE,"
           " referred_by BIGINT,"
           " banned INTEGER NOT NULL DEFAULT 0,"
           " created_at BIGINT NOT NULL)",
           "CREATE INDEX players_referred_by ON players(referred_by)",
           "CREATE TABLE accounts ("
           " name TEXT PRIMARY KEY,"
           " balance BIGINT NOT NULL DEFAULT 0,"
           " house INTEGER NOT NULL DEFAULT 0,"
           " CHECK (balance >= 0))",
           "CREATE TABLE movements ("
           " id {serial},"
           " op_key TEXT NOT NULL UNIQUE,"
           " from_account TEXT NOT NULL REFERENCES accounts(name),"
           " to_account TEXT NOT NULL REFERENCES accounts(name),"
           " amount BIGINT NOT NULL CHECK (amount > 0),"
           " kind TEXT NOT NULL,"
           " created_at BIGINT NOT NULL)",
           "CREATE INDEX movements_from ON movements(from_account)",
           "CREATE INDEX movements_to ON movements(to_account, kind)",
           "sqlite:CREATE TRIGGER movements_no_update BEFORE UPDATE ON movements"
           " BEGIN SELECT RAISE(ABORT, 'movements are never changed'); END",
           "sqlite:CREATE TRIGGER movements_no_delete BEFORE DELETE ON movements"
           " BEGIN SELECT RAISE(ABORT, 'movements are never changed'); END",
           "postgres:CREATE FUNCTION movements_frozen() RETURNS trigger LANGUAGE plpgsql AS"
           " $$BEGIN RAISE EXCEPTION 'movements are never changed'; END$$",
           "postgres:CREATE TRIGGER movements_no_change BEFORE UPDATE OR DELETE ON movements"
           " FOR EACH ROW EXECUTE FUNCTION movements_frozen()",
           "INSERT INTO accounts(name, balance, house) VALUES ('house:grant', 0, 1)",
           "INSERT INTO accounts(name, balance, house) VALUES ('house:operator', 0, 1)",
           "CREATE TABLE sessions ("
           " token_hash TEXT PRIMARY KEY,"
           " kind TEXT NOT NULL,"
           " player_id BIGINT NOT NULL,"
           " mobile TEXT NOT NULL,"
           " expires_at BIGINT NOT NULL)",
           "CREATE TABLE otp_codes ("
           " mobile TEXT PRIMARY KEY,"
           " code_hash TEXT NOT NULL,"
           " issued_at BIGINT NOT NULL,"
           " wrong_tries INTEGER NOT NULL,"
           " dead INTEGER NOT NULL)",
           "CREATE TABLE otp_sends ("
           " id {serial},"
           " mobile TEXT NOT NULL,"
           " client TEXT NOT NULL,"
           " sent_at BIGINT NOT NULL)",
           "CREATE INDEX otp_sends_mobile ON otp_sends(mobile, sent_at)",
           "CREATE INDEX otp_sends_client ON otp_sends(client, sent_at)",
           "CREATE INDEX otp_sends_time ON otp_sends(sent_at)",
       }},
      {2,
       {
           // A paid game: its stakes sit in the account "game:<id>" until it is settled or
           // void. `record` is the first accepted record, kept to compare repeats with.
           "CREATE TABLE game_sessions ("
           " id {serial},"
           " open_key TEXT NOT NULL UNIQUE,"
           " room TEXT NOT NULL,"
           " kind TEXT NOT NULL,"
           " ref_id TEXT NOT NULL,"
           " stake BIGINT NOT NULL,"
           " prize BIGINT NOT NULL,"
           " seat_count INTEGER NOT NULL,"
           " state TEXT NOT NULL,"
           " winner_seat INTEGER NOT NULL DEFAULT -1,"
           " record TEXT NOT NULL DEFAULT '',"
           " opened_at BIGINT NOT NULL,"
           " renewed_at BIGINT NOT NULL)",
           "CREATE INDEX game_sessions_open ON game_sessions(state, renewed_at)",
           "CREATE TABLE game_seats ("
           " session_id BIGINT NOT NULL,"
           " seat INTEGER NOT NULL,"
           " player_id BIGINT NOT NULL,"
           " account TEXT NOT NULL,"
           " place INTEGER NOT NULL DEFAULT 0,"
           " PRIMARY KEY (session_id, seat))",
           "CREATE INDEX game_seats_player ON game_seats(player_id, session_id)",
           "CREATE TABLE game_history ("
           " session_id BIGINT NOT NULL,"
           " player_id BIGINT NOT NULL,"
           " status TEXT NOT NULL,"
           " bid_amount BIGINT NOT NULL,"
           " win_amount BIGINT NOT NULL,"
           " loss_amount BIGINT NOT NULL,"
           " seat_limit INTEGER NOT NULL,"
           " created_at BIGINT NOT NULL,"
           " PRIMARY KEY (session_id, player_id))",
           "CREATE TABLE league_points ("
           " session_id BIGINT NOT NULL,"
           " seat INTEGER NOT NULL,"
           " league_id TEXT NOT NULL,"
           " player_id BIGINT NOT NULL,"
           " points BIGINT NOT NULL,"
           " PRIMARY KEY (session_id, seat))",
           "CREATE TABLE fixed_prizes ("
           " kind TEXT NOT NULL,"
           " ref_id TEXT NOT NULL,"
           " prize BIGINT NOT NULL CHECK (prize >= 0),"
           " PRIMARY KEY (kind, ref_id))",
           "INSERT INTO accounts(name, balance, house) VALUES ('house:bots', 0, 1)",
           "INSERT INTO accounts(name, balance, house) VALUES ('house:commission', 0, 1)",
       }},
      {3,
       {
           // A sign-in ends the player's older sessions; the sweep drops expired ones.
           "CREATE INDEX sessions_player ON sessions(player_id, kind)",
           "CREATE INDEX sessions_expiry ON sessions(expires_at)",
       }},
      {4,
       {
           // When the player confirmed being 18 or older at registration; 0 for accounts
           // made before the question was asked.
           "ALTER TABLE players ADD COLUMN adult_confirmed_at BIGINT NOT NULL DEFAULT 0",
       }},
      {5,
       {
           // Which game a session and a fixed prize are for; everything before was Ludo. A tie
           // (two seats, equal totals) pays the prize half each.
           "ALTER TABLE game_sessions ADD COLUMN game TEXT NOT NULL DEFAULT 'ludo'",
           "ALTER TABLE game_sessions ADD COLUMN tie INTEGER NOT NULL DEFAULT 0",
           "ALTER TABLE fixed_prizes ADD COLUMN game TEXT NOT NULL DEFAULT 'ludo'",
       }},
      {6,
       {
           // What each player-like account received and sent, by kind of movement, kept by
           // the transaction that writes the movement: a player's details read a few rows by
           // key instead of summing the ledger. House accounts keep none (see store.h).
           "CREATE TABLE account_totals ("
           " account TEXT NOT NULL,"
           " kind TEXT NOT NULL,"
           " received BIGINT NOT NULL DEFAULT 0,"
           " sent BIGINT NOT NULL DEFAULT 0,"
           " PRIMARY KEY (account, kind))",
           "INSERT INTO account_totals(account, kind, received, sent)"
           " SELECT t.account, t.kind, SUM(t.received), SUM(t.sent) FROM ("
           "  SELECT to_account AS account, kind, amount AS received, 0 AS sent FROM movements"
           "  UNION ALL SELECT from_account, kind, 0, amount FROM movements) t"
           " JOIN accounts a ON a.name = t.account WHERE a.house = 0"
           " GROUP BY t.account, t.kind",
       }},
      {7,
       {
           // The wallet. (Its accounts are opened only where missing: the players made since
           // open theirs themselves.) Each player gets a winnings and a bonus account beside the
           // old one, which stays the deposit account; the old balance is split as the app showed
           // it: winnings as far as prizes made the balance, then bonus as far as referrals did,
           // the rest deposit. Each part moves with a movement of its own (kind wallet_split).
           "INSERT INTO accounts(name, balance, house) SELECT 'winnings:' || CAST(id AS TEXT), 0, 0"
           " FROM players WHERE true ON CONFLICT (name) DO NOTHING",
           "INSERT INTO accounts(name, balance, house) SELECT 'bonus:' || CAST(id AS TEXT), 0, 0"
           " FROM players WHERE true ON CONFLICT (name) DO NOTHING",
           "INSERT INTO accounts(name, balance, house) VALUES ('house:payments', 0, 1)"
           " ON CONFLICT (name) DO NOTHING",
           "INSERT INTO accounts(name, balance, house) VALUES ('house:paidout', 0, 1)"
           " ON CONFLICT (name) DO NOTHING",
           "INSERT INTO accounts(name, balance, house) VALUES ('held:withdrawals', 0, 0)"
           " ON CONFLICT (name) DO NOTHING",
           "CREATE TABLE wallet_split ("
           " player_id BIGINT PRIMARY KEY,"
           " winnings BIGINT NOT NULL,"
           " bonus BIGINT NOT NULL)",
           "INSERT INTO wallet_split(player_id, winnings, bonus)"
           " SELECT id, w, CASE WHEN r < bal - w THEN r ELSE bal - w END FROM ("
           "  SELECT p.id AS id, a.balance AS bal, COALESCE(rb.received, 0) AS r,"
           "   CASE WHEN COALESCE(g.received, 0) < a.balance THEN COALESCE(g.received, 0)"
           "   ELSE a.balance END AS w"
           "  FROM players p JOIN accounts a ON a.name = 'player:' || CAST(p.id AS TEXT)"
           "  LEFT JOIN account_totals g ON g.account = a.name AND g.kind = 'game_prize'"
           "  LEFT JOIN account_totals rb ON rb.account = a.name AND rb.kind = 'refer_bonus') t",
           "INSERT INTO movements(op_key, from_account, to_account, amount, kind, created_at)"
           " SELECT 'split:winnings:' || CAST(player_id AS TEXT), 'player:' || CAST(player_id AS"
           " TEXT), 'winnings:' || CAST(player_id AS TEXT), winnings, 'wallet_split', 0"
           " FROM wallet_split WHERE winnings > 0",
           "INSERT INTO movements(op_key, from_account, to_account, amount, kind, created_at)"
           " SELECT 'split:bonus:' || CAST(player_id AS TEXT), 'player:' || CAST(player_id AS"
           " TEXT), 'bonus:' || CAST(player_id AS TEXT), bonus, 'wallet_split', 0"
           " FROM wallet_split WHERE bonus > 0",
           "UPDATE accounts SET balance = balance - (SELECT s.winnings + s.bonus FROM wallet_split "
           "s"
           " WHERE 'player:' || CAST(s.player_id AS TEXT) = accounts.name)"
           " WHERE name IN (SELECT 'player:' || CAST(player_id AS TEXT) FROM wallet_split"
           "  WHERE winnings + bonus > 0)",
           "UPDATE accounts SET balance = balance + (SELECT s.winnings FROM wallet_split s"
           " WHERE 'winnings:' || CAST(s.player_id AS TEXT) = accounts.name)"
           " WHERE name IN (SELECT 'winnings:' || CAST(player_id AS TEXT) FROM wallet_split"
           "  WHERE winnings > 0)",
           "UPDATE accounts SET balance = balance + (SELECT s.bonus FROM wallet_split s"
           " WHERE 'bonus:' || CAST(s.player_id AS TEXT) = accounts.name)"
           " WHERE name IN (SELECT 'bonus:' || CAST(player_id AS TEXT) FROM wallet_split"
           "  WHERE bonus > 0)",
           "INSERT INTO account_totals(account, kind, received, sent)"
           " SELECT 'player:' || CAST(player_id AS TEXT), 'wallet_split', 0, winnings + bonus"
           " FROM wallet_split WHERE winnings + bonus > 0",
           "INSERT INTO account_totals(account, kind, received, sent)"
           " SELECT 'winnings:' || CAST(player_id AS TEXT), 'wallet_split', winnings, 0"
           " FROM wallet_split WHERE winnings > 0",
           "INSERT INTO account_totals(account, kind, received, sent)"
           " SELECT 'bonus:' || CAST(player_id AS TEXT), 'wallet_split', bonus, 0"
           " FROM wallet_split WHERE bonus > 0",
           // The mode ("real" or "practice") the database was first served in.
           "CREATE TABLE store_mode (id INTEGER PRIMARY KEY, mode TEXT NOT NULL)",
           // Deposits: an order is made before the payment page opens and decided once, by
           // the provider's signed notice.
           "CREATE TABLE payment_orders ("
           " order_id TEXT PRIMARY KEY,"
           " player_id BIGINT NOT NULL,"
           " amount BIGINT NOT NULL CHECK (amount > 0),"
           " status TEXT NOT NULL,"
           " payment_id TEXT UNIQUE,"
           " created_at BIGINT NOT NULL,"
           " decided_at BIGINT NOT NULL DEFAULT 0)",
           "CREATE INDEX payment_orders_player ON payment_orders(player_id, created_at)",
           // The bank on file: the account number only encrypted (and masked for showing).
           "CREATE TABLE bank_details ("
           " player_id BIGINT PRIMARY KEY,"
           " bank_name {bytes} NOT NULL,"
           " account_sealed TEXT NOT NULL,"
           " account_masked TEXT NOT NULL,"
           " ifsc TEXT NOT NULL,"
           " holder {bytes} NOT NULL,"
           " updated_at BIGINT NOT NULL)",
           // Withdrawal requests: status 0 open (the amount held), 1 paid out, 2 rejected
           // (the amount back in winnings). At most one open request per player.
           "CREATE TABLE withdrawals ("
           " id {serial},"
           " player_id BIGINT NOT NULL,"
           " method TEXT NOT NULL,"
           " amount BIGINT NOT NULL CHECK (amount > 0),"
           " bank_name {bytes} NOT NULL,"
           " ifsc TEXT NOT NULL,"
           " destination_sealed TEXT NOT NULL,"
           " destination_masked TEXT NOT NULL,"
           " status INTEGER NOT NULL DEFAULT 0,"
           " created_at BIGINT NOT NULL,"
           " decided_at BIGINT NOT NULL DEFAULT 0)",
           "CREATE UNIQUE INDEX withdrawals_one_open ON withdrawals(player_id) WHERE status = 0",
           "CREATE INDEX withdrawals_player ON withdrawals(player_id, id)",
           "CREATE INDEX game_history_player ON game_history(player_id, created_at)",
       }},
      {8,
       {
           // Competitions. A contest's fee, seats and second prize sit with its first prize;
           // a session keeps the second prize it fixed at its open.
           "ALTER TABLE fixed_prizes ADD COLUMN entry_fee BIGINT NOT NULL DEFAULT 0",
           "ALTER TABLE fixed_prizes ADD COLUMN seats INTEGER NOT NULL DEFAULT 0",
           "ALTER TABLE fixed_prizes ADD COLUMN second_prize BIGINT NOT NULL DEFAULT 0",
           "ALTER TABLE game_sessions ADD COLUMN second_prize BIGINT NOT NULL DEFAULT 0",
           // status: 0 open, 1 accepted, 2 played, 3 expired.
           "CREATE TABLE challenges ("
           " id {serial},"
           " owner_id BIGINT NOT NULL,"
           " opponent_id BIGINT NOT NULL DEFAULT 0,"
           " game_mode TEXT NOT NULL,"
           " entry_fee BIGINT NOT NULL,"
           " win_amount BIGINT NOT NULL,"
           " status INTEGER NOT NULL DEFAULT 0,"
           " room_id TEXT NOT NULL DEFAULT '',"
           " created_at BIGINT NOT NULL,"
           " accepted_at BIGINT NOT NULL DEFAULT 0,"
           " session_id BIGINT NOT NULL DEFAULT 0)",
           "CREATE INDEX challenges_status ON challenges(status, id)",
           "CREATE INDEX challenges_owner ON challenges(owner_id, id)",
           "CREATE INDEX challenges_opponent ON challenges(opponent_id, id)",
           // state: upcoming, live, finished. An entrant with a negative id is a computer's.
           "CREATE TABLE tournaments ("
           " id TEXT PRIMARY KEY,"
           " title TEXT NOT NULL,"
           " entry_fee BIGINT NOT NULL,"
           " rounds INTEGER NOT NULL,"
           " places INTEGER NOT NULL,"
           " prize1 BIGINT NOT NULL,"
           " prize2 BIGINT NOT NULL,"
           " prize3 BIGINT NOT NULL,"
           " start_at BIGINT NOT NULL,"
           " state TEXT NOT NULL DEFAULT 'upcoming',"
           " round INTEGER NOT NULL DEFAULT 0,"
           " round_started_at BIGINT NOT NULL DEFAULT 0)",
           "CREATE TABLE tournament_entries ("
           " tournament_id TEXT NOT NULL,"
           " player_id BIGINT NOT NULL,"
           " entry_no INTEGER NOT NULL,"
           " joined_at BIGINT NOT NULL,"
           " PRIMARY KEY (tournament_id, player_id))",
           "CREATE INDEX tournament_entries_order ON tournament_entries(tournament_id, entry_no)",
           "CREATE INDEX tournament_entries_player ON tournament_entries(player_id)",
           // seats: entrant ids in seat order; places: the same in place order once decided.
           "CREATE TABLE tournament_tables ("
           " tournament_id TEXT NOT NULL,"
           " round INTEGER NOT NULL,"
           " table_no INTEGER NOT NULL,"
           " seats TEXT NOT NULL,"
           " room TEXT NOT NULL,"
           " present TEXT NOT NULL DEFAULT '',"
           " session_id BIGINT NOT NULL DEFAULT 0,"
           " places TEXT NOT NULL DEFAULT '',"
           " PRIMARY KEY (tournament_id, round, table_no))",
           "CREATE INDEX tournament_tables_room ON tournament_tables(room)",
           // state: open, paid.
           "CREATE TABLE leagues ("
           " id TEXT PRIMARY KEY,"
           " title TEXT NOT NULL,"
           " game INTEGER NOT NULL,"
           " entry_fee BIGINT NOT NULL,"
           " total_spots INTEGER NOT NULL,"
           " total_chances INTEGER NOT NULL,"
           " prizepool BIGINT NOT NULL,"
           " start_at BIGINT NOT NULL,"
           " end_at BIGINT NOT NULL,"
           " result_at BIGINT NOT NULL,"
           " state TEXT NOT NULL DEFAULT 'open')",
           "CREATE TABLE league_prizes ("
           " league_id TEXT NOT NULL,"
           " rank_from INTEGER NOT NULL,"
           " rank_to INTEGER NOT NULL,"
           " prize_amount BIGINT NOT NULL,"
           " PRIMARY KEY (league_id, rank_from))",
           "CREATE TABLE league_entries ("
           " league_id TEXT NOT NULL,"
           " player_id BIGINT NOT NULL,"
           " joined_at BIGINT NOT NULL,"
           " points BIGINT NOT NULL DEFAULT 0,"
           " chances INTEGER NOT NULL DEFAULT 0,"
           " PRIMARY KEY (league_id, player_id))",
           "CREATE INDEX league_entries_rank"
           " ON league_entries(league_id, points DESC, chances, joined_at, player_id)",
           // One row per player seat of a league session: the chance it used and the key of
           // its charge ('' for the free first one).
           "CREATE TABLE league_chances ("
           " session_id BIGINT NOT NULL,"
           " player_id BIGINT NOT NULL,"
           " league_id TEXT NOT NULL,"
           " charge_key TEXT NOT NULL,"
           " PRIMARY KEY (session_id, player_id))",
       }},
      {9,
       {
           // The player's picture as the backend re-encoded it, never the uploaded file. (IF NOT
           // EXISTS: a database rolled back to an older version keeps these tables.)
           "CREATE TABLE IF NOT EXISTS profile_pictures ("
           " player_id BIGINT PRIMARY KEY,"
           " jpeg {bytes} NOT NULL,"
           " updated_at BIGINT NOT NULL)",
           // The operator's push messages, and how far each device of a player has read them.
           "CREATE TABLE IF NOT EXISTS push_messages ("
           " id {serial},"
           " title {bytes} NOT NULL,"
           " body {bytes} NOT NULL,"
           " created_at BIGINT NOT NULL)",
           "CREATE TABLE IF NOT EXISTS push_devices ("
           " player_id BIGINT NOT NULL,"
           " device TEXT NOT NULL,"
           " last_id BIGINT NOT NULL,"
           " PRIMARY KEY (player_id, device))",
       }},
  };
  return kMigrations;
}

std::string Spell(std::string sql, Dialect dialect) {
  auto replace = [&sql](const std::string& from, const std::string& to) {
    for (size_t pos = sql.find(from); pos != std::string::npos; pos = sql.find(from, pos)) {
      sql.replace(pos, from.size(), to);
      pos += to.size();
    }
  };
  bool sqlite = dialect == Dialect::kSqlite;
  replace("{serial}", sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY");
  replace("{bytes}", sqlite ? "TEXT" : "BYTEA");
  return sql;
}

}  // namespace api
