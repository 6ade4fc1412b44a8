#pragma once

/*
 * Referrals: what a referrer earns from the players who registered with
 * their invite code (`users.invited_by`, set once at registration).
 *
 * Earnings are rows of `referral_earnings`, each with a source that can earn
 * only once: the referred player's first credited deposit (a share of it,
 * setting `referral_deposit_share_percent`), and each level of
 * `referral_levels` that the direct team reaches (recorded when the referrer's
 * figures or the ranking are next read, dated when the member who completed
 * the level registered, so registration needs no hook). Unclaimed earnings are the
 * "current" bonus; a claim marks them paid and credits their sum to the
 * bonus balance in the same transaction.
 *
 * The deposit hook runs inside the caller's transaction and returns false
 * only on a database failure, after which the caller rolls back.
 */

#include <cstdint>
#include <string>

namespace gameserver {

class Database;
class Form;
class Reply;
struct ServerContext;

class Referrals {
public:
    // Call inside the transaction that credits a deposit of `playerId`. The
    // first credited deposit of a referred player earns their referrer the
    // share; any later one earns nothing.
    static bool OnDepositCredited(Database& database, std::int64_t playerId, std::int64_t amountHundredths,
                                  std::int64_t now);
    // Team list page size.
    static constexpr std::int64_t kTeamPage = 50;
    // Most rows any record list returns.
    static constexpr std::int64_t kRecordCap = 100;
    // Referrers on the ranking.
    static constexpr std::int64_t kRankSize = 20;

    // Endpoints.
    static Reply Summary(const ServerContext& server, Database& database, const Form& form);
    static Reply Team(const ServerContext& server, Database& database, const Form& form);
    static Reply Ranking(const ServerContext& server, Database& database, const Form& form);
    static Reply AllRecords(const ServerContext& server, Database& database, const Form& form);
    static Reply RecentRecords(const ServerContext& server, Database& database, const Form& form);
    static Reply Claim(const ServerContext& server, Database& database, const Form& form);
    static Reply InvitationText(const ServerContext& server, Database& database, const Form& form);
    static Reply Levels(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
