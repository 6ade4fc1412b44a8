#pragma once

/*
 * DailyBonus: a seven-day calendar of bonuses on the server's calendar days.
 *
 * A player's streak is read from their claims: after a claim yesterday the
 * next day of the streak is claimable today; a missed day, or a finished
 * seventh day, starts a new week at day 1. A day's id is its calendar day
 * number, so an id from yesterday's calendar is stale today. A claim credits
 * the bonus balance in one transaction with its ledger row; the claim row is
 * unique per player and calendar day, so concurrent claims credit once.
 *
 * Day states on the calendar: "0" claimable today, "1" claimed in this
 * streak, "2" later.
 */

namespace gameserver {

class Database;
class Form;
class Reply;
struct ServerContext;

class DailyBonus {
public:
    static Reply Calendar(const ServerContext& server, Database& database, const Form& form);
    static Reply Claim(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
