/*
 * Holds the SQL that creates the payment tables and the rows they start with. The constraints
 * carry rules the request code leans on: the unique tid and utr turn a repeated manual deposit
 * into an insert that changes nothing, and the partial unique index allows one pending withdrawal
 * per player while leaving decided ones unlimited.
 */
#include "payments/PaymentsSchema.h"

#include "db/Database.h"

namespace gameserver {

// Amounts are hundredths of a chip. A transaction id or a UTR is used once.
const char* const PaymentsSchema::kSql = R"sql(
CREATE TABLE deposits(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  method TEXT NOT NULL CHECK(method IN ('gateway', 'manual')),
  tid TEXT NOT NULL UNIQUE,
  utr TEXT UNIQUE,
  pack_id INTEGER,
  amount INTEGER NOT NULL CHECK(amount > 0),
  bonus INTEGER NOT NULL DEFAULT 0 CHECK(bonus >= 0),
  image TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL CHECK(status IN ('Pending', 'Proccessing', 'Paid', 'Failed', 'Rejected')),
  note TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
) STRICT;
CREATE INDEX deposits_by_user ON deposits(user_id, id);

CREATE TABLE withdrawals(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  amount INTEGER NOT NULL CHECK(amount > 0),
  status TEXT NOT NULL CHECK(status IN ('Pending', 'Paid', 'Rejected')),
  note TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
) STRICT;
CREATE INDEX withdrawals_by_user ON withdrawals(user_id, id);
CREATE UNIQUE INDEX withdrawals_one_pending ON withdrawals(user_id) WHERE status = 'Pending';
)sql";

// The token's digest is itself the key, so a session is found directly by it, and WITHOUT ROWID
// keeps the row inside that key's index.
const char* const PaymentsSchema::kOperatorSql = R"sql(
CREATE TABLE operator_sessions(token_hash BLOB PRIMARY KEY, expires_at INTEGER NOT NULL) STRICT, WITHOUT ROWID;
)sql";

// The settings are inserted only if the gateway row went in. Values already present are kept, and
// the defaults equal the fallbacks that PaymentEndpoints passes to Setting.
bool PaymentsSchema::Seed(Database& database, std::int64_t)
{
    // Whole chips; the sandbox gateway goes first in the method list.
    return database
               .Prepare("INSERT INTO payment_gateways(sort_order, name, webview_link, img) "
                        "VALUES(0, 'Sandbox Gateway', 'payments/sandbox', 'pay_upi.png')")
               .Run()
        && database
               .Prepare("INSERT INTO settings(key, value) VALUES('min_withdrawal', '100'), ('min_deposit', '100'), "
                        "('max_deposit', '100000') ON CONFLICT(key) DO NOTHING")
               .Run();
}

}  // namespace gameserver
