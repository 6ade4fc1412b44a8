#include "db/Schema.h"

#include "db/Database.h"

namespace gameserver {

// Balances are integer hundredths of a chip and can never go negative: the
// CHECK constraints back up the conditional updates of the wallet code.
const char* const Schema::kVersion1 = R"sql(
CREATE TABLE users(
  id INTEGER PRIMARY KEY,
  phone TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL DEFAULT '',
  password_hash TEXT NOT NULL,
  invite_code TEXT NOT NULL UNIQUE,
  invited_by INTEGER REFERENCES users(id),
  is_bounded INTEGER NOT NULL DEFAULT 0,
  device_id TEXT NOT NULL DEFAULT '',
  fcm_id TEXT NOT NULL DEFAULT '',
  upi_id TEXT NOT NULL DEFAULT '',
  bank_name TEXT NOT NULL DEFAULT '',
  bank_acc TEXT NOT NULL DEFAULT '',
  bank_ifsc TEXT NOT NULL DEFAULT '',
  wallet INTEGER NOT NULL DEFAULT 0 CHECK(wallet >= 0),
  winning_wallet INTEGER NOT NULL DEFAULT 0 CHECK(winning_wallet >= 0),
  bonus INTEGER NOT NULL DEFAULT 0 CHECK(bonus >= 0),
  freeze_wallet INTEGER NOT NULL DEFAULT 0 CHECK(freeze_wallet >= 0),
  created_at INTEGER NOT NULL
) STRICT;

CREATE TABLE sessions(
  token_hash BLOB PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
) STRICT, WITHOUT ROWID;
CREATE INDEX sessions_by_user ON sessions(user_id);

CREATE TABLE otp_codes(
  id INTEGER PRIMARY KEY,
  phone TEXT NOT NULL,
  code_hash BLOB NOT NULL,
  issued_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  used_at INTEGER
) STRICT;
CREATE INDEX otp_codes_by_phone ON otp_codes(phone, issued_at);

CREATE TABLE ledger(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  account TEXT NOT NULL CHECK(account IN ('wallet', 'winning_wallet', 'bonus', 'freeze_wallet')),
  delta INTEGER NOT NULL,
  balance_after INTEGER NOT NULL CHECK(balance_after >= 0),
  reason TEXT NOT NULL,
  created_at INTEGER NOT NULL
) STRICT;
CREATE INDEX ledger_by_user ON ledger(user_id, account);

CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL) STRICT, WITHOUT ROWID;

CREATE TABLE games(
  id INTEGER PRIMARY KEY, sort_order INTEGER NOT NULL, name TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1) STRICT;

CREATE TABLE user_notes(
  id INTEGER PRIMARY KEY, sort_order INTEGER NOT NULL, name TEXT NOT NULL, game TEXT NOT NULL,
  amount INTEGER NOT NULL, created_at INTEGER NOT NULL) STRICT;

CREATE TABLE notices(
  id INTEGER PRIMARY KEY, sort_order INTEGER NOT NULL, title TEXT NOT NULL,
  category TEXT NOT NULL CHECK(category IN ('Hots', 'Notice')), img TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1) STRICT;

CREATE TABLE support_channels(
  id INTEGER PRIMARY KEY, sort_order INTEGER NOT NULL, name TEXT NOT NULL, link TEXT NOT NULL,
  img TEXT NOT NULL, enabled INTEGER NOT NULL DEFAULT 1) STRICT;

CREATE TABLE play_chips(
  id INTEGER PRIMARY KEY, sort_order INTEGER NOT NULL, img TEXT NOT NULL,
  amount INTEGER NOT NULL CHECK(amount > 0), enabled INTEGER NOT NULL DEFAULT 1) STRICT;

CREATE TABLE shop_chips(
  id INTEGER PRIMARY KEY, sort_order INTEGER NOT NULL, amount INTEGER NOT NULL CHECK(amount > 0),
  principle INTEGER NOT NULL CHECK(principle >= 0), enabled INTEGER NOT NULL DEFAULT 1) STRICT;

CREATE TABLE payment_gateways(
  id INTEGER PRIMARY KEY, sort_order INTEGER NOT NULL, name TEXT NOT NULL,
  webview_link TEXT NOT NULL, img TEXT NOT NULL, enabled INTEGER NOT NULL DEFAULT 1) STRICT;

CREATE TABLE qr_codes(
  id INTEGER PRIMARY KEY, sort_order INTEGER NOT NULL, qr_img TEXT NOT NULL, upi_id TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1) STRICT;
)sql";

// Account protection: failed logins per phone and per client address, the
// address each code was sent for, and the first reply to each state-changing
// request a player sent with an Idempotency-Key.
const char* const Schema::kAccounts2 = R"sql(
CREATE TABLE login_failures(
  subject TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  blocked_until INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
) STRICT, WITHOUT ROWID;

ALTER TABLE otp_codes ADD COLUMN peer TEXT NOT NULL DEFAULT '';
CREATE INDEX otp_codes_by_peer ON otp_codes(peer, issued_at);
CREATE INDEX otp_codes_by_time ON otp_codes(issued_at);

CREATE TABLE idempotent_replies(
  user_id INTEGER NOT NULL,
  request_key TEXT NOT NULL,
  path TEXT NOT NULL,
  http_status INTEGER NOT NULL DEFAULT 0,
  reply TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  PRIMARY KEY(user_id, request_key)
) STRICT, WITHOUT ROWID;
CREATE INDEX idempotent_replies_by_age ON idempotent_replies(created_at);
)sql";

// The order in which a player's sessions were made: the cap on live sessions
// ends the earliest, however many were made within one second.
const char* const Schema::kAccounts3 = R"sql(
ALTER TABLE sessions ADD COLUMN created_order INTEGER NOT NULL DEFAULT 0;
)sql";

// Rounds and bets of every timed game. A round's `seed` (hex) is published
// only once `drawn_at` is set; `result` is the game's own text. Times are
// milliseconds since the epoch. A bet is settled exactly once: the settle step
// moves it from 'open' to 'settled' together with its credit. Ledger rows of
// games name the game, the round and the bet.
const char* const Schema::kGames1 = R"sql(
CREATE TABLE game_rounds(
  game TEXT NOT NULL,
  round_id INTEGER NOT NULL,
  starts_at INTEGER NOT NULL,
  ends_at INTEGER NOT NULL,
  hash TEXT NOT NULL,
  seed TEXT NOT NULL,
  result TEXT,
  drawn_at INTEGER,
  settled_at INTEGER,
  PRIMARY KEY(game, round_id)
) STRICT;
CREATE INDEX game_rounds_unsettled ON game_rounds(game, settled_at, round_id);

CREATE TABLE game_bets(
  id INTEGER PRIMARY KEY,
  game TEXT NOT NULL,
  round_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id),
  choice TEXT NOT NULL,
  stake INTEGER NOT NULL CHECK(stake > 0),
  payout INTEGER NOT NULL DEFAULT 0 CHECK(payout >= 0),
  state TEXT NOT NULL DEFAULT 'open' CHECK(state IN ('open', 'settled')),
  stake_ledger_id INTEGER,
  payout_ledger_id INTEGER,
  placed_at INTEGER NOT NULL,
  settled_at INTEGER,
  FOREIGN KEY(game, round_id) REFERENCES game_rounds(game, round_id)
) STRICT;
CREATE INDEX game_bets_by_round ON game_bets(game, round_id, state);
CREATE INDEX game_bets_by_player ON game_bets(user_id, game, round_id);

ALTER TABLE ledger ADD COLUMN game TEXT;
ALTER TABLE ledger ADD COLUMN round_id INTEGER;
ALTER TABLE ledger ADD COLUMN bet_id INTEGER;
)sql";

// Dragon Tiger's payout table (percent of the stake) and limits (chips).
const char* const Schema::kDragonTiger1 = R"sql(
INSERT INTO settings(key, value) VALUES
  ('dragon_tiger.side_payout_percent', '200'),
  ('dragon_tiger.tie_payout_percent', '900'),
  ('dragon_tiger.tie_refund_percent', '50'),
  ('dragon_tiger.min_bet', '1'),
  ('dragon_tiger.max_bet', '10000'),
  ('dragon_tiger.max_round', '50000')
ON CONFLICT(key) DO NOTHING;
)sql";

// Aviator's period table (times in milliseconds since the epoch, the crash
// point in hundredths; it stays secret until crash_at has passed), its house
// edge (hundredths of a percent) and limits (chips).
const char* const Schema::kAviator1 = R"sql(
CREATE TABLE aviator_periods(
  period_id INTEGER PRIMARY KEY,
  starts_at INTEGER NOT NULL,
  takeoff_at INTEGER NOT NULL,
  crash_at INTEGER NOT NULL,
  crash_point INTEGER NOT NULL CHECK(crash_point >= 100),
  next_at INTEGER NOT NULL
) STRICT;
INSERT INTO settings(key, value) VALUES
  ('aviator.house_edge_bp', '300'),
  ('aviator.min_bet', '1'),
  ('aviator.max_bet', '10000')
ON CONFLICT(key) DO NOTHING;
)sql";

// When each round stops taking bets (milliseconds since the epoch), stored
// as the round is made: a bet is accepted only into a round that is neither
// drawn nor settled and whose close time is still ahead by the database's
// clock. Rounds made before this step get their game's close time.
const char* const Schema::kGames2 = R"sql(
ALTER TABLE game_rounds ADD COLUMN closes_at INTEGER;
UPDATE game_rounds SET closes_at = starts_at + 20000 WHERE game = 'dragon_tiger';
UPDATE game_rounds SET closes_at = starts_at + 55000 WHERE game = 'fun_target';
UPDATE game_rounds SET closes_at = (SELECT p.takeoff_at FROM aviator_periods AS p
  WHERE p.period_id = game_rounds.round_id) WHERE game = 'aviator';
)sql";

// Where each stake came from (bonus share, deposit chips, winnings), so a
// refund follows it. Bets and entries made before the split came wholly from
// the deposit chips, which is what they are given; no balance moves. A big
// win's note names the bet it came from (seeded notes name none).
const char* const Schema::kBalances1 = R"sql(
ALTER TABLE game_bets ADD COLUMN stake_bonus INTEGER NOT NULL DEFAULT 0 CHECK(stake_bonus >= 0);
ALTER TABLE game_bets ADD COLUMN stake_wallet INTEGER NOT NULL DEFAULT 0 CHECK(stake_wallet >= 0);
ALTER TABLE game_bets ADD COLUMN stake_winning INTEGER NOT NULL DEFAULT 0 CHECK(stake_winning >= 0);
UPDATE game_bets SET stake_wallet = stake;

ALTER TABLE tournament_entries ADD COLUMN fee_bonus INTEGER NOT NULL DEFAULT 0 CHECK(fee_bonus >= 0);
ALTER TABLE tournament_entries ADD COLUMN fee_wallet INTEGER NOT NULL DEFAULT 0 CHECK(fee_wallet >= 0);
ALTER TABLE tournament_entries ADD COLUMN fee_winning INTEGER NOT NULL DEFAULT 0 CHECK(fee_winning >= 0);
UPDATE tournament_entries SET fee_wallet = fee;

ALTER TABLE user_notes ADD COLUMN bet_id INTEGER;
CREATE UNIQUE INDEX user_notes_by_bet ON user_notes(bet_id);

INSERT INTO settings(key, value) VALUES
  ('bonus_stake_percent', '10'),
  ('big_win_min_chips', '500')
ON CONFLICT(key) DO NOTHING;
)sql";

// The published seed chains of the round games: a row is inserted once,
// before the first round it covers, and never changed. `secret` is the chain's
// top link, the only column never published.
const char* const Schema::kFairness1 = R"sql(
CREATE TABLE fairness_epochs(
  game TEXT NOT NULL,
  number INTEGER NOT NULL,
  first_round INTEGER NOT NULL,
  rounds INTEGER NOT NULL CHECK(rounds > 0),
  head TEXT NOT NULL,
  delay INTEGER NOT NULL,
  salt_rule TEXT NOT NULL,
  published_at INTEGER NOT NULL,
  public_key TEXT NOT NULL,
  signature TEXT NOT NULL,
  secret TEXT NOT NULL,
  PRIMARY KEY(game, number)
) STRICT, WITHOUT ROWID;
)sql";

// The player's client seed mixed into a wheel draw (hex; empty: none sent).
const char* const Schema::kFairness2 = R"sql(
ALTER TABLE spin_draws ADD COLUMN client_seed TEXT NOT NULL DEFAULT '';
)sql";

// Players' seeds in every round: one per player and round, counted in the
// last seconds of betting; at the close the round keeps the sorted list, its
// digest and what its stream key is made with (the epoch's salt and delay).
// An epoch's salt is fixed once the rounds it is drawn from have closed.
// Aviator's crash point is known only after its betting closes, so a
// period's crash columns stay empty until then.
const char* const Schema::kFairness3 = R"sql(
CREATE TABLE fairness_contributions(
  game TEXT NOT NULL,
  round_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id),
  client_seed TEXT NOT NULL,
  received_at INTEGER NOT NULL,
  PRIMARY KEY(game, round_id, user_id)
) STRICT, WITHOUT ROWID;
ALTER TABLE game_rounds ADD COLUMN contributions TEXT;
ALTER TABLE game_rounds ADD COLUMN digest TEXT;
ALTER TABLE game_rounds ADD COLUMN salt TEXT;
ALTER TABLE game_rounds ADD COLUMN delay INTEGER;
CREATE TABLE fairness_salts(
  game TEXT NOT NULL,
  number INTEGER NOT NULL,
  salt TEXT NOT NULL,
  contributions TEXT NOT NULL,
  fixed_at INTEGER NOT NULL,
  PRIMARY KEY(game, number)
) STRICT, WITHOUT ROWID;
CREATE TABLE aviator_periods_drawn_late(
  period_id INTEGER PRIMARY KEY,
  starts_at INTEGER NOT NULL,
  takeoff_at INTEGER NOT NULL,
  crash_at INTEGER,
  crash_point INTEGER CHECK(crash_point >= 100),
  next_at INTEGER
) STRICT;
INSERT INTO aviator_periods_drawn_late(period_id, starts_at, takeoff_at, crash_at, crash_point, next_at)
  SELECT period_id, starts_at, takeoff_at, crash_at, crash_point, next_at FROM aviator_periods;
DROP TABLE aviator_periods;
ALTER TABLE aviator_periods_drawn_late RENAME TO aviator_periods;
)sql";

namespace {

constexpr const char* kMigrationTable = R"sql(
CREATE TABLE IF NOT EXISTS schema_migrations(name TEXT PRIMARY KEY, applied_at INTEGER NOT NULL) STRICT, WITHOUT ROWID;
)sql";

// PostgreSQL databases have no user_version; their layout is told by the
// steps alone.
int CurrentVersion(Database& database)
{
    if (database.IsPostgres())
        return 0;
    Statement statement = database.Prepare("PRAGMA user_version");
    return statement.Step() == Statement::Result::Row ? static_cast<int>(statement.Int(0)) : -1;
}

bool Applied(Database& database, const char* name)
{
    Statement statement = database.Prepare("SELECT 1 FROM schema_migrations WHERE name = ?1");
    statement.Bind(1, std::string_view(name));
    return statement.Step() == Statement::Result::Row;
}

bool Record(Database& database, const char* name, std::int64_t now)
{
    Statement statement = database.Prepare("INSERT INTO schema_migrations(name, applied_at) VALUES(?1, ?2)");
    statement.Bind(1, std::string_view(name)).Bind(2, now);
    return statement.Run();
}

}  // namespace

bool Schema::Migrate(Database& database, std::span<const SchemaStep> steps, std::int64_t now, std::string& error)
{
    // Instances starting at once migrate one after the other.
    Transaction transaction(database);
    if (!transaction.Began() || !database.LockName("schema migration")) {
        error = "cannot lock the database: " + database.LastError();
        return false;
    }
    int version = CurrentVersion(database);
    if (version < 0) {
        error = "cannot read the schema version: " + database.LastError();
        return false;
    }
    if (version > kLatestVersion) {
        error = "the database was written by a newer server (schema " + std::to_string(version) + ")";
        return false;
    }
    if (!database.Exec(kMigrationTable)) {
        error = "cannot create the migration table: " + database.LastError();
        return false;
    }
    // Files of the first schema recorded only their user_version.
    if (version == 1 && !Applied(database, "core-1") && !Record(database, "core-1", now)) {
        error = "cannot record the schema: " + database.LastError();
        return false;
    }
    for (const SchemaStep& step : steps) {
        if (Applied(database, step.name))
            continue;
        if (!database.Exec(step.sql) || (step.seed && !step.seed(database, now)) || !Record(database, step.name, now)) {
            error = std::string("cannot migrate the schema (") + step.name + "): " + database.LastError();
            return false;
        }
    }
    if (version < kLatestVersion && !database.IsPostgres()) {
        std::string bump = "PRAGMA user_version=" + std::to_string(kLatestVersion);
        if (!database.Exec(bump.c_str())) {
            error = "cannot record the schema version: " + database.LastError();
            return false;
        }
    }
    if (!transaction.Commit()) {
        error = "cannot commit the schema: " + database.LastError();
        return false;
    }
    return true;
}

}  // namespace gameserver
