#include <gtest/gtest.h>

#include <string>

#include "ServerHarness.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "games/RoundRunner.h"
#include "service/EndpointTable.h"

namespace servertest {
namespace {

using gameserver::EndpointTable;

class ReadOnlyEndpoints : public ServerHarness {
public:
    // The value of the metric line that starts with `name` and a space.
    double Metric(const std::string& name) const
    {
        std::string text = Get("metrics").body;
        std::size_t at = text.find("\n" + name + " ");
        return at == std::string::npos ? -1 : std::stod(text.substr(at + name.size() + 2));
    }
};

// The I/O thread's read connection sees what a worker committed just before,
// and the read is answered without waiting for a worker (with SQLite; a
// PostgreSQL read stays with the workers, whose round trips overlap).
TEST_F(ReadOnlyEndpoints, AReadOnTheIoThreadSeesACommittedWrite)
{
    HttpReply login = Login(kDemoPhone, kDemoPassword);
    std::string id = login.json["data"].value("id", "");
    std::string token = login.json.value("token", "");
    ASSERT_FALSE(token.empty()) << login.body;
    HttpReply before = Post("wallet", {{"phone", kDemoPhone}}, token);
    ASSERT_EQ(before.json.value("status", ""), "success") << before.body;

    double workerWaits = Metric("gameserver_worker_wait_seconds_count");
    for (int i = 1; i <= 3; ++i) {
        HttpReply moved = Post("Wallet/wallet_to_freeze", {{"userid", id}, {"amount", "5"}}, token);
        ASSERT_EQ(moved.json.value("status", ""), "success") << moved.body;
        HttpReply after = Post("wallet", {{"phone", kDemoPhone}}, token);
        EXPECT_EQ(after.json.value("freeze_wallet", ""), std::to_string(5 * i)) << after.body;
    }
    // Three transfers went through workers; the three reads did not.
    EXPECT_EQ(Metric("gameserver_worker_wait_seconds_count"), workerWaits + (OnPostgres() ? 6 : 3));
}

// Every endpoint marked read-only answers on a connection that refuses
// writes, so one that wrote would fail here instead of in production.
TEST_F(ReadOnlyEndpoints, MarkedEndpointsAnswerFromAConnectionThatRefusesWrites)
{
    std::string error;
    auto reader = gameserver::Database::OpenReader(config.DatabaseTarget(), error);
    ASSERT_TRUE(reader) << error;
    EXPECT_FALSE(reader->Prepare("UPDATE users SET name = name").Run()) << "a read connection must refuse writes";
    EXPECT_FALSE(reader->Exec("DELETE FROM sessions"));

    HttpReply login = Login(kDemoPhone, kDemoPassword);
    std::string id = login.json["data"].value("id", "");
    std::string token = login.json.value("token", "");
    ASSERT_FALSE(token.empty()) << login.body;
    Fields fields = {{"userid", id}, {"phone", kDemoPhone}, {"game", "dragon_tiger"}, {"round_id", "1"}};
    for (std::string_view path : EndpointTable::ReadOnlyPaths()) {
        EXPECT_TRUE(EndpointTable::Find(path)) << path << " is marked read-only but has no handler";
        EXPECT_FALSE(EndpointTable::ChangesState(path)) << path;
        HttpReply reply = Post(std::string(path), fields, token);
        EXPECT_LT(reply.status, 500) << path << ": " << reply.body;
        EXPECT_NE(reply.status, 0) << path;
    }
}

// A game's catch-up on a read connection only looks: with rounds to make or
// settle it marks the connection for a writer, which then does the work;
// once caught up the read goes through. Through the server the same reads
// answer with the rounds caught up.
TEST_F(ReadOnlyEndpoints, ACatchUpThatFindsWorkAsksForAWriter)
{
    const gameserver::RoundGame* game = gameserver::RoundRunner::Find("dragon_tiger");
    ASSERT_NE(game, nullptr);
    gameserver::ServerConfig ahead = config;
    ahead.nowMilliseconds = [this] { return (now.load() + 120) * 1000; };
    gameserver::ServerContext context(ahead);
    std::string error;
    auto reader = gameserver::Database::OpenReader(config.DatabaseTarget(), error);
    auto writer = gameserver::Database::Open(config.DatabaseTarget(), error);
    ASSERT_TRUE(reader && writer) << error;

    EXPECT_FALSE(gameserver::RoundRunner::CatchUp(context, *reader, *game));
    EXPECT_TRUE(reader->TakeNeedsWriter());
    EXPECT_FALSE(reader->TakeNeedsWriter()) << "the mark is taken once";
    ASSERT_TRUE(gameserver::RoundRunner::CatchUp(context, *writer, *game)) << writer->LastError();
    EXPECT_TRUE(gameserver::RoundRunner::CatchUp(context, *reader, *game));
    EXPECT_FALSE(reader->TakeNeedsWriter());

    Advance(240);
    std::string current = std::to_string(now.load() * 1000 / 30'000);
    HttpReply round = Post("dragon_tiger/round", {});
    EXPECT_EQ(round.json.value("status", ""), "success") << round.body;
    EXPECT_EQ(std::to_string(round.json.value("round_id", std::int64_t{0})), current) << round.body;
}

}  // namespace
}  // namespace servertest
