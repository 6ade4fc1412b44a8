/*
 * Counts failed logins in one table, with separate rows for a phone and for a client address, told
 * apart by a prefix on the key. WaitFor is the check before an attempt, and RecordFailure or
 * RecordSuccess reports how it ended. All state lives in login_failures, so counts and waits are
 * read back from the database on each call.
 */
#include "accounts/LoginThrottle.h"

#include <algorithm>

#include "db/Database.h"
#include "gameserver/ServerConfig.h"

namespace gameserver {

namespace {

constexpr std::int64_t kForgetAfterSeconds = 24 * 3600;

std::string PhoneSubject(std::string_view phone) { return "phone:" + std::string(phone); }
std::string PeerSubject(std::string_view peer) { return "peer:" + std::string(peer); }

// Adds one failure to a subject and, from the allowance on, moves its blocked_until. False means a
// statement failed.
bool Count(Database& database, const ServerConfig& config, const std::string& subject, std::int64_t allowance,
           std::int64_t now)
{
    std::int64_t failures = 0;
    {
        Statement upsert = database.Prepare(
            "INSERT INTO login_failures(subject, failures, blocked_until, updated_at) VALUES(?1, 1, 0, ?2) "
            "ON CONFLICT(subject) DO UPDATE SET failures = CASE WHEN login_failures.updated_at < ?2 - ?3 THEN 1 "
            "ELSE login_failures.failures + 1 "
            "END, updated_at = ?2 RETURNING failures");
        // A row last touched more than a day before now restarts at 1 rather than adding to the
        // old count.
        upsert.Bind(1, subject).Bind(2, now).Bind(3, kForgetAfterSeconds);
        if (upsert.Step() != Statement::Result::Row)
            return false;
        failures = upsert.Int(0);
        // The second Step runs the statement to its end after the RETURNING row has been read.
        if (upsert.Step() == Statement::Result::Error)
            return false;
    }
    if (failures < allowance)
        return true;
    // With an allowance of 5, a first wait of 30 and a longest of 900, failure 5 waits 30 seconds,
    // failure 6 waits 60 and failure 7 waits 120. The cap of 30 keeps the shift bounded however
    // long the failures go on.
    std::int64_t doublings = std::min<std::int64_t>(failures - allowance, 30);
    std::int64_t wait = std::min(config.loginFirstWaitSeconds << doublings, config.loginMaxWaitSeconds);
    Statement block = database.Prepare("UPDATE login_failures SET blocked_until = ?2 WHERE subject = ?1");
    block.Bind(1, subject).Bind(2, now + wait);
    return block.Run();
}

}  // namespace

std::optional<std::int64_t> LoginThrottle::WaitFor(Database& database, std::string_view phone, std::string_view peer,
                                                   std::int64_t now)
{
    Statement query = database.Prepare(
        "SELECT COALESCE(MAX(blocked_until), 0) FROM login_failures WHERE subject IN (?1, ?2)");
    query.Bind(1, PhoneSubject(phone)).Bind(2, PeerSubject(peer));
    if (query.Step() != Statement::Result::Row)
        return std::nullopt;
    // The later of the two blocks decides. A missing row or a block already past gives 0.
    return std::max<std::int64_t>(0, query.Int(0) - now);
}

bool LoginThrottle::RecordFailure(Database& database, const ServerConfig& config, std::string_view phone,
                                  std::string_view peer, std::int64_t now)
{
    // A setting of zero or less acts as 1, so the first failure already sets a wait.
    std::int64_t allowance = std::max(1, config.loginFailuresAllowed);
    if (!Count(database, config, PhoneSubject(phone), allowance, now))
        return false;
    // An unknown address is not counted, or players without one would share a single row.
    return peer.empty() || Count(database, config, PeerSubject(peer), allowance * kAddressAllowanceFactor, now);
}

bool LoginThrottle::RecordSuccess(Database& database, std::string_view phone)
{
    // The address row stays, so one good login does not wipe failures made on other phones.
    Statement clear = database.Prepare("DELETE FROM login_failures WHERE subject = ?1");
    clear.Bind(1, PhoneSubject(phone));
    return clear.Run();
}

std::string LoginThrottle::WaitMessage(std::int64_t seconds)
{
    // Minutes round up so the player is not told to return early: 121 seconds reads as 3 minutes,
    // 119 stays in seconds.
    std::string amount = seconds >= 120 ? std::to_string((seconds + 59) / 60) + " minutes"
                                        : std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    return "Too many failed logins, please try again in " + amount;
}

}  // namespace gameserver
