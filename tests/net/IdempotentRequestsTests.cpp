/*
 * Builds POST requests for a table of endpoints and looks for the idempotency header on each,
 * without sending anything. The keys found go into one set shared by the whole table, so
 * uniqueness is checked across endpoints as well as across repeated presses.
 */
#include "NetFixture.h"

#include "net/IdempotentRequests.h"
#include "net/ServerRequest.h"

#include <gtest/gtest.h>

#include <set>

namespace nettest {
namespace {

TEST(IdempotentRequests, EveryStateChangingRequestCarriesAFreshKeyAndOthersNone) {
    NetFixture f;
    struct Case {
        const std::string* url;
        bool keyed;
    };
    const Case cases[] = {
        {&GameAPIs::walletToFreezAPi, true},  {&GameAPIs::freezToWalletAPi, true},
        {&GameAPIs::updateProfileAPi, true},  {&GameAPIs::placeBettingAPi, true},
        {&GameAPIs::aviatorCashOutApi, true}, {&GameAPIs::withDrawAPi, true},
        {&GameAPIs::bounsClaimAPi, true},     {&GameAPIs::walatandchipsAPi, false},
        {&GameAPIs::noticeAndHotAPi, false},  {&GameAPIs::loginAPi, false},
        {&GameAPIs::timerApi, false},
    };
    // Seven keyed endpoints pressed twice must leave 14 different keys here.
    std::set<std::string> keys;
    for (const Case& c : cases) {
        for (int press = 0; press < 2; ++press) {
            platform::HttpRequest request = ServerRequest::MakePost(*c.url, Form());
            const std::string* key = request.FindHeader(IdempotentRequests::kHeader);
            EXPECT_EQ(key != nullptr, c.keyed) << *c.url;
            // Endpoints without a key stop here, before the null pointer would be dereferenced.
            if (!key) continue;
            EXPECT_EQ(key->size(), 36u);
            EXPECT_TRUE(keys.insert(*key).second) << "each action gets a new key: " << *c.url;
        }
    }
    // The path looks like a wallet endpoint, but the host differs from the configured base, so it
    // must not match.
    EXPECT_FALSE(IdempotentRequests::ChangesState("https://elsewhere.test/Wallet/wallet_to_freeze"))
        << "only the game server's own endpoints";
}

} // namespace
} // namespace nettest
