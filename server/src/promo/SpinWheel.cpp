/*
 * Runs the bonus wheel: it lists the sectors, reports whether a free spin is due, draws a spin and
 * credits its prize. A row of spin_draws moves from 'committed' (seed fixed, only its hash shown)
 * to 'open' (sector and prize fixed, seed revealed) to 'credited'. State and Spin both obtain the
 * committed row through Committed, so the hash State showed belongs to the draw Spin then uses.
 * State, Spin and Win each take the player lock inside a transaction before touching these rows,
 * and a return ahead of Commit is how they abandon their writes.
 */
#include "promo/SpinWheel.h"

#include <algorithm>
#include <string>

#include "accounts/Players.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "http/Form.h"
#include "http/Reply.h"
#include "promo/PromoDays.h"
#include "base/Seeds.h"
#include "wallet/Balances.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

// In wheel order, so position matters: 200 stands at sector 5 counted from 0 and goes to the
// client as id "6".
constexpr const char* kDefaultPrizes = "10,20,50,100,5,200,25,500";

std::int64_t IntervalSeconds(Database& database)
{
    std::string text = PromoDays::Setting(database, "spin.interval_seconds", "");
    auto value = Money::ParseWholeChips(text);
    // Text that does not parse, zero and negative numbers all give the default of 10800 seconds,
    // so a bad setting cannot remove the wait between spins.
    return value && *value > 0 ? *value : SpinWheel::kDefaultIntervalSeconds;
}

// Filled in stages: a committed draw has only id, seed and hash, and its sector and prize stay 0
// until Spin works them out or OpenDraw reads them back.
struct Draw {
    std::int64_t id = 0;
    std::string seedHex, hash;
    std::int64_t sector = 0, prize = 0;  // prize in hundredths
    std::string clientSeed;               // hex, empty when none was sent
};

// A committed draw as its row holds it (id, seed, hash).
Draw Stored(Statement& row)
{
    Draw draw;
    draw.id = row.Int(0);
    draw.seedHex = row.Text(1);
    draw.hash = row.Text(2);
    return draw;
}

// The player's committed draw, made now when there is none. Inside the
// caller's transaction.
std::optional<Draw> Committed(const ServerContext& server, Database& database, std::int64_t userId, std::int64_t now)
{
    Statement query = database.Prepare("SELECT id, seed, hash FROM spin_draws WHERE user_id = ?1 AND state = 'committed'");
    query.Bind(1, userId);
    auto step = query.Step();
    if (step == Statement::Result::Error)
        return std::nullopt;
    if (step == Statement::Result::Row)
        return Stored(query);
    // At most one committed draw per player (a unique index): a racing
    // request that made it first is the one to use.
    Statement insert = database.Prepare(
        "INSERT INTO spin_draws(user_id, seed, hash, committed_at) VALUES(?1, '', '', ?2) ON CONFLICT DO NOTHING "
        "RETURNING id");
    insert.Bind(1, userId).Bind(2, now);
    step = insert.Step();
    if (step == Statement::Result::Error)
        return std::nullopt;
    // Done without a returned row means the conflict clause skipped the insert, so the row that
    // already exists is read instead.
    if (step == Statement::Result::Done) {
        Statement again = database.Prepare(
            "SELECT id, seed, hash FROM spin_draws WHERE user_id = ?1 AND state = 'committed'");
        again.Bind(1, userId);
        if (again.Step() != Statement::Result::Row)
            return std::nullopt;
        return Stored(again);
    }
    Draw draw;
    draw.id = insert.Int(0);
    // Stepping on to Done finishes the insert, and catches a late error, before the same row is
    // updated.
    if (insert.Step() != Statement::Result::Done)
        return std::nullopt;
    // The seed depends on the id, so that a development seed derives it.
    std::string seed = Seeds::NewSeed(server.config, SpinWheel::kGame, draw.id);
    draw.seedHex = Seeds::ToHex(seed);
    draw.hash = Seeds::Commitment(seed);
    // The row was inserted with a blank seed to obtain its id. Filling it must stay in the same
    // transaction, because a blank row that got committed would be handed out as it stands by the
    // first query above.
    Statement fill = database.Prepare("UPDATE spin_draws SET seed = ?2, hash = ?3 WHERE id = ?1");
    fill.Bind(1, draw.id).Bind(2, draw.seedHex).Bind(3, draw.hash);
    if (!fill.Run())
        return std::nullopt;
    return draw;
}

// The player's drawn spin whose prize is not credited yet; Done when none.
Statement::Result OpenDraw(Database& database, std::int64_t userId, Draw& draw)
{
    Statement query = database.Prepare(
        "SELECT id, seed, hash, sector, prize, client_seed FROM spin_draws WHERE user_id = ?1 AND state = 'open'");
    query.Bind(1, userId);
    auto step = query.Step();
    // The output is written only when a row is found, so callers may read it only after a Row
    // result.
    if (step == Statement::Result::Row)
        draw = {query.Int(0), query.Text(1), query.Text(2), query.Int(3), query.Int(4), query.Text(5)};
    return step;
}

// Seconds until the player's next free spin (0 or less: due now).
std::optional<std::int64_t> SecondsLeft(Database& database, std::int64_t userId, std::int64_t now)
{
    Statement query = database.Prepare("SELECT last_win_at FROM spin_players WHERE user_id = ?1");
    query.Bind(1, userId);
    auto step = query.Step();
    if (step == Statement::Result::Error)
        return std::nullopt;
    // No row means the player has never spun, so the first spin is due at once.
    if (step == Statement::Result::Done)
        return 0;
    // With a last spin at 1000, an interval of 10800 and now at 5000, 6800 seconds are left; from
    // 11800 on the result is 0 or negative, and callers clamp it before replying. The interval is
    // read afresh, so a changed setting also applies to waits already running.
    return query.Int(0) + IntervalSeconds(database) - now;
}

// The drawn spin as the wheel reads it: `sector` counts from 0 in wheel
// order, `id` is the sector's id in Game_settings/spin_values.
Reply& WithDraw(Reply& reply, const Draw& draw)
{
    // This reveals the seed, so pass only a draw whose sector is already fixed; for a committed
    // one, State sends nothing but the hash. The nonce equals the draw id because SectorOf uses
    // that id as its nonce.
    return reply.With("spin_id", std::to_string(draw.id))
        .With("sector", std::to_string(draw.sector))
        .With("id", std::to_string(draw.sector + 1))
        .With("amount", Money::FormatHundredths(draw.prize))
        .With("hash", draw.hash)
        .With("seed", draw.seedHex)
        .With("client_seed", draw.clientSeed)
        .With("nonce", std::to_string(draw.id));
}

}  // namespace

std::vector<std::int64_t> SpinWheel::Prizes(Database& database)
{
    std::string text = PromoDays::Setting(database, "spin.prizes", kDefaultPrizes);
    std::vector<std::int64_t> prizes;
    std::size_t begin = 0;
    // The bound includes size() so that the last entry goes through the same path. For "10,20"
    // begin takes 0, then 3, then 6, which ends the loop.
    while (begin <= text.size()) {
        std::size_t end = text.find(',', begin);
        if (end == std::string::npos)
            end = text.size();
        // A skipped entry moves the later ones up: in "10,x,50" the 50 becomes sector 1, not 2.
        // Values and Spin both use this list, so their numbering agrees.
        if (auto prize = Money::ParseWholeChips(std::string_view(text).substr(begin, end - begin)))
            prizes.push_back(*prize);
        begin = end + 1;
    }
    return prizes;
}

Reply SpinWheel::Values(const ServerContext&, Database& database, const Form&)
{
    Reply::Json sectors = Reply::Json::array();
    std::int64_t index = 0;
    for (std::int64_t prize : Prizes(database))
        sectors.push_back({{"id", std::to_string(++index)}, {"amount", std::to_string(prize)}});
    return Reply::Success("Spin the wheel").With("data", std::move(sectors));
}

std::int64_t SpinWheel::SectorOf(const std::string& seed, std::int64_t drawId, std::int64_t sectors,
                                 std::string_view clientSeedHex)
{
    // Takes the seed as raw bytes but the client seed as hex. The same seed, client seed, id and
    // sector count give the same sector again, which lets a published draw be recomputed. The
    // count must be above zero; Spin refuses an empty wheel first.
    Seeds::Stream stream(Seeds::MixedKey(seed, clientSeedHex, drawId), kGame, drawId);
    return stream.Uniform(static_cast<std::uint32_t>(sectors));
}

Reply SpinWheel::State(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    std::int64_t now = server.Now();
    // Although it only reports, this may insert the next committed draw, hence the transaction and
    // the lock.
    Transaction transaction(database);
    if (!transaction.Began() || !database.LockPlayer(player.id))
        return Reply::ServerTrouble();
    Draw open;
    auto opened = OpenDraw(database, player.id, open);
    auto left = SecondsLeft(database, player.id, now);
    // While a spin is open, this is the draw after it, so next_hash and the open spin's own hash
    // belong to different rows.
    auto next = Committed(server, database, player.id, now);
    // The commit has to succeed before the hash is shown, or the player could hold a commitment to
    // a row that was not kept.
    if (opened == Statement::Result::Error || !left || !next || !transaction.Commit())
        return Reply::ServerTrouble();
    // An open spin counts as due even while the wait is running, since Spin would answer with it;
    // seconds_left is then reported as 0.
    bool due = opened == Statement::Result::Row || *left <= 0;
    Reply reply = Reply::Success(due ? "Your free spin is ready" : "Your next free spin is not ready yet");
    reply.With("due", due ? "1" : "0")
        .With("seconds_left", std::to_string(due ? 0 : *left))
        .With("next_hash", next->hash);
    if (opened == Statement::Result::Row)
        WithDraw(reply.With("open", "1"), open);
    return reply;
}

Reply SpinWheel::Spin(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    std::string clientSeed;
    if (const std::string* given = form.Find("client_seed"); given && !given->empty()) {
        if (!Seeds::FromHex(*given, Seeds::kSeedBytes))
            return Reply::Refusal("The client seed must be 64 hexadecimal digits");
        // Decoding and encoding again stores one spelling of the bytes, and that same text is both
        // mixed into the draw and returned to the player.
        clientSeed = Seeds::ToHex(*Seeds::FromHex(*given, Seeds::kSeedBytes));
    }
    // Read once, so the sector count and the prize lookup below use the same list. An empty list
    // is refused before the player's wait is restarted.
    std::vector<std::int64_t> prizes = Prizes(database);
    if (prizes.empty())
        return Reply::Refusal("The wheel is not available");
    std::int64_t now = server.Now();

    Transaction transaction(database);
    if (!transaction.Began() || !database.LockPlayer(player.id))
        return Reply::ServerTrouble();
    // A spin whose prize was never claimed (the app closed mid-turn) is
    // answered again rather than lost or drawn anew.
    Draw draw;
    auto opened = OpenDraw(database, player.id, draw);
    if (opened == Statement::Result::Error)
        return Reply::ServerTrouble();
    // The stored sector, prize and client seed are repeated, and a client seed sent with this
    // request has no effect.
    if (opened == Statement::Result::Row) {
        auto left = SecondsLeft(database, player.id, now);
        if (!left)
            return Reply::ServerTrouble();
        Reply reply = Reply::Success("Your last spin's prize is waiting");
        return WithDraw(reply, draw).With("seconds_left", std::to_string(*left > 0 ? *left : 0));
    }

    Statement take = database.Prepare(
        "INSERT INTO spin_players(user_id, last_win_at) VALUES(?1, ?2) ON CONFLICT(user_id) DO UPDATE "
        "SET last_win_at = excluded.last_win_at WHERE spin_players.last_win_at <= ?3");
    // The row moves only if the last spin is at least one interval old: with now at 20000 and an
    // interval of 10800, last_win_at must be 9200 or less. A player without a row is simply
    // inserted.
    take.Bind(1, player.id).Bind(2, now).Bind(3, now - IntervalSeconds(database));
    if (!take.Run())
        return Reply::ServerTrouble();
    // No changed row means the condition failed and the wait is still running.
    if (database.Changes() == 0) {
        auto left = SecondsLeft(database, player.id, now);
        if (!left)
            return Reply::ServerTrouble();
        return Reply::Refusal("Your next free spin is not ready yet")
            .With("due", "0")
            .With("seconds_left", std::to_string(*left > 0 ? *left : 0));
    }

    auto committed = Committed(server, database, player.id, now);
    if (!committed)
        return Reply::ServerTrouble();
    draw = *committed;
    auto seed = Seeds::FromHex(draw.seedHex, Seeds::kSeedBytes);
    if (!seed)
        return Reply::ServerTrouble();
    draw.clientSeed = clientSeed;
    draw.sector = SectorOf(*seed, draw.id, static_cast<std::int64_t>(prizes.size()), clientSeed);
    // The prize is fixed in the row now, so later edits to the prize setting do not alter what Win
    // credits.
    draw.prize = prizes[static_cast<std::size_t>(draw.sector)] * Money::kHundredthsPerChip;
    Statement mark = database.Prepare(
        "UPDATE spin_draws SET state = 'open', sector = ?2, prize = ?3, drawn_at = ?4, client_seed = ?5 "
        "WHERE id = ?1 AND state = 'committed'");
    mark.Bind(1, draw.id).Bind(2, draw.sector).Bind(3, draw.prize).Bind(4, now).Bind(5, clientSeed);
    // Exactly one row must leave 'committed', and the commit comes before the reply because the
    // reply discloses the seed.
    if (!mark.Run() || database.Changes() != 1 || !transaction.Commit())
        return Reply::ServerTrouble();
    Reply reply = Reply::Success("The wheel stops at " + Money::FormatHundredths(draw.prize) + " chips");
    // The full interval, since last_win_at was just set to now; the wait runs from the draw, not
    // from the claim.
    return WithDraw(reply, draw).With("seconds_left", std::to_string(IntervalSeconds(database)));
}

Reply SpinWheel::Win(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    const std::string* amountText = form.Find("amount");
    // A missing or malformed amount is held as empty and refused only after the lookup, so a
    // player with no open spin hears that first.
    auto amount = amountText ? Money::ParseWholeChips(*amountText) : std::nullopt;
    std::int64_t now = server.Now();

    Transaction transaction(database);
    if (!transaction.Began() || !database.LockPlayer(player.id))
        return Reply::ServerTrouble();
    // Only the prize this player's open spin drew, once: the draw leaves
    // 'open' in the same transaction as the credit.
    Statement close = database.Prepare(
        "UPDATE spin_draws SET state = 'credited', credited_at = ?2 WHERE user_id = ?1 AND state = 'open' "
        "RETURNING id, prize");
    close.Bind(1, player.id).Bind(2, now);
    auto step = close.Step();
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (step == Statement::Result::Done)
        return Reply::Refusal("You have no spin to claim, spin the wheel first");
    std::int64_t drawId = close.Int(0);
    std::int64_t prize = close.Int(1);
    if (close.Step() != Statement::Result::Done)
        return Reply::ServerTrouble();
    // The row holds hundredths, so the whole chips sent are scaled before comparing. The update
    // above has already marked the draw credited; it stays open after this refusal only because
    // nothing is committed.
    if (!amount || *amount * Money::kHundredthsPerChip != prize)
        return Reply::Refusal("This is not the prize of your spin");

    // This read serves a prize of 0, which closes the draw without a credit; for a larger prize
    // the balances after the credit replace it.
    auto balances = Balances::Read(database, player.id);
    if (prize > 0) {
        auto credited = Balances::Credit(database, player.id, "bonus", prize,
                                         "bonus wheel prize (spin " + std::to_string(drawId) + ")", now);
        if (!credited)
            return Reply::ServerTrouble();
        balances = credited->after;
    }
    if (!balances || !transaction.Commit())
        return Reply::ServerTrouble();
    Reply reply = Reply::Success("Spin prize of " + Money::FormatHundredths(prize) + " chips added to your bonus balance");
    return Balances::Name(reply, *balances);
}

}  // namespace gameserver
