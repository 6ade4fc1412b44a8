#pragma once

/*
 * ServerHarness: a reference game server per test, on a free loopback port
 * with a temporary data folder, fast password hashing and a clock the test
 * steps by hand, plus a small blocking HTTP client over raw sockets (so tests
 * can also send requests no well-behaved client would).
 */

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gameserver/EmbeddedServer.h"

namespace servertest {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
    int status = 0;  // 0: no answer (connection failed or closed early)
    std::string contentType;
    std::string head;  // the status line and headers
    std::string body;
    nlohmann::json json;  // discarded when the body is not JSON
};

// Sends `request` as it is and reads until the server closes; bounded waits.
HttpReply SendRaw(std::uint16_t port, const std::string& request);
std::string UrlEncode(const Fields& fields);
std::string BasicCredential(const std::string& credential);

class ServerHarness : public ::testing::Test {
public:
    static constexpr const char* kDemoPhone = "9000000001";
    static constexpr const char* kDemoPassword = "demo1234";

    // Set to a postgresql:// URL, the tests run against that server (a
    // schema of their own per test) instead of a SQLite file.
    static constexpr const char* kPostgresVariable = "GAMESERVER_TEST_POSTGRES";
    static bool OnPostgres() { return std::getenv(kPostgresVariable) != nullptr; }

    void SetUp() override;
    void TearDown() override;

    // (Re)starts the server on the same data folder after `tweak` edits the
    // settings.
    void Restart(const std::function<void(gameserver::ServerConfig&)>& tweak = {});

    HttpReply Post(const std::string& path, const Fields& fields, const std::string& token = "") const;
    HttpReply PostWithHeaders(const std::string& path, const std::string& body, const std::string& headers) const;
    HttpReply Get(const std::string& path) const;

    // Logs in with the development credential; returns the reply.
    HttpReply Login(const std::string& phone, const std::string& password) const;
    // Code, registration and login of a new player; returns (id, token).
    std::pair<std::string, std::string> NewPlayer(const std::string& phone, const std::string& password);
    // Asks for a code and returns it as the phone received it.
    std::string RequestCode(const std::string& phone);
    // The code of the last SMS sent to `phone` (empty when none).
    std::string LastCodeSentTo(const std::string& phone) const;
    void Advance(std::int64_t seconds) { now += seconds; }

    // Balances straight from the database, in hundredths.
    struct Balances {
        std::int64_t wallet, winning, bonus, freeze;
    };
    Balances StoredBalances(const std::string& userId) const;
    // Ledger sums per balance column, in hundredths.
    Balances LedgerSums(const std::string& userId) const;
    void ExecSql(const std::string& sql) const;
    // The first column of the first row, as text (empty when there is none).
    std::string QueryText(const std::string& sql) const;
    // The first column of every row, as text.
    std::vector<std::string> QueryColumn(const std::string& sql) const;

    std::filesystem::path dataDir;
    std::string schema;  // PostgreSQL only
    gameserver::ServerConfig config;
    std::optional<gameserver::EmbeddedServer> server;
    std::uint16_t port = 0;
    std::atomic<std::int64_t> now{1'700'000'000};
    // Every SMS the server sent, as (phone, text).
    mutable std::mutex smsMutex;
    std::vector<std::pair<std::string, std::string>> messages;
};

}  // namespace servertest
