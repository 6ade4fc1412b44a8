/*
 * Joins the schema steps of several areas into one table, which Steps exposes as a read-only view.
 * Each entry holds a step name, a schema constant and either a seeding function or nullptr.
 */
#include "service/ServerSchema.h"

#include "db/SeedData.h"
#include "payments/PaymentsSchema.h"
#include "promo/PromoSchema.h"
#include "protection/ProtectionSchema.h"

namespace gameserver {

namespace {

// The order is the run order, not a grouping by area: promo-2 follows protection-1. A new step
// therefore belongs at the end.
const SchemaStep kSteps[] = {
    {"core-1", Schema::kVersion1, &SeedData::Insert},
    {"promo-1", PromoSchema::kTables, &PromoSchema::Seed},
    {"accounts-2", Schema::kAccounts2, nullptr},
    {"games-1", Schema::kGames1, nullptr},
    {"dragontiger-1", Schema::kDragonTiger1, nullptr},
    {"aviator-1", Schema::kAviator1, nullptr},
    {"payments-1", PaymentsSchema::kSql, &PaymentsSchema::Seed},
    {"payments-2", PaymentsSchema::kOperatorSql, nullptr},
    {"protection-1", ProtectionSchema::kTables, nullptr},
    {"promo-2", PromoSchema::kSpinAndTournaments, &PromoSchema::SeedTournaments},
    {"games-2", Schema::kGames2, nullptr},
    {"balances-1", Schema::kBalances1, nullptr},
    {"promo-3", PromoSchema::kSpinDraws, nullptr},
    {"accounts-3", Schema::kAccounts3, nullptr},
    {"fairness-1", Schema::kFairness1, nullptr},
    {"fairness-2", Schema::kFairness2, nullptr},
    {"fairness-3", Schema::kFairness3, nullptr},
};

}  // namespace

std::span<const SchemaStep> ServerSchema::Steps()
{
    // The span points into a static array, so it stays valid after the call.
    return kSteps;
}

}  // namespace gameserver
