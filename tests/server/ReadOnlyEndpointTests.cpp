#include <gtest/gtest.h>

#include <string>

#include "ServerHarness.h"
#include "db/Database.h"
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
// and the read is answered without waiting for a worker.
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
    EXPECT_EQ(Metric("gameserver_worker_wait_seconds_count"), workerWaits + 3);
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

}  // namespace
}  // namespace servertest
