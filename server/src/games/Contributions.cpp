/*
 * Takes a player's seed for a round shortly before betting closes, then freezes the collected
 * seeds on the round as a sorted list with a digest. A seed arrives through Contribute, or beside
 * a bet through CheckBetField and AddFromBet; both ways end in Add, which stores it. Fix reads the
 * stored seeds back with Counted at the close. Add and Fix meet on the round's row in game_rounds:
 * a null digest there means the list is open, and once Fix has set it Add refuses.
 */
#include "games/Contributions.h"

#include <algorithm>

#include "accounts/Players.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "db/DatabaseClock.h"
#include "games/Fairness.h"
#include "games/RoundRunner.h"
#include "games/Rounds.h"
#include "http/Form.h"

namespace gameserver {

std::optional<std::string> Contributions::Normalised(std::string_view hex)
{
    if (!Fairness::FromHex(hex, Fairness::kSeedBytes))
        return std::nullopt;
    // One spelling per seed keeps the order of the texts equal to the order of their bytes, as
    // '0'-'9' sort before 'a'-'f'. In mixed case "B0" would sort before "a0", although 0xb0 is the
    // larger byte.
    std::string lower(hex);
    for (char& c : lower)
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::optional<Reply> Contributions::Add(const ServerContext& server, Database& database, std::string_view game,
                                        std::int64_t roundId, std::int64_t userId, std::string_view clientSeedHex)
{
    auto seed = Normalised(clientSeedHex);
    if (!seed)
        return Reply::Refusal(kMalformed);
    Transaction transaction(database);
    if (!transaction.Began())
        return Reply::ServerTrouble();
    auto now = DatabaseClock::Now(server, database);
    if (!now)
        return Reply::ServerTrouble();
    // The shared lock holds the round open until the insert commits, as for
    // a bet: fixing the list (an UPDATE of the row) waits for it.
    Statement round = database.Prepare(
        std::string("SELECT closes_at, CASE WHEN digest IS NULL AND result IS NULL AND settled_at IS NULL THEN 1 "
                    "ELSE 0 END FROM game_rounds WHERE game = ?1 AND round_id = ?2 AND closes_at IS NOT NULL")
        + database.RowLock(true));
    round.Bind(1, game).Bind(2, roundId);
    auto found = round.Step();
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (found == Statement::Result::Done)
        return Reply::Refusal("No such round");
    std::int64_t closesAt = round.Int(0);
    // Seeds are taken while closesAt - 2000 <= now < closesAt. With closesAt 100000, 97999 is too
    // early, 98000 and 99999 are counted and 100000 is too late. The flag also turns away a round
    // fixed or settled before that time.
    if (round.Int(1) != 1 || *now >= closesAt)
        return Reply::Refusal(kTooLate);
    if (*now < closesAt - kWindowMs)
        return Reply::Refusal(kTooEarly);
    Statement insert = database.Prepare(
        "INSERT INTO fairness_contributions(game, round_id, user_id, client_seed, received_at) "
        "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(game, round_id, user_id) DO NOTHING RETURNING 1");
    insert.Bind(1, game).Bind(2, roundId).Bind(3, userId).Bind(4, *seed).Bind(5, *now);
    // RETURNING yields a row for a real insert; a conflict with the player's earlier seed yields
    // none, so the first seed stays. The second Step runs the statement to its end, so that an
    // error after the row is not taken for success.
    auto inserted = insert.Step();
    if (inserted == Statement::Result::Row && insert.Step() != Statement::Result::Done)
        inserted = Statement::Result::Error;
    if (inserted == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (inserted == Statement::Result::Done)
        return Reply::Refusal(kReplayed);
    if (!transaction.Commit())
        return Reply::ServerTrouble();
    return std::nullopt;
}

std::optional<Reply> Contributions::CheckBetField(const Form& form)
{
    // The seed is optional: a missing or empty field lets the bet through, and AddFromBet skips
    // the same two cases.
    const std::string* seed = form.Find("client_seed");
    if (seed && !seed->empty() && !Normalised(*seed))
        return Reply::Refusal(kMalformed);
    return std::nullopt;
}

void Contributions::AddFromBet(const ServerContext& server, Database& database, const Form& form,
                               std::string_view game, std::int64_t roundId, std::int64_t userId, Reply& reply)
{
    const std::string* seed = form.Find("client_seed");
    if (!seed || seed->empty())
        return;
    // Add opens a transaction of its own. A refusal, such as for a seed sent too early, becomes
    // text in the bet's reply; nothing here touches the bet itself.
    auto refused = Add(server, database, game, roundId, userId, *seed);
    std::string told = kCounted;
    if (refused && refused->Body().contains("message") && refused->Body()["message"].is_string())
        told = refused->Body()["message"].get<std::string>();
    reply.With("contribution", told);
}

bool Contributions::Fix(Database& database, std::string_view game, std::int64_t roundId, std::string_view saltHex,
                        std::int64_t delay)
{
    Transaction transaction(database);
    if (!transaction.Began())
        return false;
    // Taking the row first: every contribution let in has committed.
    Statement take = database.Prepare(
        "UPDATE game_rounds SET delay = ?3 WHERE game = ?1 AND round_id = ?2 AND digest IS NULL RETURNING round_id");
    take.Bind(1, game).Bind(2, roundId).Bind(3, delay);
    auto taken = take.Step();
    if (taken == Statement::Result::Row && take.Step() != Statement::Result::Done)
        taken = Statement::Result::Error;
    if (taken == Statement::Result::Error)
        return false;
    // No row means that the list was fixed before or that there is no such round. Both return true
    // without a write, so a repeated call leaves the first list, salt and delay in place.
    if (taken == Statement::Result::Done)
        return true;
    auto list = Counted(database, game, roundId, roundId);
    if (!list)
        return false;
    Reply::Json texts = *list;
    // Shares the transaction with the delay above, so the round gets list, digest, salt and delay
    // together or not at all. An empty list has a digest too, which closes the round to Add even
    // when nobody sent a seed.
    Statement update = database.Prepare(
        "UPDATE game_rounds SET contributions = ?3, digest = ?4, salt = ?5 WHERE game = ?1 AND round_id = ?2");
    update.Bind(1, game).Bind(2, roundId).Bind(3, texts.dump());
    update.Bind(4, Fairness::ToHex(Fairness::ListDigest(*list))).Bind(5, saltHex);
    return update.Run() && transaction.Commit();
}

std::optional<std::vector<std::string>> Contributions::Counted(Database& database, std::string_view game,
                                                               std::int64_t first, std::int64_t last)
{
    // Both ends are included: Fix passes one round id twice, Epochs::KeyRuleFor a whole salt
    // window. Equal seeds from different players stay in the list as separate entries.
    Statement query = database.Prepare(
        "SELECT client_seed FROM fairness_contributions WHERE game = ?1 AND round_id >= ?2 AND round_id <= ?3");
    query.Bind(1, game).Bind(2, first).Bind(3, last);
    std::vector<std::string> seeds;
    for (;;) {
        auto step = query.Step();
        if (step == Statement::Result::Error)
            return std::nullopt;
        if (step == Statement::Result::Done)
            break;
        seeds.push_back(query.Text(0));
    }
    // Sorted here, byte by byte, whatever the database's collation.
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

Reply Contributions::Contribute(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    const std::string* game = form.Find("game");
    if (!game || !Rounds::IsRoundGame(*game))
        return Reply::Refusal("Unknown game");
    auto roundId = Rounds::IdOf(form);
    if (!roundId)
        return Reply::Refusal("Invalid round id");
    // Checked before the catch-up below, so a malformed seed costs no round work. The final reply
    // dereferences Normalised again and relies on this check.
    const std::string* seed = form.Find("client_seed");
    if (!seed || !Normalised(*seed))
        return Reply::Refusal(kMalformed);
    // The round must be stored to be found. Aviator makes each period at the
    // crash before it; the timed games catch up here as their endpoints do.
    if (const RoundGame* timed = RoundRunner::Find(*game); timed && !RoundRunner::CatchUp(server, database, *timed))
        return Reply::ServerTrouble();
    if (auto refused = Add(server, database, *game, *roundId, player.id, *seed))
        return *refused;
    return Reply::Success(kCounted).With("game", *game).With("round_id", *roundId).With("client_seed",
                                                                                      *Normalised(*seed));
}

}  // namespace gameserver
