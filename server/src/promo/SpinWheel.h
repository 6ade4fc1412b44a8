#pragma once

/*
 * SpinWheel: the prizes of the bonus wheel and the crediting of a spin's prize.
 *
 * The sector prizes are the setting `spin.prizes` (whole chips, comma
 * separated, in wheel order). The device turns the wheel and reports the prize
 * it landed on; the server credits the bonus balance only with an amount that
 * is one of the current prizes, and at most once per free-spin interval
 * (`spin.interval_seconds`, 3 hours) per player: the row of `spin_players` is
 * moved on by a conditional upsert in the same transaction as the credit and
 * its ledger row, so racing reports credit once.
 */

#include <cstdint>
#include <vector>

namespace gameserver {

class Database;
class Form;
class Reply;
struct ServerContext;

class SpinWheel {
public:
    static constexpr std::int64_t kDefaultIntervalSeconds = 3 * 3600;

    static Reply Values(const ServerContext& server, Database& database, const Form& form);
    static Reply Win(const ServerContext& server, Database& database, const Form& form);

    // The sector prizes in whole chips, in wheel order (malformed entries of
    // the setting are left out).
    static std::vector<std::int64_t> Prizes(Database& database);
};

}  // namespace gameserver
