/*
 * Decides by exact path whether a request needs an idempotency key, and makes the keys. The base
 * address comes from GameAPIs, so before Configure has set it no request counts as state-changing.
 */
#include "net/IdempotentRequests.h"

#include "net/GameAPIs.h"
#include "platform/std/Guid.h"
#include "platform/std/Random.h"

#include <array>

namespace {

// The size is written out, so it has to be raised with each added entry; one entry too many does
// not compile.
constexpr std::array<std::string_view, 23> kStateChangingPaths = {
    "Auth/send_otp",
    "Auth/register",
    "auth/login",
    "user/forgot_pass",
    "user/profile",
    "Auth/bound_number",
    "Wallet/wallet_to_freeze",
    "Wallet/freeze_to_wallet",
    "Wallet/deposit",
    "Wallet/withdraw",
    "Daily_bonus/claim_amount",
    "Reffer_earn/claim_bonus",
    "Wallet/spin_winning",
    "promo/spin",
    "tournament/register",
    "dragon_tiger/place_bet",
    "dragon_tiger/cancel_bet",
    "Aviator/place_bet",
    "Aviator/cash_out",
    "Funtarget/place_bet",
    "Gateway/check_transaction",
    "player/limits",
    "player/self_exclude",
};

} // namespace

bool IdempotentRequests::ChangesState(std::string_view url) {
    const std::string& base = GameAPIs::baseUrl;
    // The url must be longer than the base, which leaves a non-empty path. "Wallet/withdraw" then
    // matches, but "wallet/withdraw" or "Wallet/withdraw?x=1" does not.
    if (base.empty() || url.size() <= base.size() || url.substr(0, base.size()) != base) return false;
    std::string_view path = url.substr(base.size());
    for (std::string_view entry : kStateChangingPaths)
        if (entry == path) return true;
    return false;
}

std::string IdempotentRequests::NewKey() {
    // Requests are made on the main thread only.
    static platform::Random random;
    return platform::Guid::NewGuid(random).ToString();
}
