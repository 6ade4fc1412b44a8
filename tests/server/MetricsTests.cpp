/*
 * Checks what the server reports about itself: the text of its metrics endpoint and the lines it
 * logs to stderr. The MetricsEndpoint tests send requests through the harness, then fetch the
 * metrics or capture the log and pick single lines out with LineOf. The remaining tests need no
 * running server and call Console, Metrics and the histogram directly. Counters are read after the
 * requests they count, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "ServerHarness.h"
#include "base/Console.h"
#include "service/Metrics.h"

namespace servertest {
namespace {

using gameserver::Metrics;

class MetricsEndpoint : public ServerHarness {};

// The line of `text` that starts with `prefix`, or empty.
std::string LineOf(const std::string& text, const std::string& prefix)
{
    // Returns the first match without its newline. Only the start is compared, so callers end a
    // metric name with a space or a full label set to keep a longer name from matching.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.starts_with(prefix))
            return line;
        // Needed for a last line without a newline: end + 1 would wrap round to 0 and the search
        // would start over for ever.
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return "";
}

TEST_F(MetricsEndpoint, CountsAnsweredRequestsByEndpointWithTheirLatencies)
{
    for (int i = 0; i < 3; ++i)
        Post("game_settings/games", {});
    Post("no/such/endpoint", {});
    Post("another/unknown", {});
    Post("tournament/details/7", {});
    Post("tournament/details/8", {});
    HttpReply metrics = Get("metrics");
    ASSERT_EQ(metrics.status, 200);
    const std::string& text = metrics.body;
    EXPECT_EQ(LineOf(text, "gameserver_request_seconds_count{endpoint=\"game_settings/games\"}"),
              "gameserver_request_seconds_count{endpoint=\"game_settings/games\"} 3");
    EXPECT_EQ(LineOf(text, "gameserver_request_seconds_bucket{endpoint=\"game_settings/games\",le=\"+Inf\"}"),
              "gameserver_request_seconds_bucket{endpoint=\"game_settings/games\",le=\"+Inf\"} 3");
    // Paths without an endpoint share one label, whatever they were.
    EXPECT_EQ(LineOf(text, "gameserver_request_seconds_count{endpoint=\"other\"}"),
              "gameserver_request_seconds_count{endpoint=\"other\"} 2");
    EXPECT_EQ(text.find("no/such/endpoint"), std::string::npos);
    // A path that names an id counts under its endpoint, not one label per id.
    EXPECT_EQ(LineOf(text, "gameserver_request_seconds_count{endpoint=\"tournament/details\"}"),
              "gameserver_request_seconds_count{endpoint=\"tournament/details\"} 2");
    EXPECT_EQ(text.find("tournament/details/7"), std::string::npos);
    // This test does not fix how often the server waited, so these two lines only have to exist;
    // LineOf gives an empty string for a missing one.
    EXPECT_NE(LineOf(text, "gameserver_worker_wait_seconds_count "), "");
    EXPECT_NE(LineOf(text, "gameserver_pool_wait_seconds_count "), "");
    EXPECT_EQ(LineOf(text, "gameserver_held_replies "), "gameserver_held_replies 0");
}

// What the background parts of the server publish: each round runner's lag
// and whether this instance runs it, the room hub, the idempotency store.
TEST_F(MetricsEndpoint, CarriesTheRunnersTheHubAndTheIdempotencyStore)
{
    HttpReply login = Login(kDemoPhone, kDemoPassword);
    std::string id = login.json["data"].value("id", "");
    std::string token = login.json.value("token", "");
    ASSERT_FALSE(token.empty()) << login.body;
    std::string before = Get("metrics").body;
    std::string headers = "Content-Type: application/x-www-form-urlencoded\r\nAuthorization: Bearer " + token
                        + "\r\nIdempotency-Key: metrics-key-1\r\n";
    HttpReply moved = PostWithHeaders("Wallet/wallet_to_freeze", "amount=1&userid=" + id, headers);
    ASSERT_EQ(moved.json.value("status", ""), "success") << moved.body;

    const std::string text = Get("metrics").body;
    for (const char* game : {"dragon_tiger", "fun_target", "aviator"}) {
        std::string labels = std::string("{game=\"") + game + "\"} ";
        EXPECT_EQ(LineOf(text, "gameserver_runner_active" + labels), "gameserver_runner_active" + labels + "1") << text;
        EXPECT_NE(LineOf(text, "gameserver_runner_lag_seconds" + labels), "") << game;
    }
    EXPECT_EQ(LineOf(text, "gameserver_hub_rooms "), "gameserver_hub_rooms 0");
    EXPECT_EQ(LineOf(text, "gameserver_hub_connections "), "gameserver_hub_connections 0");
    // The keyed request has been answered by now, so nothing may still be in flight.
    EXPECT_EQ(LineOf(text, "gameserver_idempotency_in_flight "), "gameserver_idempotency_in_flight 0");
    std::string stored = LineOf(before, "gameserver_idempotency_replies ");
    ASSERT_NE(stored, "") << before;
    // Compares with the count taken before the keyed request, so the starting value does not
    // matter: if that line ended in 0, this one must end in 1.
    EXPECT_EQ(LineOf(text, "gameserver_idempotency_replies "),
              "gameserver_idempotency_replies " + std::to_string(std::stoi(stored.substr(stored.find(' ') + 1)) + 1));
    EXPECT_NE(text.find("# TYPE gameserver_runner_lag_seconds gauge\n"), std::string::npos);
    EXPECT_EQ(text.find(token), std::string::npos);
}

// A request that fails on the server is one structured line with the
// balancer's request id, and nothing of its credentials.
TEST_F(MetricsEndpoint, AFailedRequestIsLoggedAsOneLineWithItsRequestId)
{
    HttpReply login = Login(kDemoPhone, kDemoPassword);
    std::string token = login.json.value("token", "");
    ASSERT_FALSE(token.empty()) << login.body;
    // With its table gone, play_chips must fail with 503. The login and the drop come before the
    // capture starts, so what they write stays out of the log.
    ExecSql("DROP TABLE play_chips");
    ::testing::internal::CaptureStderr();
    HttpReply failed = PostWithHeaders("Game_settings/play_chips", "",
                                       "Authorization: Bearer " + token + "\r\nX-Request-Id: 6f1c-42.a\r\n");
    // An id with a space in it is not accepted; the log shows a dash in its place.
    HttpReply unnamed = PostWithHeaders("Game_settings/play_chips", "", "X-Request-Id: two words\r\n");
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(failed.status, 503);
    std::string first = LineOf(log, "gameserver: level=error event=request_failed path=Game_settings/play_chips "
                                    "request_id=6f1c-42.a status=503 error=\"database step failed: ");
    EXPECT_NE(first, "") << log;
    EXPECT_NE(LineOf(log, "gameserver: level=error event=request_failed path=Game_settings/play_chips request_id=- "),
              "")
        << "an id that is not one is left out: " << log;
    // The first request carried the token, so this catches a log line that copies its headers.
    EXPECT_EQ(log.find(token), std::string::npos);
}

TEST(ConsoleEvent, ValuesThatNeedItAreQuotedAndEscapedOnOneLine)
{
    using gameserver::Console;
    // Here value is the raw text and written the form expected after error=. Read without the C++
    // escapes, the last row turns one backslash into two and a tab into the four characters \x09.
    struct Case {
        const char* value;
        const char* written;
    } cases[] = {
        {"wallet", "wallet"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"a=b", "\"a=b\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"line\nbreak", "\"line\\nbreak\""},
        {"back\\slash\ttab", "\"back\\\\slash\\x09tab\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Console::EventLine(Console::Level::Warning, "runner_failed", {{"error", c.value}}),
                  std::string("level=warning event=runner_failed error=") + c.written)
            << c.value;
}

TEST(MetricsAccess, OnlyLoopbackPeersByDefault)
{
    // The 1270.0.0.1 row catches a check that only looks for a leading 127. The ::ffff: rows show
    // that an IPv4 address mapped into IPv6 is judged by its IPv4 part.
    struct Case {
        const char* address;
        bool loopback;
    } cases[] = {{"127.0.0.1", true}, {"127.1.2.3", true}, {"::1", true}, {"::ffff:127.0.0.1", true},
                 {"10.0.0.1", false}, {"::ffff:10.0.0.1", false}, {"1270.0.0.1", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(Metrics::IsLoopback(c.address), c.loopback) << c.address;
    EXPECT_FALSE(gameserver::ServerConfig{}.metricsFromAnywhere);
}

TEST(MetricsHistogram, BucketsAreCumulativeAndCountEverything)
{
    // A bucket also counts the samples of the smaller ones. So 0.0001 gives 1 at 0.0005, 0.003
    // makes it 2 at 0.005, the total is still 2 at 2.5, and 60 shows only at +Inf, as 3.
    Metrics::Histogram histogram;
    histogram.Add(0.0001);
    histogram.Add(0.003);
    histogram.Add(60);
    std::string out;
    histogram.Write(out, "h", "");
    EXPECT_NE(out.find("h_bucket{le=\"0.0005\"} 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("h_bucket{le=\"0.005\"} 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("h_bucket{le=\"2.5\"} 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("h_bucket{le=\"+Inf\"} 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("h_count 3\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace servertest
