/*
 * Checks the key header that lets a server recognise a repeated request. One test builds requests
 * directly and looks at which endpoints get a key; the other sends them through a scripted
 * transport and counts how often each goes out.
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
        {&GameAPIs::noticeAndHotAPi, false},  {&GameAPIs::loginAPi, true},
        {&GameAPIs::getOtpAPi, true},
        {&GameAPIs::timerApi, false},
    };
    // Shared by all the cases, so a key repeated between two endpoints fails as well as one
    // repeated between two presses.
    std::set<std::string> keys;
    for (const Case& c : cases) {
        for (int press = 0; press < 2; ++press) {
            platform::HttpRequest request = ServerRequest::MakePost(*c.url, Form());
            const std::string* key = request.FindHeader(IdempotentRequests::kHeader);
            EXPECT_EQ(key != nullptr, c.keyed) << *c.url;
            if (!key) continue;
            EXPECT_EQ(key->size(), 36u);
            EXPECT_TRUE(keys.insert(*key).second) << "each action gets a new key: " << *c.url;
        }
    }
    // The path alone does not decide: an address on another host gets no key.
    EXPECT_FALSE(IdempotentRequests::ChangesState("https://elsewhere.test/Wallet/wallet_to_freeze"))
        << "only the game server's own endpoints";
}

// The url is taken by value so that the coroutine owns it across the suspension. ended separates a
// request that finished without a body from one still running, since body is empty in both.
platform::Task<> PostOnce(Screen* self, std::string url, std::optional<std::string>* body, bool* ended) {
    *body = co_await ServerRequest::Post(*self, std::move(url), Form());
    *ended = true;
}

TEST(IdempotentRequests, AKeyedRequestWithoutAnAnswerGoesOnceMoreWithItsKey) {
    using platform::HttpOutcome;
    using platform::HttpResponse;
    struct Case {
        const char* what;
        const std::string* url;
        std::vector<HttpResponse> replies;
        int sent;
        bool answered;
    };
    // Only a keyed request that got no answer is repeated, and just once. A 503 is an answer, so
    // it is sent once although it yields no body; an unkeyed request is not repeated, as nothing
    // would mark the second as the same action.
    const Case cases[] = {
        {"keyed, no answer, then the reply", &GameAPIs::walletToFreezAPi,
         {HttpResponse::Failure(HttpOutcome::ConnectionError, "reset"), HttpResponse::Success("{}")}, 2, true},
        {"keyed, no answer twice", &GameAPIs::withDrawAPi,
         {HttpResponse::Failure(HttpOutcome::ConnectionError, "reset"),
          HttpResponse::Failure(HttpOutcome::ConnectionError, "reset")}, 2, false},
        {"keyed, an error status is an answer", &GameAPIs::placeBettingAPi, {HttpResponse::HttpError(503)}, 1, false},
        {"not keyed", &GameAPIs::walatandchipsAPi, {HttpResponse::Failure(HttpOutcome::ConnectionError, "reset")}, 1,
         false},
    };
    for (const Case& c : cases) {
        NetFixture f;
        for (const HttpResponse& reply : c.replies) f.transport->QueueReply(reply);
        std::optional<std::string> body;
        bool ended = false;
        f.screen->StartTask(PostOnce(f.screen, *c.url, &body, &ended));
        // Allows up to 60 frames, as the repeat needs its own round through the transport.
        f.Settle(60);
        ASSERT_TRUE(ended) << c.what;
        EXPECT_EQ(body.has_value(), c.answered) << c.what;
        const auto& sent = f.transport->Requests();
        ASSERT_EQ(static_cast<int>(sent.size()), c.sent) << c.what;
        if (sent.size() == 2) {
            const std::string* first = sent[0].request.FindHeader(IdempotentRequests::kHeader);
            const std::string* second = sent[1].request.FindHeader(IdempotentRequests::kHeader);
            ASSERT_TRUE(first && second) << c.what;
            // A new key here would make the repeat look like a second action, for instance a
            // second transfer.
            EXPECT_EQ(*first, *second) << c.what << ": the repeat carries the same key";
        }
    }
}

} // namespace
} // namespace nettest
