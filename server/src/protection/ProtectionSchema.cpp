/*
 * Holds the SQL text that creates the tables for deposit limits and self-exclusions.
 */
#include "protection/ProtectionSchema.h"

namespace gameserver {

// A CHECK passes on NULL, so pending_amount can stay empty while no change waits.
const char* const ProtectionSchema::kTables = R"sql(
CREATE TABLE deposit_limits(
  user_id INTEGER NOT NULL REFERENCES users(id),
  period TEXT NOT NULL CHECK(period IN ('daily', 'weekly', 'monthly')),
  amount INTEGER NOT NULL CHECK(amount >= 0),
  pending_amount INTEGER CHECK(pending_amount >= 0),
  pending_at INTEGER,
  PRIMARY KEY(user_id, period)
) STRICT;

CREATE TABLE self_exclusions(
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  starts_at INTEGER NOT NULL,
  ends_at INTEGER NOT NULL
) STRICT;
)sql";

}  // namespace gameserver
