#include "promo/PromoSchema.h"

#include "db/Database.h"

namespace gameserver {

// A claim row per player and calendar day: the UNIQUE pair is what makes a
// day credit once, however many claims race. An earning's `source` names
// what earned it ("deposit:<player>", "level:<referrer>:<members>"), so each
// is recorded once; `claim_id` marks the earnings a claim paid out.
const char* const PromoSchema::kTables = R"sql(
CREATE TABLE daily_bonus_days(
  day INTEGER PRIMARY KEY CHECK(day BETWEEN 1 AND 7),
  amount INTEGER NOT NULL CHECK(amount >= 0)
) STRICT;

CREATE TABLE daily_bonus_claims(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  calendar_day INTEGER NOT NULL,
  streak_day INTEGER NOT NULL CHECK(streak_day BETWEEN 1 AND 7),
  amount INTEGER NOT NULL CHECK(amount >= 0),
  created_at INTEGER NOT NULL,
  UNIQUE(user_id, calendar_day)
) STRICT;

CREATE TABLE referral_levels(
  members INTEGER PRIMARY KEY CHECK(members > 0),
  amount INTEGER NOT NULL CHECK(amount >= 0)
) STRICT;

CREATE TABLE referral_claims(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  amount INTEGER NOT NULL CHECK(amount >= 0),
  created_at INTEGER NOT NULL
) STRICT;
CREATE INDEX referral_claims_by_user ON referral_claims(user_id);

CREATE TABLE referral_earnings(
  id INTEGER PRIMARY KEY,
  referrer_id INTEGER NOT NULL REFERENCES users(id),
  from_user_id INTEGER REFERENCES users(id),
  kind TEXT NOT NULL CHECK(kind IN ('deposit', 'level')),
  level_members INTEGER,
  source TEXT NOT NULL UNIQUE,
  amount INTEGER NOT NULL CHECK(amount >= 0),
  created_at INTEGER NOT NULL,
  claim_id INTEGER REFERENCES referral_claims(id)
) STRICT;
CREATE INDEX referral_earnings_by_referrer ON referral_earnings(referrer_id, created_at);
CREATE INDEX referral_earnings_by_member ON referral_earnings(from_user_id);
CREATE INDEX users_by_inviter ON users(invited_by);
)sql";

bool PromoSchema::Seed(Database& database, std::int64_t)
{
    static constexpr std::int64_t kDays[] = {500, 1000, 1500, 2000, 2500, 3000, 5000};
    for (int day = 1; day <= 7; ++day) {
        Statement insert = database.Prepare("INSERT INTO daily_bonus_days(day, amount) VALUES(?1, ?2)");
        insert.Bind(1, std::int64_t{day}).Bind(2, kDays[day - 1]);
        if (!insert.Run())
            return false;
    }
    struct Level {
        std::int64_t members, amount;
    };
    static constexpr Level kLevels[] = {{5, 5000}, {10, 12000}, {20, 30000}, {50, 100000}, {100, 250000}};
    for (const Level& level : kLevels) {
        Statement insert = database.Prepare("INSERT INTO referral_levels(members, amount) VALUES(?1, ?2)");
        insert.Bind(1, level.members).Bind(2, level.amount);
        if (!insert.Run())
            return false;
    }
    return database.Prepare("INSERT INTO settings(key, value) VALUES('referral_deposit_share_percent', '10')").Run()
        && database.Prepare("INSERT INTO settings(key, value) VALUES('referral_join_address', "
                            "'https://tablestakes.example/join')")
               .Run();
}

}  // namespace gameserver
