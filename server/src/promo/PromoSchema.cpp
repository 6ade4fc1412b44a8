/*
 * Holds the SQL that creates the promotion tables and the two functions that insert their first
 * rows. Each function needs its tables first: Seed goes with kTables, SeedTournaments with
 * kSpinAndTournaments, while kSpinDraws has no starting rows. The SQL also relies on a users table
 * with an invited_by column and on a settings table with a unique key, neither of which is created
 * here. Neither function opens a transaction, so after a failure the rows already inserted remain
 * unless the caller undoes them.
 */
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

// Stops with false at the first insert that fails. The inserts have no conflict clause, so a
// second run fails on the key of day 1 and leaves amounts edited since then as they are. The time
// parameter has no name because none of these rows carries a date.
bool PromoSchema::Seed(Database& database, std::int64_t)
{
    // Hundredths of a chip: day 1 gives 500, which is 5 chips, and day 7 gives 5000, which is 50.
    static constexpr std::int64_t kDays[] = {500, 1000, 1500, 2000, 2500, 3000, 5000};
    // The bound 7 also stands in the CHECK constraints of daily_bonus_days and daily_bonus_claims
    // and in kDays of DailyBonus.cpp. A week of another length needs all of them changed together.
    for (int day = 1; day <= 7; ++day) {
        Statement insert = database.Prepare("INSERT INTO daily_bonus_days(day, amount) VALUES(?1, ?2)");
        insert.Bind(1, std::int64_t{day}).Bind(2, kDays[day - 1]);
        if (!insert.Run())
            return false;
    }
    struct Level {
        std::int64_t members, amount;
    };
    // Each level pays on its own, on top of the lower ones. A team of ten has reached the levels
    // of 5 and 10 and has earned 5000 + 12000 = 17000 hundredths, or 170 chips.
    static constexpr Level kLevels[] = {{5, 5000}, {10, 12000}, {20, 30000}, {50, 100000}, {100, 250000}};
    for (const Level& level : kLevels) {
        Statement insert = database.Prepare("INSERT INTO referral_levels(members, amount) VALUES(?1, ?2)");
        insert.Bind(1, level.members).Bind(2, level.amount);
        if (!insert.Run())
            return false;
    }
    // Settings are stored as text. Referrals reads the share as a whole percentage from 0 to 100
    // and falls back to its own default for anything else. If the first insert fails, the second
    // is not tried.
    return database.Prepare("INSERT INTO settings(key, value) VALUES('referral_deposit_share_percent', '10')").Run()
        && database.Prepare("INSERT INTO settings(key, value) VALUES('referral_join_address', "
                            "'https://tablestakes.example/join')")
               .Run();
}

}  // namespace gameserver

namespace gameserver {

// A player's row in `spin_players` holds the time of the last credited spin.
// A tournament leaves 'open' once, to 'finished' or 'cancelled'; its
// entries are unique per player and their id is the ticket.
const char* const PromoSchema::kSpinAndTournaments = R"sql(
CREATE TABLE spin_players(
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  last_win_at INTEGER NOT NULL
) STRICT;

CREATE TABLE tournaments(
  id INTEGER PRIMARY KEY,
  game TEXT NOT NULL,
  game_name TEXT NOT NULL,
  game_id TEXT NOT NULL,
  register_fee INTEGER NOT NULL CHECK(register_fee >= 0),
  prize_pool INTEGER NOT NULL CHECK(prize_pool >= 0),
  starts_at INTEGER NOT NULL,
  ends_at INTEGER NOT NULL CHECK(ends_at > starts_at),
  min_players INTEGER NOT NULL CHECK(min_players >= 1),
  max_players INTEGER NOT NULL CHECK(max_players >= min_players),
  state TEXT NOT NULL DEFAULT 'open' CHECK(state IN ('open', 'finished', 'cancelled')),
  settled_at INTEGER
) STRICT;
CREATE INDEX tournaments_by_state ON tournaments(state, starts_at);

CREATE TABLE tournament_rewards(
  tournament_id INTEGER NOT NULL REFERENCES tournaments(id),
  rank INTEGER NOT NULL CHECK(rank >= 1),
  amount INTEGER NOT NULL CHECK(amount >= 0),
  PRIMARY KEY(tournament_id, rank)
) STRICT;

CREATE TABLE tournament_entries(
  id INTEGER PRIMARY KEY,
  tournament_id INTEGER NOT NULL REFERENCES tournaments(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  fee INTEGER NOT NULL CHECK(fee >= 0),
  registered_at INTEGER NOT NULL,
  state TEXT NOT NULL DEFAULT 'registered' CHECK(state IN ('registered', 'finished', 'refunded')),
  score INTEGER,
  rank INTEGER,
  reward INTEGER NOT NULL DEFAULT 0 CHECK(reward >= 0),
  UNIQUE(tournament_id, user_id)
) STRICT;
CREATE INDEX tournament_entries_by_user ON tournament_entries(user_id);

INSERT INTO settings(key, value) VALUES
  ('spin.prizes', '10,20,50,100,5,200,25,500'),
  ('spin.interval_seconds', '10800')
ON CONFLICT(key) DO NOTHING;
)sql";

// Inserts each tournament with its three rewards, at times counted from `now`. No constraint makes
// a game unique in the table, so another run adds two more tournaments instead of failing as Seed
// does.
bool PromoSchema::SeedTournaments(Database& database, std::int64_t now)
{
    // The fee, the pool and the rewards are hundredths of a chip; startsIn and length are seconds.
    struct Seeded {
        const char *game, *name;
        std::int64_t fee, pool, startsIn, length, minPlayers, maxPlayers;
        std::int64_t rewards[3];
    };
    // The first one starts 300 seconds after `now` and ends 1800 seconds later, at now + 2100. Its
    // rewards, 50000 + 30000 + 20000, add up to the pool of 100000, and the second's add up to
    // 50000 in the same way. No constraint in the tables compares the sum with the pool, so a
    // change to one has to be matched in the other by hand.
    static constexpr Seeded kSeeded[] = {
        {"dragon_tiger", "Dragon Tiger", 10000, 100000, 300, 1800, 2, 50, {50000, 30000, 20000}},
        {"fun_target", "Fun Target", 5000, 50000, 7200, 3600, 2, 100, {25000, 15000, 10000}},
    };
    for (const Seeded& t : kSeeded) {
        // ?1 appears twice, so game and game_id get the same text. The state is left to its
        // default 'open', and settled_at stays null.
        Statement insert = database.Prepare(
            "INSERT INTO tournaments(game, game_name, game_id, register_fee, prize_pool, starts_at, ends_at, "
            "min_players, max_players) VALUES(?1, ?2, ?1, ?3, ?4, ?5, ?6, ?7, ?8) RETURNING id");
        insert.Bind(1, std::string_view(t.game)).Bind(2, std::string_view(t.name)).Bind(3, t.fee).Bind(4, t.pool);
        // The table demands ends_at > starts_at, so a length of zero would make the insert fail.
        insert.Bind(5, now + t.startsIn).Bind(6, now + t.startsIn + t.length).Bind(7, t.minPlayers).Bind(8, t.maxPlayers);
        if (insert.Step() != Statement::Result::Row)
            return false;
        std::int64_t id = insert.Int(0);
        // Runs the insert to its end before its id is used for the rewards, and catches an error
        // that comes after the returned row.
        if (insert.Step() != Statement::Result::Done)
            return false;
        // Ranks start at 1, as the table's CHECK requires, while the array starts at 0. Rank 1
        // therefore takes rewards[0].
        for (std::int64_t rank = 1; rank <= 3; ++rank) {
            Statement reward = database.Prepare(
                "INSERT INTO tournament_rewards(tournament_id, rank, amount) VALUES(?1, ?2, ?3)");
            reward.Bind(1, id).Bind(2, rank).Bind(3, t.rewards[rank - 1]);
            if (!reward.Run())
                return false;
        }
    }
    return true;
}

}  // namespace gameserver

namespace gameserver {

// A draw's id is its round id in the fairness stream ("bonus_wheel:<id>:<i>").
// A player has at most one committed and one open draw at a time.
const char* const PromoSchema::kSpinDraws = R"sql(
CREATE TABLE spin_draws(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  seed TEXT NOT NULL,
  hash TEXT NOT NULL,
  state TEXT NOT NULL DEFAULT 'committed' CHECK(state IN ('committed', 'open', 'credited')),
  sector INTEGER,
  prize INTEGER,
  committed_at INTEGER NOT NULL,
  drawn_at INTEGER,
  credited_at INTEGER
) STRICT;
CREATE UNIQUE INDEX spin_draws_committed ON spin_draws(user_id) WHERE state = 'committed';
CREATE UNIQUE INDEX spin_draws_open ON spin_draws(user_id) WHERE state = 'open';
)sql";

}  // namespace gameserver
