#pragma once

/*
 * OneTimeCodes: the six-digit codes that confirm registration, password reset
 * and phone binding.
 *
 * A code lives five minutes and confirms one request. A phone gets at most one
 * code a minute and five an hour; a client address gets a few an hour whatever
 * the phones, and the whole server a budget a minute, so nobody can send SMS
 * to a list of phones at our expense. Only the newest code of a phone counts, and
 * five wrong guesses void it, so a code cannot be found by trying. Codes are
 * stored as digests of phone and code.
 */

#include <cstdint>
#include <string>
#include <string_view>

namespace gameserver {

class Database;

class OneTimeCodes {
public:
    static constexpr std::int64_t kLifetimeSeconds = 5 * 60;
    static constexpr std::int64_t kMinimumIntervalSeconds = 60;
    static constexpr int kMaxPerHour = 5;
    static constexpr int kMaxWrongAttempts = 5;

    struct Limits {
        int perAddressPerHour;
        int perMinute;
    };
    enum class Outcome { Issued, TooSoon, TooMany, AddressBusy, ServerBusy, Failed };
    // Runs its own transaction; on Issued `code` holds the new code, on
    // TooSoon `waitSeconds` says how long until the next one. `peer` is the
    // client address the code was asked from.
    static Outcome Issue(Database& database, std::string_view phone, std::string_view peer, Limits limits,
                         std::int64_t now, std::string& code, std::int64_t& waitSeconds);
    // Takes back a code that could not be sent, so the player may ask again.
    static bool Withdraw(Database& database, std::string_view phone, std::int64_t issuedAt);

    enum class Check { Accepted, NoCode, Expired, Used, Wrong, Voided, Failed };
    // Checks `code` against the newest code of `phone` and spends it when it
    // matches; a miss is counted. Runs inside the caller's transaction, which
    // the caller commits also on a miss so that the count sticks.
    static Check Consume(Database& database, std::string_view phone, std::string_view code, std::int64_t now);
    static const char* Describe(Check check);
};

}  // namespace gameserver
