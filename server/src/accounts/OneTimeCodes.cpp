/*
 * Issues codes within rate limits and later checks them, with the otp_codes table as the only
 * state. Issue counts the table's recent rows, so each stored code is also the record the limits
 * are measured by; Withdraw deletes a row and thereby gives the allowance back. Consume looks only
 * at the phone's newest row and marks it used on a match or after too many misses.
 */
#include "accounts/OneTimeCodes.h"

#include "db/Database.h"
#include "base/Secrets.h"

namespace gameserver {

namespace {

// Mixing in the phone gives the same six digits a different digest for each phone, so a stored
// digest matches only with the phone it was issued for.
std::string CodeDigest(std::string_view phone, std::string_view code)
{
    std::string text(phone);
    text.push_back(':');
    text.append(code);
    return Secrets::Digest(text);
}

}  // namespace

OneTimeCodes::Outcome OneTimeCodes::Issue(Database& database, std::string_view phone, std::string_view peer,
                                          Limits limits, std::int64_t now, std::string& code,
                                          std::int64_t& waitSeconds)
{
    Transaction transaction(database);
    // The lock is named after the phone and taken before counting, so two requests for one phone
    // cannot both pass on the same count.
    if (!transaction.Began() || !database.LockName("otp:" + std::string(phone)))
        return Outcome::Failed;

    Statement recent = database.Prepare(
        "SELECT COUNT(*), COALESCE(MAX(issued_at), 0) FROM otp_codes WHERE phone = ?1 AND issued_at > ?2");
    recent.Bind(1, phone).Bind(2, now - 3600);
    if (recent.Step() != Statement::Result::Row)
        return Outcome::Failed;
    std::int64_t count = recent.Int(0);
    std::int64_t latest = recent.Int(1);
    // With no rows the query yields 0 for the latest time, hence the count test. A code issued 20
    // seconds ago gives a wait of 60 - 20 = 40.
    if (count > 0 && now - latest < kMinimumIntervalSeconds) {
        waitSeconds = kMinimumIntervalSeconds - (now - latest);
        return Outcome::TooSoon;
    }
    if (count >= kMaxPerHour)
        return Outcome::TooMany;

    Statement fromPeer = database.Prepare("SELECT COUNT(*) FROM otp_codes WHERE peer = ?1 AND issued_at > ?2");
    fromPeer.Bind(1, peer).Bind(2, now - 3600);
    if (fromPeer.Step() != Statement::Result::Row)
        return Outcome::Failed;
    // Requests without a known address skip this limit; otherwise they would all share the count
    // of the empty address.
    if (!peer.empty() && fromPeer.Int(0) >= limits.perAddressPerHour)
        return Outcome::AddressBusy;
    Statement lastMinute = database.Prepare("SELECT COUNT(*) FROM otp_codes WHERE issued_at > ?1");
    lastMinute.Bind(1, now - 60);
    if (lastMinute.Step() != Statement::Result::Row)
        return Outcome::Failed;
    if (lastMinute.Int(0) >= limits.perMinute)
        return Outcome::ServerBusy;

    // Rows are kept for a day, well beyond the hour the limits look back on, so the sweep never
    // lowers a count.
    Statement sweep = database.Prepare("DELETE FROM otp_codes WHERE phone = ?1 AND issued_at <= ?2");
    sweep.Bind(1, phone).Bind(2, now - 24 * 3600);
    if (!sweep.Run())
        return Outcome::Failed;

    code = Secrets::RandomDigits(6);
    Statement insert = database.Prepare(
        "INSERT INTO otp_codes(phone, code_hash, issued_at, expires_at, peer) VALUES(?1, ?2, ?3, ?4, ?5)");
    insert.Bind(1, phone).BindBlob(2, CodeDigest(phone, code)).Bind(3, now).Bind(4, now + kLifetimeSeconds).Bind(5, peer);
    if (!insert.Run() || !transaction.Commit())
        return Outcome::Failed;
    return Outcome::Issued;
}

bool OneTimeCodes::Withdraw(Database& database, std::string_view phone, std::int64_t issuedAt)
{
    // Codes of one phone are at least a minute apart, so phone and issue time name a single row. A
    // code already used stays and keeps counting.
    Statement drop = database.Prepare("DELETE FROM otp_codes WHERE phone = ?1 AND issued_at = ?2 AND used_at IS NULL");
    drop.Bind(1, phone).Bind(2, issuedAt);
    return drop.Run();
}

OneTimeCodes::Check OneTimeCodes::Consume(Database& database, std::string_view phone, std::string_view code,
                                          std::int64_t now)
{
    Statement newest = database.Prepare(
        "SELECT id, code_hash, expires_at, attempts, used_at IS NOT NULL FROM otp_codes WHERE phone = ?1 "
        "ORDER BY id DESC LIMIT 1");
    newest.Bind(1, phone);
    auto found = newest.Step();
    if (found == Statement::Result::Error)
        return Check::Failed;
    if (found == Statement::Result::Done)
        return Check::NoCode;
    std::int64_t id = newest.Int(0);
    std::string digest = newest.Blob(1);
    std::int64_t expiresAt = newest.Int(2);
    std::int64_t attempts = newest.Int(3);
    bool used = newest.Int(4) != 0;

    // A match and the last allowed miss both set used_at; the miss count tells them apart. A code
    // accepted after four misses has attempts 4 and reports Used.
    if (used)
        return attempts >= kMaxWrongAttempts ? Check::Voided : Check::Used;
    // The end is exclusive: a code issued at 1000 works at 1299 and is expired at 1300.
    if (now >= expiresAt)
        return Check::Expired;
    if (!Secrets::EqualInConstantTime(digest, CodeDigest(phone, code))) {
        // The fifth miss spends the code, so it can no longer be guessed.
        Statement miss = database.Prepare(
            "UPDATE otp_codes SET attempts = attempts + 1, "
            "used_at = CASE WHEN attempts + 1 >= ?2 THEN ?3 ELSE NULL END WHERE id = ?1");
        // Both expressions read the old count: with 4 stored, this miss stores 5 and sets used_at.
        // It still reports Wrong; the next try reports Voided.
        miss.Bind(1, id).Bind(2, kMaxWrongAttempts).Bind(3, now);
        return miss.Run() ? Check::Wrong : Check::Failed;
    }
    Statement spend = database.Prepare("UPDATE otp_codes SET used_at = ?2 WHERE id = ?1");
    spend.Bind(1, id).Bind(2, now);
    return spend.Run() ? Check::Accepted : Check::Failed;
}

const char* OneTimeCodes::Describe(Check check)
{
    switch (check) {
    case Check::Accepted:
        return "OTP accepted";
    case Check::NoCode:
        return "Request an OTP for this phone number first";
    case Check::Expired:
        return "The OTP has expired, please request a new one";
    case Check::Used:
        return "The OTP was already used, please request a new one";
    case Check::Wrong:
        return "Incorrect OTP";
    case Check::Voided:
        return "Too many wrong attempts, please request a new OTP";
    case Check::Failed:
        // Failed leaves the switch for the general message at the end.
        break;
    }
    return "The server is busy, please try again";
}

}  // namespace gameserver
