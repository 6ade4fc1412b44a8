/*
 * Turns Aviator requests into replies: the current period and its timing, crash points, bets,
 * cash-outs and lists of bets and wins. A request that names a period goes through NamedPeriod,
 * which reads the id, brings the stored game up to date and only then loads the row, so later
 * steps see settled crashes. Whether a flight is in betting, flying or crashed is judged by the
 * database's clock. The two held handlers answer at once when they can and otherwise leave a step
 * that looks again later and builds its answer with the plain handler. The state between requests
 * lives in the database, apart from a count of held watchers.
 */
#include "games/aviator/AviatorEndpoints.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>
#include <optional>
#include <chrono>
#include <string>
#include <variant>

#include "accounts/Players.h"
#include "http/HeldReply.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "db/DatabaseClock.h"
#include "db/Wakeups.h"
#include "games/Bets.h"
#include "games/Contributions.h"
#include "games/GameSettings.h"
#include "games/aviator/AviatorGame.h"
#include "http/Form.h"
#include "wallet/Balances.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

std::optional<std::int64_t> PeriodField(const Form& form)
{
    const std::string* text = form.Find("period_id");
    // Eighteen digits always fit a signed 64-bit integer, so a longer text is turned away before
    // parsing. Trailing characters fail the end check below: "12a" stops at the "a" and is no
    // period.
    if (!text || text->empty() || text->size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (failure != std::errc() || end != text->data() + text->size() || value <= 0)
        return std::nullopt;
    return value;
}

// The period of form field "period_id", after catching up.
std::variant<AviatorPeriod, Reply> NamedPeriod(const ServerContext& server, Database& database, const Form& form)
{
    auto id = PeriodField(form);
    if (!id)
        return Reply::Refusal("Unknown period");
    // Catching up may create the very period asked for, or settle its crash, so it comes before
    // the lookup. It also returns false on a read-only connection that has work to write, after
    // calling NeedWriter, so false does not only mean a database error.
    if (!AviatorGame::CatchUp(server, database))
        return Reply::ServerTrouble();
    AviatorPeriod period;
    auto found = AviatorGame::Find(database, *id, period);
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (found == Statement::Result::Done)
        return Reply::Refusal("Unknown period");
    return period;
}

// Whole seconds from `from` to `to`, rounded towards the past.
std::int64_t FloorSeconds(std::int64_t from, std::int64_t to)
{
    std::int64_t ms = to - from;
    // Plain division rounds towards zero, which would show 0 during the last second of the pause.
    // Here -1500 ms gives -((1500 + 999) / 1000) = -2 and -1 ms gives -1, while 1500 ms gives 1.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// The text contains the crash point, so it may be sent only for a flight that is over.
std::string CrashedMessage(const AviatorPeriod& period)
{
    return "The flight crashed at " + AviatorGame::MultiplierText(period.crashPoint) + "x";
}

// One row of game_bets. Stake and payout are in hundredths, and choice is the JSON text that holds
// the panel, the armed target and, after a cash-out, the multiplier paid.
struct PlayerBet {
    std::int64_t id = 0;
    std::string choice;
    std::int64_t stake = 0;
    std::int64_t payout = 0;
    bool open = false;
};

// The bet panel of form field "panel": 1 when absent, else 1 or 2.
std::optional<int> PanelField(const Form& form)
{
    const std::string* text = form.Find("panel");
    if (!text || text->empty())
        return 1;
    if (*text == "1" || *text == "2")
        return *text == "1" ? 1 : 2;
    return std::nullopt;
}

constexpr const char* kNoSuchPanel = "Choose bet panel 1 or 2";

// The panel is kept inside the choice text and not in a column, so the player's rows are filtered
// here rather than in the query. Row means `bet` is filled, Done means no bet on this panel.
// PanelOf reads a choice without a panel as panel 1.
Statement::Result FindBet(Database& database, std::int64_t periodId, std::int64_t userId, int panel, PlayerBet& bet)
{
    Statement query = database.Prepare(
        "SELECT id, choice, stake, payout, state FROM game_bets WHERE game = 'aviator' AND round_id = ?1 "
        "AND user_id = ?2 ORDER BY id");
    query.Bind(1, periodId).Bind(2, userId);
    for (;;) {
        auto step = query.Step();
        if (step != Statement::Result::Row)
            return step;
        if (AviatorGame::PanelOf(query.Text(1)) != panel)
            continue;
        bet = {query.Int(0), query.Text(1), query.Int(2), query.Int(3), query.Text(4) == "open"};
        return Statement::Result::Row;
    }
}

// Serves both a fresh cash-out and a repeated request, so the two answers have the same fields.
// The payout is passed separately because a bet read before its settlement still carries the old
// one.
Reply CashedOut(const AviatorPeriod& period, const PlayerBet& bet, std::int64_t payout, std::int64_t multiplier)
{
    return Reply::Success("Cashed out at " + AviatorGame::MultiplierText(multiplier) + "x")
        .With("winning", Money::FormatHundredths(payout))
        .With("cash_out", AviatorGame::MultiplierText(multiplier))
        .With("period_id", std::to_string(period.id))
        .With("panel", std::to_string(AviatorGame::PanelOf(bet.choice)))
        .With("bet_id", bet.id);
}

// The first or last whole UTF-8 character of `text`.
std::string_view FirstCharacter(std::string_view text)
{
    std::size_t length = 1;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. For "é" (C3 A9) the second byte masks
    // to 0x80, so the length becomes 2 and the character is not cut in half.
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        ++length;
    return text.substr(0, std::min(length, text.size()));
}

std::string_view LastCharacter(std::string_view text)
{
    // Needs a non-empty text, as size() - 1 would wrap around on an empty one. MaskedName returns
    // before it gets here with an empty name.
    std::size_t at = text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return text.substr(at);
}

// The period's bets as the live list shows them, and its version: one step
// per placed bet and one per settled bet, so any change moves it.
struct LiveList {
    std::int64_t version = 0;
    Reply::Json bets = Reply::Json::array();
};

// The version is read before the rows, so a bet that lands between the two queries leaves a newer
// list under an older version, and the client's next request is answered at once instead of
// missing it. The version counts all bets of the period, while the list stops at kLiveListed.
std::optional<LiveList> ReadLiveList(Database& database, std::int64_t periodId)
{
    LiveList list;
    // SUM over no rows is NULL, so COALESCE gives an empty period version 0. Three bets of which
    // one is settled give 3 + 1 = 4.
    Statement count = database.Prepare(
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN state = 'settled' THEN 1 ELSE 0 END), 0) FROM game_bets "
        "WHERE game = 'aviator' AND round_id = ?1");
    count.Bind(1, periodId);
    if (count.Step() != Statement::Result::Row)
        return std::nullopt;
    list.version = count.Int(0) + count.Int(1);
    Statement query = database.Prepare(
        "SELECT u.name, b.stake, b.payout, b.state, b.choice FROM game_bets b JOIN users u ON u.id = b.user_id "
        "WHERE b.game = 'aviator' AND b.round_id = ?1 ORDER BY b.stake DESC, b.id LIMIT ?2");
    query.Bind(1, periodId).Bind(2, static_cast<std::int64_t>(AviatorEndpoints::kLiveListed));
    for (;;) {
        auto step = query.Step();
        if (step == Statement::Result::Done)
            return list;
        if (step == Statement::Result::Error)
            return std::nullopt;
        // Only what a bet's settlement made public: an open bet has no
        // cash-out and no win yet, whatever its armed target.
        bool settled = query.Text(3) == "settled";
        auto at = settled ? AviatorGame::CashedOutAt(query.Text(4)) : std::nullopt;
        list.bets.push_back({{"name", AviatorEndpoints::MaskedName(query.Text(0))},
                             {"stake", Money::FormatHundredths(query.Int(1))},
                             {"cash_out", at ? AviatorGame::MultiplierText(*at) : ""},
                             {"win", settled ? Money::FormatHundredths(query.Int(2)) : ""}});
    }
}

// Held live-bet requests of this process. Other instances have their own count, so the limit
// applies to each process separately.
std::atomic<int> liveWatchers{0};

}  // namespace

std::string AviatorEndpoints::MaskedName(std::string_view name)
{
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    if (name.empty())
        return "***";
    std::string_view first = FirstCharacter(name);
    // A single character, or a name of at most two bytes, shows just its first character, since
    // adding the last would repeat it or give the whole name away: "Bo" becomes "B***".
    if (first.size() == name.size() || name.size() <= 2)
        return std::string(first) + "***";
    return std::string(first) + "***" + std::string(LastCharacter(name));
}

Reply AviatorEndpoints::LiveBets(const ServerContext& server, Database& database, const Form& form)
{
    auto named = NamedPeriod(server, database, form);
    if (auto* refusal = std::get_if<Reply>(&named))
        return *refusal;
    const AviatorPeriod& period = std::get<AviatorPeriod>(named);
    auto list = ReadLiveList(database, period.id);
    if (!list)
        return Reply::ServerTrouble();
    return Reply::Success("Bets loaded")
        .With("period_id", std::to_string(period.id))
        .With("version", list->version)
        .With("bets", std::move(list->bets));
}

void AviatorEndpoints::LiveBetsHeld(const ServerContext& server, Database& database, const Form& form,
                                    HeldReply reply)
{
    const std::string* asked = form.Find("version");
    // -1 stands for "the client has no version". Real versions start at 0, so it leads to an
    // immediate answer.
    std::int64_t version = -1;
    if (asked && !asked->empty()) {
        auto [end, failure] = std::from_chars(asked->data(), asked->data() + asked->size(), version);
        // The reset matters for a text such as "12x": from_chars has already stored 12 by the time
        // the end check fails.
        if (failure != std::errc() || end != asked->data() + asked->size() || version < 0)
            version = -1;
    }
    auto named = NamedPeriod(server, database, form);
    const AviatorPeriod* period = std::get_if<AviatorPeriod>(&named);
    if (!period) {
        reply.Answer(std::get<Reply>(named));
        return;
    }
    auto now = ReadLiveList(database, period->id);
    if (!now) {
        reply.Answer(Reply::ServerTrouble());
        return;
    }
    // LiveBets reads the list afresh, so the version and bets sent come from one ReadLiveList
    // call, perhaps newer than `now`.
    if (version < 0 || now->version != version) {
        reply.Answer(LiveBets(server, database, form));
        return;
    }
    // Nothing new yet: held, and looked at again every batch.
    const std::int64_t most = GameSettings::Integer(database, "aviator.live_watchers", kMostWatchers);
    // fetch_add returns the count before this request. With a limit of 2, the first two see 0 and
    // 1 and are held, the third sees 2, takes its step back and is refused. Adding first and
    // undoing later keeps two racing requests from both taking the last place.
    if (liveWatchers.fetch_add(1) >= most) {
        liveWatchers.fetch_sub(1);
        reply.Answer(Reply::Refusal("Too many players are watching; please try again shortly"));
        return;
    }
    using std::chrono::milliseconds;
    const auto held = std::chrono::steady_clock::now();
    // Copied because `period` points into the local `named`, which is gone when the step runs.
    const std::int64_t id = period->id;
    // The count goes when the last copy of the step does (answered or not).
    auto release = std::shared_ptr<void>(nullptr, [](void*) { liveWatchers.fetch_sub(1); });
    // The step outlives this call, so the form is captured by value, while the server is captured
    // by reference and must outlive the held reply. It uses the connection it is handed. Returning
    // a duration asks for another look after that time, and returning a Reply answers.
    reply.AnswerWhen(milliseconds(kLiveBatchMs),
                     [&server, form, held, id, version, release](Database& later) -> HeldReply::Step {
                         auto list = ReadLiveList(later, id);
                         bool given = std::chrono::steady_clock::now() - held >= milliseconds(kLongestHoldMs);
                         // A failed read does not wait either: it falls through to LiveBets, which
                         // reads again and reports the trouble if it lasts. After the longest hold
                         // the unchanged list is sent again.
                         if (list && list->version == version && !given)
                             return milliseconds(kLiveBatchMs);
                         return LiveBets(server, later, form);
                     });
}

Reply AviatorEndpoints::TopWins(const ServerContext& server, Database& database, const Form&)
{
    // The server's day, from midnight UTC.
    std::int64_t dayStart = server.NowMilliseconds() / 86'400'000 * 86'400'000;
    // The day is judged by settlement, so a bet placed before midnight and won after it counts for
    // the new day. Of equal wins, the one with the lower bet id comes first.
    Statement query = database.Prepare(
        "SELECT u.name, b.stake, b.payout, b.choice, b.round_id FROM game_bets b JOIN users u ON u.id = b.user_id "
        "WHERE b.game = 'aviator' AND b.state = 'settled' AND b.payout > 0 AND b.settled_at >= ?1 "
        "ORDER BY b.payout DESC, b.id LIMIT 10");
    // Whole division has cut off the time of day: a clock of 90,000,000 ms gives 1 × 86,400,000 as
    // the start.
    query.Bind(1, dayStart);
    Reply::Json wins = Reply::Json::array();
    for (;;) {
        auto step = query.Step();
        if (step == Statement::Result::Done)
            break;
        if (step == Statement::Result::Error)
            return Reply::ServerTrouble();
        auto at = AviatorGame::CashedOutAt(query.Text(3));
        wins.push_back({{"name", MaskedName(query.Text(0))},
                        {"stake", Money::FormatHundredths(query.Int(1))},
                        {"cash_out", at ? AviatorGame::MultiplierText(*at) : ""},
                        {"win", Money::FormatHundredths(query.Int(2))},
                        {"period_id", std::to_string(query.Int(4))}});
    }
    return Reply::Success("Top wins loaded").With("wins", std::move(wins));
}

Reply AviatorEndpoints::StartsIn(const ServerContext& server, Database& database, const Form&)
{
    if (!AviatorGame::CatchUp(server, database))
        return Reply::ServerTrouble();
    AviatorPeriod period;
    auto clock = DatabaseClock::Now(server, database);
    if (!clock || AviatorGame::Current(database, period) != Statement::Result::Row)
        return Reply::ServerTrouble();
    std::int64_t now = *clock;
    // "0" covers betting, the wait for take-off and the pause alike; a running flight has at least
    // "1.00".
    std::string flyAt = period.Flying(now) ? AviatorGame::MultiplierText(AviatorGame::MultiplierAt(period, now)) : "0";
    return Reply::Success("Period loaded")
        .With("time", std::to_string(FloorSeconds(period.startsAt, now)))
        .With("time_ms", now - period.startsAt)
        .With("period_id", std::to_string(period.id))
        .With("fly_at", flyAt)
        .With("takeoff_ms", period.takeoffAt - period.startsAt)
        .With("hash", period.hash)
        .ServerTime(now);
}

Reply AviatorEndpoints::CrashAt(const ServerContext& server, Database& database, const Form& form)
{
    auto named = NamedPeriod(server, database, form);
    if (auto* refusal = std::get_if<Reply>(&named))
        return *refusal;
    const AviatorPeriod& period = std::get<AviatorPeriod>(named);
    auto now = DatabaseClock::Now(server, database);
    if (!now)
        return Reply::ServerTrouble();
    // The crash point is stored as soon as betting has closed and the period is drawn, so the row
    // may already hold it during the flight. This check is what keeps it and the seed from being
    // sent early.
    if (!period.Crashed(*now))
        return Reply::Refusal("The flight is still under way")
            .With("status", "pending")
            .With("period_id", std::to_string(period.id));
    return Reply::Success("Crashed")
        .With("period_id", std::to_string(period.id))
        .With("crash_at", AviatorGame::MultiplierText(period.crashPoint))
        .With("hash", period.hash)
        .With("seed", period.seedHex);
}

void AviatorEndpoints::CrashAtHeld(const ServerContext& server, Database& database, const Form& form, HeldReply reply)
{
    auto named = NamedPeriod(server, database, form);
    const AviatorPeriod* period = std::get_if<AviatorPeriod>(&named);
    auto clock = DatabaseClock::Now(server, database);
    // Errors and finished flights go to CrashAt, which repeats the checks and words the reply.
    // Past this point the period exists and had not crashed.
    if (!period || !clock || period->Crashed(*clock)) {
        reply.Answer(CrashAt(server, database, form));
        return;
    }
    // Looked at again when the crash's signal comes, and by the server's
    // clock at the crash (plus the grace when the signal crosses instances;
    // at least every 100 ms, so a clock that is moved rather than running is
    // noticed); the answer goes by the database's clock, as the crash does.
    using std::chrono::milliseconds;
    // The length of the hold is measured on the steady clock, which does not jump when the wall
    // clock is adjusted. The server's clock is used only to plan the looks.
    const auto held = std::chrono::steady_clock::now();
    const std::int64_t heldAt = server.NowMilliseconds(), periodId = period->id;
    // The crash time exists once the period is drawn, after its betting.
    auto crashAt = std::make_shared<std::int64_t>(period->crashAt);
    const bool shared = server.wakeups && server.wakeups->Shared();
    // crashAt is shared by pointer because the lambdas are copied: once the step has learned the
    // crash time, dueAt and wait see it too.
    auto dueAt = [crashAt, shared] { return *crashAt + (shared ? kNoticeGraceMs : 0); };
    auto woken = std::make_shared<std::atomic<bool>>(false);
    auto wait = [&server, dueAt] {
        // The extra millisecond places the look just past the due time. A crash 40 ms away gives
        // 41, one 5 s away gives 100, one already past gives 1.
        return milliseconds(std::clamp<std::int64_t>(dueAt() - server.NowMilliseconds() + 1, 1, 100));
    };
    auto step = [&server, form, held, heldAt, crashAt, periodId, dueAt, woken, wait](Database& later) -> HeldReply::Step {
        AviatorPeriod drawn;
        // A period held during its betting has no crash time yet, so the row is read on each look
        // until it has been drawn. A failed read is simply tried again at the next look.
        if (*crashAt == AviatorPeriod::kNever && AviatorGame::Find(later, periodId, drawn) == Statement::Result::Row)
            *crashAt = drawn.crashAt;
        std::int64_t now = server.NowMilliseconds();
        auto waited = std::chrono::steady_clock::now() - held;
        // A clock that stood still while time passed is a test's: no waiting on it.
        bool stopped = now == heldAt && waited >= milliseconds(200);
        bool given = stopped || waited >= milliseconds(kLongestHoldMs);
        // The signal makes the look due at once, without the grace; the clock alone has to wait
        // for it when signals are shared.
        bool due = woken->load() || now >= dueAt();
        if (due) {
            // The server's clock may run ahead of the database's. If the database is still 30 ms
            // short of the crash, the next look comes after 31 ms, unless the hold is used up. A
            // clock that cannot be read counts as reached, and CrashAt then deals with it.
            std::int64_t databaseNow = DatabaseClock::Now(server, later).value_or(*crashAt);
            if (databaseNow < *crashAt && !given)
                return milliseconds(std::clamp<std::int64_t>(*crashAt - databaseNow + 1, 1, 100));
        }
        if (due || given)
            return CrashAt(server, later, form);
        return wait();
    };
    // The timed look is arranged before the signal is awaited, so the request is answered even if
    // no signal comes or the server has no wakeups.
    reply.AnswerWhen(wait(), step);
    if (server.wakeups)
        server.wakeups->Await(AviatorGame::kCrashChannel, period->id, [reply, step, woken] {
            // Set before the step is scheduled; otherwise the step could find the crash not yet
            // due and go back to waiting. The timed look may have answered already, hence the
            // check below.
            woken->store(true);
            if (!reply.Answered())
                reply.AnswerWhen(milliseconds(0), step);
        });
}

Reply AviatorEndpoints::Results(const ServerContext& server, Database& database, const Form&)
{
    if (!AviatorGame::CatchUp(server, database))
        return Reply::ServerTrouble();
    // The crash_at condition hides the flight under way, whose crash point is already stored, and
    // leaves out periods not yet drawn. The newest result comes first.
    Statement query = database.Prepare(
        "SELECT crash_point FROM aviator_periods WHERE crash_at <= ?1 ORDER BY period_id DESC LIMIT ?2");
    auto now = DatabaseClock::Now(server, database);
    if (!now)
        return Reply::ServerTrouble();
    query.Bind(1, *now).Bind(2, static_cast<std::int64_t>(AviatorGame::kPreviousResults));
    Reply::Json results = Reply::Json::array();
    for (;;) {
        auto step = query.Step();
        if (step == Statement::Result::Done)
            break;
        if (step == Statement::Result::Error)
            return Reply::ServerTrouble();
        results.push_back(AviatorGame::MultiplierText(query.Int(0)));
    }
    return Reply::Success("Results loaded").With("results", std::move(results));
}

Reply AviatorEndpoints::PlaceBet(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    // Checked before any stake is taken, because the contribution itself is added only after the
    // bet stands, too late to refuse it.
    if (auto refusal = Contributions::CheckBetField(form))
        return *refusal;

    std::string text;
    if (auto refusal = form.Read("amount", FieldKind::Amount, text))
        return Reply::Refusal(*refusal);
    auto chips = Money::ParseWholeChips(text);
    if (!chips)
        return Reply::Refusal("Enter a whole amount of chips");
    if (*chips == 0)
        return Reply::Refusal("Enter an amount greater than 0");

    auto panel = PanelField(form);
    if (!panel)
        return Reply::Refusal(kNoSuchPanel);

    // "0" or nothing arms no automatic cash-out; any other target is at
    // least 1.01x (one at 1.00x would win nothing).
    Reply::Json choice = Reply::Json::object();
    // Stored as text because PanelOf compares with the string "2"; a number 2 would be read back
    // as panel 1.
    choice["panel"] = std::to_string(*panel);
    const std::string* flee = form.Find("flee_condition");
    if (flee && !flee->empty()) {
        // Off is a plain zero ("0", "0.00"); "0.001" is a target, and too low.
        bool off = flee->find_first_not_of("0.") == std::string::npos;
        auto target = AviatorGame::ParseMultiplier(*flee);
        // ParseMultiplier rounds down to hundredths, so "1.009" becomes 100 and is refused as too
        // low. A lone "." passes the test for off but does not parse, so it is refused as well.
        if (!target || (!off && *target < AviatorGame::kLowestTarget))
            return Reply::Refusal("Enter an automatic cash-out of at least 1.01x, or none");
        // The parsed value is written back in one form, so "2.5" and "2.509" are both stored as
        // "2.50" and the bet pays at exactly that target.
        if (!off)
            choice["auto"] = AviatorGame::MultiplierText(*target);
    }

    auto named = NamedPeriod(server, database, form);
    if (auto* refusal = std::get_if<Reply>(&named))
        return *refusal;
    const AviatorPeriod& period = std::get<AviatorPeriod>(named);
    auto clock = DatabaseClock::Now(server, database);
    if (!clock)
        return Reply::ServerTrouble();
    std::int64_t now = *clock;
    // The next period is made as soon as the last one crashes, with its start after the pause, so
    // a client can name it before betting opens.
    if (now < period.startsAt)
        return Reply::Refusal("Betting has not opened yet");
    if (!period.Betting(now))
        return Reply::Refusal("Betting is closed");

    PlayerBet existing;
    // A first look without the lock, which answers a plain repeat early. It does not settle the
    // matter, since another request may place a bet right after it.
    auto before = FindBet(database, period.id, player.id, *panel, existing);
    if (before == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (before == Statement::Result::Row)
        return Reply::Refusal("Bet already placed");

    // Racing bets on one panel meet in the panel check under the write lock.
    std::int64_t stake = *chips * Money::kHundredthsPerChip;
    auto placed = Bets::Place(server, database, AviatorGame::kName, period.id, player.id, choice.dump(), stake,
                              AviatorGame::Limits(database, period.id, player.id, *panel));
    if (auto* refusal = std::get_if<Reply>(&placed))
        return *refusal;
    const PlacedBet& bet = std::get<PlacedBet>(placed);
    Reply reply = Reply::Success("Bet placed")
        .With("period_id", std::to_string(period.id))
        .With("panel", std::to_string(*panel))
        .With("bet_id", bet.id);
    // The bet is already placed here, so whatever comes of the contribution, the reply still
    // reports the bet.
    Contributions::AddFromBet(server, database, form, AviatorGame::kName, period.id, player.id, reply);
    return Balances::Name(reply, bet.balances);
}

Reply AviatorEndpoints::CashOut(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);

    auto panel = PanelField(form);
    if (!panel)
        return Reply::Refusal(kNoSuchPanel);
    const std::string* cashAt = form.Find("cash_at");
    // A missing cash_at ends in the same refusal as an unreadable one. Multipliers are in
    // hundredths, so 100 is 1.00x.
    auto asked = cashAt ? AviatorGame::ParseMultiplier(*cashAt) : std::nullopt;
    if (!asked || *asked < 100)
        return Reply::Refusal("Cash out at 1.00x or more");
    auto named = NamedPeriod(server, database, form);
    if (auto* refusal = std::get_if<Reply>(&named))
        return *refusal;
    const AviatorPeriod& period = std::get<AviatorPeriod>(named);

    // Opened after NamedPeriod, whose catching up runs transactions of its own. The refusals below
    // return without committing.
    Transaction transaction(database);
    if (!transaction.Began() || !database.LockPlayer(player.id))
        return Reply::ServerTrouble();
    // The clock is read under the player's lock, which every settlement of
    // the bet takes too, so none can come between the reading and the paying.
    auto clock = DatabaseClock::Now(server, database);
    if (!clock)
        return Reply::ServerTrouble();
    std::int64_t now = *clock;
    PlayerBet bet;
    auto step = FindBet(database, period.id, player.id, *panel, bet);
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (step == Statement::Result::Done)
        return Reply::Refusal("You have no bet in this round");
    if (!bet.open) {
        // Settled already: the same answer again, or the loss.
        auto at = AviatorGame::CashedOutAt(bet.choice);
        // An automatic cash-out settled while catching up ends here too, as does a client asking
        // twice. The payout comes from the row, so nothing is paid again. A bet without a recorded
        // cash-out was lost in the crash.
        if (!at || bet.payout <= 0)
            return Reply::Refusal(CrashedMessage(period));
        return CashedOut(period, bet, bet.payout, *at);
    }
    if (!period.Drawn() || now < period.takeoffAt)
        return Reply::Refusal("The flight has not taken off yet");
    // The flight may crash between catching up and taking the lock, leaving the bet still open. It
    // is refused here, and a later catch-up settles it as lost.
    if (period.Crashed(now))
        return Reply::Refusal(CrashedMessage(period));

    std::int64_t current = AviatorGame::MultiplierAt(period, now);
    // With the flight at 2.31x, a request for 2.00x pays 2.00x and one for 2.50x pays 2.31x.
    std::int64_t multiplier = std::min(*asked, current);
    // With the flight at 2.31x, a target of 2.00x pays 2.00x whatever was asked. With a target of
    // 3.00x, asking 2.50x still cashes out by hand at 2.31x, while asking 3.00x is refused and the
    // target stays armed.
    if (auto target = AviatorGame::AutoTarget(bet.choice)) {
        // An armed target the flight has passed was cashed out when reached.
        if (*target <= current)
            multiplier = *target;
        // A client whose flight runs ahead of this one asks for the target
        // early; the server pays it when its own flight gets there.
        else if (*asked >= *target)
            return Reply::Refusal("Your automatic cash-out at " + AviatorGame::MultiplierText(*target)
                                  + "x is armed");
    }
    auto settled = AviatorGame::CashOut(database, bet.id, bet.stake, bet.choice, multiplier, now);
    // Read inside the transaction and after the payment, so the balances include the win. If any
    // of the three conditions below fails, nothing is reported as paid.
    auto balances = Balances::Read(database, player.id);
    if (settled != Bets::Settled::Now || !balances || !transaction.Commit())
        return Reply::ServerTrouble();
    // Payout is the same function the settlement used, so the amounts agree: a stake of 1000
    // hundredths at 231 gives 1000 × 2 + 1000 × 31 / 100 = 2310.
    Reply reply = CashedOut(period, bet, AviatorGame::Payout(bet.stake, multiplier), multiplier);
    return Balances::Name(reply, *balances);
}

}  // namespace gameserver
