// Keyed requests: repeats, at once or later, get the first reply and act once;
// requests without a session are keyed by their phone.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "ServerHarness.h"
#include "db/Database.h"

namespace servertest {
namespace {

// Fixture that adds a way to send a request with an idempotency key of the test's choosing.
class Idempotency : public ServerHarness {
protected:
    // Writes the headers by hand, each ended by CRLF. Without a token the Authorization header is
    // left out altogether, which makes the request one without a session.
    HttpReply Keyed(const std::string& path, const Fields& fields, const std::string& key, const std::string& token = "")
    {
        std::string headers = "Content-Type: application/x-www-form-urlencoded\r\n";
        if (!token.empty())
            headers += "Authorization: Bearer " + token + "\r\n";
        headers += "Idempotency-Key: " + key + "\r\n";
        return PostWithHeaders(path, UrlEncode(fields), headers);
    }
};

TEST_F(Idempotency, IdenticalRequestsAtOnceAllGetTheFirstReplyAndActOnce)
{
    HttpReply login = Login(kDemoPhone, kDemoPassword);
    std::string id = login.json["data"].value("id", "");
    std::string token = login.json.value("token", "");
    constexpr int kCopies = 16;
    // Two keys, one after the other: the second batch has the same fields as the first but must
    // count as a new request.
    for (const char* key : {"same-0001", "same-0002"}) {
        std::vector<HttpReply> replies(kCopies);
        std::vector<std::thread> senders;
        for (int i = 0; i < kCopies; ++i)
            senders.emplace_back([&, i] {
                // Each thread writes only its own slot of the presized vector.
                replies[i] = Keyed("Wallet/wallet_to_freeze", {{"userid", id}, {"amount", "100"}}, key, token);
            });
        for (auto& sender : senders)
            sender.join();
        // Checked first, because sixteen identical errors would also pass the comparison of bodies
        // below.
        ASSERT_EQ(replies[0].json.value("status", ""), "success") << replies[0].body;
        for (const HttpReply& reply : replies) {
            EXPECT_EQ(reply.status, 200);
            EXPECT_EQ(reply.body, replies[0].body);
        }
    }
    // 32 requests with two keys move 100 chips twice, stored as 20000 hundredths.
    EXPECT_EQ(StoredBalances(id).freeze, 20000) << "one transfer per key";
    // 0 is not a real HTTP status, so a row left with it would be a key without a finished reply.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM idempotent_replies WHERE http_status = 0"), "0");
}

TEST_F(Idempotency, ARepeatWhileTheFirstWaitsIsHeldForTheFirstReply)
{
    HttpReply login = Login(kDemoPhone, kDemoPassword);
    std::string id = login.json["data"].value("id", "");
    std::string token = login.json.value("token", "");
    // The key is fixed inside the lambda, so every call is a repeat of the same request.
    auto transfer = [&] {
        return Keyed("Wallet/wallet_to_freeze", {{"userid", id}, {"amount", "100"}}, "held-0001", token);
    };
    // Another writer holds the write lock, so the first request waits inside
    // its transaction while the repeats arrive.
    std::string error;
    // A second connection to the server's own database, so its transaction competes with the
    // server's writes.
    auto writer = gameserver::Database::Open(config.DatabaseTarget(), error);
    ASSERT_TRUE(writer) << error;
    std::vector<std::future<HttpReply>> replies;
    {
        // The lock lasts until the end of this block, so the checks that need the first request to
        // be stuck must stay inside it.
        gameserver::Transaction hold(*writer);
        ASSERT_TRUE(hold.Began());
        replies.push_back(std::async(std::launch::async, transfer));
        // Gives the first request time to reach the lock, so that the later ones arrive as
        // repeats. The second pause lets those repeats reach the server.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int i = 0; i < 5; ++i)
            replies.push_back(std::async(std::launch::async, transfer));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The repeats wait without a worker each: other requests are answered.
        EXPECT_EQ(Post("wallet", {{"phone", kDemoPhone}}, token).json.value("status", ""), "success");
    }
    // The replies are collected only after the lock is released. Waiting for them inside the block
    // would never end, as they need that lock.
    std::vector<HttpReply> answered;
    for (auto& reply : replies)
        answered.push_back(reply.get());
    ASSERT_EQ(answered[0].json.value("status", ""), "success") << answered[0].body;
    for (const HttpReply& reply : answered)
        EXPECT_EQ(reply.body, answered[0].body);
    // Six requests, one transfer of 100 chips.
    EXPECT_EQ(StoredBalances(id).freeze, 10000);
}

TEST_F(Idempotency, RequestsWithoutASessionAreKeyedByTheirPhone)
{
    const std::string phone = "9000000077";
    HttpReply first = Keyed("Auth/send_otp", {{"phone", phone}}, "code-1");
    ASSERT_EQ(first.json.value("status", ""), "success") << first.body;
    HttpReply resent = Keyed("Auth/send_otp", {{"phone", phone}}, "code-1");
    EXPECT_EQ(resent.body, first.body) << "a re-send is not told to wait";
    {
        // The messages are recorded while the server handles requests, so reading them needs the
        // lock.
        std::lock_guard lock(smsMutex);
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [&](auto& m) { return m.first == phone; }), 1);
    }
    // Only a new key reaches the waiting rule. The repeat above got its stored reply before that
    // rule could apply.
    EXPECT_NE(Keyed("Auth/send_otp", {{"phone", phone}}, "code-2").json.value("message", "").find("Please wait"),
              std::string::npos)
        << "a new key is a new request";
    EXPECT_EQ(Keyed("Auth/send_otp", {{"phone", "9000000078"}}, "code-1").json.value("status", ""), "success")
        << "the same key for another phone is another request";

    // Uses the code that was really sent, so this also depends on the earlier send having
    // succeeded.
    Fields registration = {{"name", "Player 77"}, {"phone", phone}, {"password", "Kettle-Marble-42"},
                           {"invite_code", ""},   {"otp", LastCodeSentTo(phone)}};
    HttpReply registered = Keyed("Auth/register", registration, "join-1");
    ASSERT_EQ(registered.json.value("status", ""), "success") << registered.body;
    EXPECT_EQ(Keyed("Auth/register", registration, "join-1").body, registered.body);
    // With a new key the same registration is carried out again and finds the phone taken, which
    // shows that the repeat of join-1 was answered from the stored reply.
    EXPECT_EQ(Keyed("Auth/register", registration, "join-2").json.value("message", ""),
              "This phone number is already registered");
}

}  // namespace
}  // namespace servertest
