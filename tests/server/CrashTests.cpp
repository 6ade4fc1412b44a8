// Kill -9 of the server while players move money: a child process runs the
// server on one data folder, threads of the test send safe transfers and
// Dragon Tiger bets as fast as it answers, and the child is killed at a
// random moment; then the next child starts on the same files. After every
// kill: the database passes its integrity check, every player's balances
// equal their ledger sums, and every acknowledged request is in the
// database (its stored reply and its ledger rows or bet).
//
// SOAK_CYCLES sets the number of cycles (a few by default; `make soak`
// runs a thousand).

#include "ServerHarness.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>

extern char** environ;

namespace servertest {
namespace {

// Text that is no number reads as 0 through atoi, so a value such as "abc", zero or a negative
// count gives the fallback.
int SoakCycles(int fallback) {
    const char* value = std::getenv("SOAK_CYCLES");
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// A direct connection to the server's database file, used to check what is stored without asking
// the server. It owns the handle and closes it at the end of its scope.
class Db {
public:
    explicit Db(const std::filesystem::path& path) {
        // Without the create flag a missing file is an error and not a new empty database. Write
        // access lets SQLite recover what a killed process left unfinished, and Exec needs it too.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite can hand out a handle even when opening fails, and that one has to be closed
            // as well. The null left behind is what Open() tests.
            sqlite3_close(db_);
            db_ = nullptr;
        } else {
            // Waits up to five seconds for a lock, since some queries run while a server has the
            // same file open.
            sqlite3_busy_timeout(db_, 5000);
        }
    }
    ~Db() { sqlite3_close(db_); }
    bool Open() const { return db_ != nullptr; }
    // First column of the first row. A statement that fails to prepare, a result with no rows and
    // an SQL NULL all give "<no row>". The text is copied before finalize, which ends the life of
    // SQLite's own buffer.
    std::string Text(const std::string& sql) const {
        std::string text = "<no row>";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return text;
    }
    // Turns the missing-row mark into -1, which no COUNT can return, so a failed query does not
    // pass for a zero. The column has to hold a number, or stoll throws.
    std::int64_t Number(const std::string& sql) const {
        std::string text = Text(sql);
        return text == "<no row>" ? -1 : std::stoll(text);
    }
    bool Exec(const std::string& sql) const { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* db_ = nullptr;
};

// Players whose stored balances differ from their ledger sums.
constexpr const char* kOutOfBalance = R"(
    SELECT COUNT(*) FROM users u WHERE
      u.wallet != (SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE user_id = u.id AND account = 'wallet') OR
      u.winning_wallet != (SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE user_id = u.id AND account = 'winning_wallet') OR
      u.bonus != (SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE user_id = u.id AND account = 'bonus') OR
      u.freeze_wallet != (SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE user_id = u.id AND account = 'freeze_wallet'))";

// A started server process. A pid of -1 means none was started, and port 0 means it did not report
// that it is listening.
struct Child {
    pid_t pid = -1;
    std::uint16_t port = 0;
};

// Forks a server on `dataDir`; the child never returns. Ten seconds into a
// Dragon Tiger round, for good, so bets are always taken.
Child StartServerProcess(const std::filesystem::path& dataDir) {
    // The child picks its port after the fork, so it sends the number back through this pipe. The
    // parent's read also serves as the wait until the server is up.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        gameserver::ServerConfig config;
        config.dataDir = dataDir.string();
        config.quiet = true;
        config.passwordOpsLimit = 1;
        config.passwordMemLimit = 8 * 1024;
        config.developmentMode = true;
        // The same instant in every child: 10,000 ms into round 56,666,666. Time stands still, so
        // the round never reaches its close, however long the test runs.
        config.nowMilliseconds = [] { return std::int64_t{56'666'666} * 30'000 + 10'000; };
        // The server is started after the fork, inside the child, because a fork copies only the
        // calling thread.
        auto server = gameserver::EmbeddedServer::Start(config);
        std::uint16_t port = server ? server->Port() : 0;
        (void)!write(pipeFds[1], &port, sizeof port);
        // Leaves without the exit handlers and buffered output inherited from the test process,
        // which belong to the parent.
        if (!server) _exit(1);
        // pause returns after a handled signal, hence the loop. The child must not run on into the
        // parent's code below.
        for (;;) pause();
    }
    // The parent has to drop its own write end. Otherwise a child that dies before writing would
    // leave the read below waiting forever instead of seeing the end of the pipe.
    close(pipeFds[1]);
    Child child{pid, 0};
    // A failed fork, a closed pipe or a short read all end as port 0, the same value the child
    // sends when its server did not start.
    if (pid < 0 || read(pipeFds[0], &child.port, sizeof child.port) != sizeof child.port) child.port = 0;
    close(pipeFds[0]);
    return child;
}

// Builds the complete request as text, so a caller can keep it and later send exactly the same
// bytes with the same key. Content-Length counts the body after URL encoding.
std::string KeyedPost(const std::string& path, const Fields& fields, const std::string& token,
                      const std::string& key) {
    std::string body = UrlEncode(fields);
    return "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nAuthorization: Bearer " + token +
           "\r\nIdempotency-Key: " + key + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The demo player's login on `port`: its reply, the token and the player id.
HttpReply LoginDemo(std::uint16_t port, std::string& token, std::string& userId) {
    std::string body = UrlEncode({{"phone", ServerHarness::kDemoPhone}, {"password", ServerHarness::kDemoPassword}});
    HttpReply login = SendRaw(port,
                              "POST /auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\nAuthorization: Basic " +
                                  BasicCredential(gameserver::kDevelopmentLoginCredential) +
                                  "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    token = login.json.value("token", "");
    userId = login.json.is_object() && login.json.contains("data") ? login.json["data"].value("id", "") : "";
    return login;
}

TEST(ServerCrash, KilledDuringConcurrentMoneyWritesLosesNothingAcknowledged) {
    std::random_device seed;
    // Process id and a random number keep parallel runs apart. The folder is made once and used by
    // all cycles, so each server starts on what the previous kill left.
    const auto dataDir = std::filesystem::temp_directory_path() /
                         ("server-crash-" + std::to_string(getpid()) + "-" + std::to_string(seed()));
    std::filesystem::create_directories(dataDir);
    const auto database = dataDir / "gameserver.db";
    std::mt19937 random(seed());
    const int cycles = SoakCycles(20);

    std::string token, userId;
    long acknowledged = 0, sent = 0, refusals = 0, killedMidWrite = 0, keysChecked = 0;
    int cycle = 0;
    for (; cycle < cycles; ++cycle) {
        Child child = StartServerProcess(dataDir);
        ASSERT_GT(child.pid, 0);
        ASSERT_NE(child.port, 0) << "cycle " << cycle << ": the server did not start on the files left by the kill";
        // Only the first cycle logs in. Later cycles use the same token against new processes.
        if (token.empty()) {
            HttpReply login = LoginDemo(child.port, token, userId);
            if (token.empty() || userId.empty()) {
                // FAIL returns from the test, and the child would otherwise wait in its loop
                // forever, so it is killed and reaped first.
                kill(child.pid, SIGKILL);
                waitpid(child.pid, nullptr, 0);
                FAIL() << "no login: " << login.body;
            }
        }
        std::int64_t transfersBefore, betsBefore;
        {
            // Counts from before the writers start. The difference after the kill is then the work
            // of this cycle alone.
            Db db(database);
            transfersBefore = db.Number("SELECT COUNT(*) FROM ledger WHERE reason = 'safe transfer'");
            betsBefore = db.Number("SELECT COUNT(*) FROM game_bets");
        }

        // Writers: two move chips into the safe and back, two bet a chip.
        struct Done {
            std::string key;
            bool transfer;
        };
        // The mutex guards acked, which four threads append to. The counters are atomic and need
        // no lock.
        std::mutex mutex;
        std::vector<Done> acked;
        std::atomic<long> sentTransfers{0}, sentBets{0}, refused{0};
        std::atomic<bool> unanswered{false};
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w) {
            // The writer number is captured by value because the loop changes it. The rest is by
            // reference, which holds because the threads are joined within the same cycle.
            writers.emplace_back([&, w] {
                for (int i = 0;; ++i) {
                    const bool transfer = w < 2;
                    // Cycle, writer and counter make each key unique over the whole run:
                    // "c3-w0-17" is request 17 of writer 0 in cycle 3.
                    const std::string key = "c" + std::to_string(cycle) + "-w" + std::to_string(w) + "-" + std::to_string(i);
                    // Even requests put a chip into the safe and odd ones take it out again, so
                    // the transfers can go on without draining either side.
                    std::string request =
                        transfer ? KeyedPost(i % 2 ? "Wallet/freeze_to_wallet" : "Wallet/wallet_to_freeze",
                                             {{"userid", userId}, {"amount", "1"}}, token, key)
                                 : KeyedPost("dragon_tiger/place_bet",
                                             {{"userid", userId}, {"card", w == 2 ? "Dragon" : "Tiger"}, {"amount", "1"}},
                                             token, key);
                    (transfer ? sentTransfers : sentBets)++;
                    // The request was counted as sent before this call. The sent count is
                    // therefore an upper limit even for a request that was carried out but whose
                    // answer was cut off.
                    HttpReply reply = SendRaw(child.port, request);
                    if (reply.status == 0) {
                        unanswered = true;
                        return;  // the server is gone
                    }
                    // A refusal can come with status 200 too, so the JSON status decides whether
                    // the request counts as acknowledged.
                    if (reply.status == 200 && reply.json.is_object() && reply.json.value("status", "") == "success") {
                        std::lock_guard lock(mutex);
                        acked.push_back({key, transfer});
                    } else {
                        ++refused;  // an empty safe, say
                    }
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 60)(random)));
        // The writers are still sending at this point. SIGKILL cannot be caught, so the server
        // gets no chance to finish or clean up.
        kill(child.pid, SIGKILL);
        int status = 0;
        // Waiting here makes sure the process is gone, and its file locks with it, before the
        // database is opened.
        waitpid(child.pid, &status, 0);
        for (auto& writer : writers) writer.join();
        // A server that crashed or exited by itself would fail here. The check comes after the
        // joins because ASSERT returns, and destroying a thread that was not joined ends the whole
        // test program.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "cycle " << cycle;
        killedMidWrite += unanswered ? 1 : 0;

        Db db(database);
        ASSERT_TRUE(db.Open()) << "cycle " << cycle;
        ASSERT_EQ(db.Text("PRAGMA integrity_check"), "ok") << "cycle " << cycle;
        ASSERT_EQ(db.Number(kOutOfBalance), 0) << "cycle " << cycle;
        long ackedTransfers = 0, ackedBets = 0;
        for (const Done& done : acked) {
            (done.transfer ? ackedTransfers : ackedBets)++;
            // A key without a row gives -1 and one without a finished reply gives 0, so both fail
            // against 200.
            ASSERT_EQ(db.Number("SELECT http_status FROM idempotent_replies WHERE request_key = '" + done.key + "'"), 200)
                << "cycle " << cycle << ": the acknowledged request " << done.key << " left no reply";
            ++keysChecked;
        }
        // Each transfer writes two ledger rows.
        const std::int64_t transfers = (db.Number("SELECT COUNT(*) FROM ledger WHERE reason = 'safe transfer'") - transfersBefore) / 2;
        const std::int64_t bets = db.Number("SELECT COUNT(*) FROM game_bets") - betsBefore;
        // The kill can fall between the commit and the answer, so the exact number is unknown and
        // only its limits are checked. With 10 acknowledged and 12 sent, 10 to 12 transfers are
        // right, 9 means one was lost and 13 that one was made twice.
        ASSERT_GE(transfers, ackedTransfers) << "cycle " << cycle << ": an acknowledged transfer was lost";
        ASSERT_LE(transfers, sentTransfers.load()) << "cycle " << cycle;
        ASSERT_GE(bets, ackedBets) << "cycle " << cycle << ": an acknowledged bet was lost";
        ASSERT_LE(bets, sentBets.load()) << "cycle " << cycle;
        acknowledged += static_cast<long>(acked.size());
        sent += sentTransfers + sentBets;
        refusals += refused;

        // Keep the bets going: chips back into the wallet, with their ledger row.
        ASSERT_TRUE(db.Exec("BEGIN IMMEDIATE; UPDATE users SET wallet = wallet + 100000 WHERE id = " + userId +
                            " AND wallet < 50000; INSERT INTO ledger(user_id, account, delta, balance_after, reason, "
                            "created_at) SELECT id, 'wallet', 100000, wallet, 'test top-up', 0 FROM users WHERE id = " +
                            userId + " AND changes() > 0; COMMIT;"));
        // The top-up has to keep ledger and balance equal as well. changes() lets the ledger row
        // in only if the UPDATE met a row: a wallet of 49,999 becomes 149,999 with its row, while
        // one of 50,000 gets neither.
        ASSERT_EQ(db.Number(kOutOfBalance), 0);
    }
    EXPECT_GT(acknowledged, 0);
    // Keys left in progress by a kill (none: the key, the work and the reply
    // are one transaction). Counted here; the keyed test below checks it.
    std::int64_t keysInProgress = Db(database).Number("SELECT COUNT(*) FROM idempotent_replies WHERE http_status = 0");
    std::cout << "soak: server kill -9: " << cycle << " cycles (" << killedMidWrite
              << " with requests cut off), " << acknowledged << " of " << sent
              << " money writes acknowledged (" << refusals << " refused, the rest cut off by the kill), " << keysChecked
              << " acknowledged replies found after the restart; integrity ok and ledger = balance every time; "
              << keysInProgress << " keys left marked in progress\n";
    // The error code form does not throw if the cleanup fails. A failed ASSERT returns before this
    // point and leaves the folder in place.
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}


// The gameserver binary on `dataDir` in development mode; its pid and port
// (0 when it did not come up).
Child StartServerBinary(const std::filesystem::path& dataDir, const std::filesystem::path& console) {
    // The path follows from the test's own place in the build tree: from build/tests/runner it
    // leads to build/server/gameserver. /proc/self/exe exists on Linux.
    auto binary = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "server" / "gameserver";
    std::vector<std::string> argv = {binary.string(), "--port", "0", "--data-dir", dataDir.string(), "--dev"};
    // argp only points into the strings of argv, so argv must stay alive and unchanged until the
    // spawn. The null pointer marks the end of the list.
    std::vector<char*> argp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    // The console file is reused between cycles, and an old one would still show the port of the
    // killed process.
    std::filesystem::remove(console);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the new process: its output goes to the console file, and the next one
    // sends its errors to the same place.
    posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Child child;
    if (posix_spawn(&child.pid, argp[0], &actions, nullptr, argp.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    const std::string marker = "listening on http://127.0.0.1:";
    // With port 0 on the command line the real port is known only from the console text. It is
    // read again every 10 ms, up to 1000 times, so a start gets about ten seconds before the port
    // stays 0.
    for (int i = 0; i < 1000 && child.pid > 0 && child.port == 0; ++i) {
        std::ifstream in(console);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (auto at = text.find(marker); at != std::string::npos)
            child.port = static_cast<std::uint16_t>(std::stoi(text.substr(at + marker.size())));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return child;
}

// Kill -9 of a separate gameserver process while keyed safe transfers arrive,
// then every request of the cycle sent again with its key to the next
// process. After each kill no key is left in progress; after the re-sends
// every key has its reply, an acknowledged request gets its first reply again,
// and the transfers made equal the keys answered with success: nothing was
// applied twice or lost. SOAK_KEYED_CYCLES sets the cycles (`make soak`: 100).
TEST(ServerCrash, KilledUnderKeyedLoadLeavesNoKeyInProgressAndResendsApplyOnce) {
    std::random_device seed;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("server-crash-keyed-" + std::to_string(getpid()) + "-" + std::to_string(seed()));
    const auto dataDir = folder / "data", console = folder / "console.txt";
    std::filesystem::create_directories(folder);
    std::mt19937 random(seed());
    const char* variable = std::getenv("SOAK_KEYED_CYCLES");
    const int cycles = variable && std::atoi(variable) > 0 ? std::atoi(variable) : 3;

    // One keyed request with its full text for sending again. firstReply stays empty if no 200
    // answer arrived, which leaves open whether the transfer was made.
    struct Sent {
        std::string key, request, firstReply;
    };
    std::string token, userId;
    std::vector<Sent> previous;
    long resent = 0, acknowledged = 0, cutOff = 0, replayed = 0;
    std::int64_t transfersBefore = 0;
    // One pass more than the number of cycles: with 3, passes 0 to 2 put on load and are killed,
    // and pass 3 only sends the requests of pass 2 again and checks them.
    for (int cycle = 0; cycle <= cycles; ++cycle) {
        Child child = StartServerBinary(dataDir, console);
        ASSERT_GT(child.pid, 0);
        ASSERT_NE(child.port, 0) << "cycle " << cycle << ": the server did not start on the files left by the kill";
        // A failed ASSERT leaves the test at once, so the checks below call this first to avoid
        // leaving a server running.
        auto stop = [&] {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
        };
        if (token.empty()) {
            HttpReply login = LoginDemo(child.port, token, userId);
            if (token.empty() || userId.empty()) {
                stop();
                FAIL() << "no login: " << login.body;
            }
        }

        // The previous cycle's requests again, with their keys.
        for (const Sent& sent : previous) {
            HttpReply again = SendRaw(child.port, sent.request);
            if (again.status != 200 || !again.json.is_object()) stop();
            ASSERT_EQ(again.status, 200) << "cycle " << cycle << ": " << sent.key << ": " << again.body;
            // A request answered before the kill must get the same body again, byte for byte. One
            // that was cut off has nothing to compare with and needs only some 200 answer.
            if (!sent.firstReply.empty()) {
                EXPECT_EQ(again.body, sent.firstReply) << "cycle " << cycle << ": " << sent.key;
                ++replayed;
            }
            ++resent;
        }
        if (!previous.empty()) {
            Db db(dataDir / "gameserver.db");
            std::string keys;
            // Gives a list like 'k0-w0-0','k0-w1-0' for the IN clause. The test makes the keys
            // itself from letters, digits and dashes, so they need no escaping.
            for (const Sent& sent : previous) keys += (keys.empty() ? "'" : ",'") + sent.key + "'";
            const std::int64_t answered =
                db.Number("SELECT COUNT(*) FROM idempotent_replies WHERE http_status = 200 AND request_key IN (" + keys + ")");
            const std::int64_t succeeded = db.Number(
                "SELECT COUNT(*) FROM idempotent_replies WHERE reply LIKE '%\"status\":\"success\"%' AND request_key IN (" +
                keys + ")");
            // The baseline is from before the last cycle's load, so this covers both the first
            // sends and the repeats. If 37 of 40 keys report success there must be 74 new ledger
            // rows; one transfer made twice would give 76, and so 38.
            const std::int64_t transfers =
                (db.Number("SELECT COUNT(*) FROM ledger WHERE reason = 'safe transfer'") - transfersBefore) / 2;
            if (answered != static_cast<std::int64_t>(previous.size()) || transfers != succeeded) stop();
            ASSERT_EQ(answered, static_cast<std::int64_t>(previous.size())) << "cycle " << cycle << ": a key without its reply";
            ASSERT_EQ(transfers, succeeded) << "cycle " << cycle << ": transfers made differ from the keys that made one";
            ASSERT_EQ(db.Number(kOutOfBalance), 0) << "cycle " << cycle;
        }
        previous.clear();
        if (cycle == cycles) {
            stop();
            break;
        }

        // Taken after the repeats and before the new load, so transfers completed by the repeats
        // are not counted again in the next pass.
        transfersBefore = Db(dataDir / "gameserver.db").Number("SELECT COUNT(*) FROM ledger WHERE reason = 'safe transfer'");
        std::mutex mutex;
        std::vector<Sent> sentNow;
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w) {
            writers.emplace_back([&, w] {
                for (int i = 0;; ++i) {
                    Sent sent;
                    sent.key = "k" + std::to_string(cycle) + "-w" + std::to_string(w) + "-" + std::to_string(i);
                    sent.request = KeyedPost(i % 2 ? "Wallet/freeze_to_wallet" : "Wallet/wallet_to_freeze",
                                             {{"userid", userId}, {"amount", "1"}}, token, sent.key);
                    HttpReply reply = SendRaw(child.port, sent.request);
                    // Any other status leaves firstReply empty, so the next pass accepts whatever
                    // 200 answer it gets for this key.
                    if (reply.status == 200) sent.firstReply = reply.body;
                    {
                        std::lock_guard lock(mutex);
                        // Requests without an answer are recorded too, ahead of the return below,
                        // since those are the ones whose outcome the next pass has to settle.
                        sentNow.push_back(sent);
                    }
                    if (reply.status == 0) return;  // the server is gone
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 80)(random)));
        kill(child.pid, SIGKILL);
        int status = 0;
        waitpid(child.pid, &status, 0);
        for (auto& writer : writers) writer.join();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "cycle " << cycle;

        // Checked before the next process starts, so the rows are as the kill left them and not as
        // a restarted server may have tidied them.
        Db db(dataDir / "gameserver.db");
        ASSERT_TRUE(db.Open()) << "cycle " << cycle;
        ASSERT_EQ(db.Text("PRAGMA integrity_check"), "ok") << "cycle " << cycle;
        // Covers the whole table and not just this cycle's keys, so a leftover from any earlier
        // pass would show up as well.
        ASSERT_EQ(db.Number("SELECT COUNT(*) FROM idempotent_replies WHERE http_status = 0"), 0)
            << "cycle " << cycle << ": a key left in progress by the kill";
        ASSERT_EQ(db.Number(kOutOfBalance), 0) << "cycle " << cycle;
        for (const Sent& sent : sentNow) (sent.firstReply.empty() ? cutOff : acknowledged)++;
        // Hands this cycle's requests to the next pass, which sends them to a new process.
        previous = std::move(sentNow);
    }
    std::cout << "soak: server binary kill -9 under keyed load: " << cycles << " cycles, " << acknowledged
              << " keyed transfers acknowledged and " << cutOff << " cut off; all " << resent
              << " sent again with their keys: " << replayed
              << " got their first reply again, no key left in progress, transfers = keys answered with success\n";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

} // namespace
} // namespace servertest
