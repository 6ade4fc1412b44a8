#include <gtest/gtest.h>

#include <string>

#include "ServerHarness.h"
#include "service/Metrics.h"

namespace servertest {
namespace {

using gameserver::Metrics;

class MetricsEndpoint : public ServerHarness {};

// The line of `text` that starts with `prefix`, or empty.
std::string LineOf(const std::string& text, const std::string& prefix)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.starts_with(prefix))
            return line;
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
    EXPECT_NE(LineOf(text, "gameserver_worker_wait_seconds_count "), "");
    EXPECT_NE(LineOf(text, "gameserver_pool_wait_seconds_count "), "");
    EXPECT_EQ(LineOf(text, "gameserver_held_replies "), "gameserver_held_replies 0");
}

TEST(MetricsAccess, OnlyLoopbackPeersByDefault)
{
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
