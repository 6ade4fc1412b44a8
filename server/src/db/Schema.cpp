#include "db/Schema.h"

#include "db/Database.h"
#include "db/SeedData.h"
#include "payments/PaymentsSchema.h"

namespace gameserver {

namespace {

// Balances are integer hundredths of a chip and can never go negative: the
// CHECK constraints back up the conditional updates of the wallet code.
constexpr const char* kVersion1 = R"sql(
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

// The steps in the order they run. Each area appends its own steps (a name of
// its own, never reused); a step that has run is never edited.
struct Migration {
    const char* name;
    const char* sql;
    bool (*seed)(Database& database, std::int64_t now);
};

const Migration kMigrations[] = {
    {"core-1", kVersion1, &SeedData::Insert},
    {"payments-1", PaymentsSchema::kSql, &PaymentsSchema::Seed},
    {"payments-2", PaymentsSchema::kOperatorSql, nullptr},
};

constexpr const char* kMigrationTable = R"sql(
CREATE TABLE IF NOT EXISTS schema_migrations(name TEXT PRIMARY KEY, applied_at INTEGER NOT NULL) STRICT, WITHOUT ROWID;
)sql";

int CurrentVersion(Database& database)
{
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

bool Schema::Migrate(Database& database, std::int64_t now, std::string& error)
{
    Transaction transaction(database);
    if (!transaction.Began()) {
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
    for (const Migration& step : kMigrations) {
        if (Applied(database, step.name))
            continue;
        if (!database.Exec(step.sql) || (step.seed && !step.seed(database, now)) || !Record(database, step.name, now)) {
            error = std::string("cannot migrate the schema (") + step.name + "): " + database.LastError();
            return false;
        }
    }
    if (version < kLatestVersion) {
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
