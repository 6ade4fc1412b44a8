/*
 * Checks what is particular to the SQLite store: values outlive a reopen, the files are private to
 * the owner and use write-ahead logging, and foreign files are refused. The longest test forks a
 * writer that reports each finished round through a pipe, kills it, and reopens the database to
 * compare it with what was reported. Credentials are kept in memory throughout, so only the
 * database is on disk.
 */
#include "platform/prefs/FileCredentialStore.h"
#include "platform/prefs/MemoryCredentialStore.h"
#include "platform/prefs/SqlitePreferenceStore.h"
#include "platform/prefs/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testing_support::TempFolder;

namespace {

// Records a test failure with the store's message and returns null when opening fails, so callers
// still have to assert the result before using it.
std::unique_ptr<SqlitePreferenceStore> OpenStore(const std::string& folder) {
    std::string error;
    auto store = SqlitePreferenceStore::Open(folder, std::make_shared<MemoryCredentialStore>(), error);
    EXPECT_TRUE(store) << error;
    return store;
}

// Gives the nine permission bits of the path itself, without following a link. If lstat fails,
// that is recorded as a failure and the result is 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

TEST(SqlitePreferenceStore, ValuesSurviveReopenWithTheirTypes) {
    TempFolder folder;
    // Neither level exists yet, so opening the store has to create both.
    std::string data = folder / "a/b";
    {
        auto store = OpenStore(data);
        ASSERT_TRUE(store);
        store->SetInt("User_Id", 42);
        store->SetFloat("User_Chips", 12.5f);
        store->SetString("User_Name", "Asha");
        store->SetInt("gone", 1);
        store->DeleteKey("gone");
    }
    auto store = OpenStore(data);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("User_Id"), 42);
    EXPECT_EQ(store->GetFloat("User_Chips"), 12.5f);
    EXPECT_EQ(store->GetString("User_Name"), "Asha");
    // The stored type survives as well: an int read as text still gives the default after a
    // reopen.
    EXPECT_EQ(store->GetString("User_Id"), "");
    EXPECT_FALSE(store->HasKey("gone"));
    EXPECT_EQ(store->IntegrityCheck(), "ok");
}

TEST(SqlitePreferenceStore, OwnerOnlyFilesInWalMode) {
    TempFolder folder;
    std::string data = folder / "new/data";
    auto store = OpenStore(data);
    ASSERT_TRUE(store);
    // The write makes sure the -wal file exists. The store has to stay open for the checks below,
    // because SQLite normally removes that file when the last connection closes.
    store->SetInt("login_done", 1);
    EXPECT_EQ(ModeOf(folder / "new"), 0700u);
    EXPECT_EQ(ModeOf(data), 0700u);
    EXPECT_EQ(ModeOf(store->Path()), 0600u);
    EXPECT_EQ(ModeOf(store->Path() + "-wal"), 0600u);
    // Bytes 18 and 19 of the header are the file format versions, 2 for WAL.
    std::ifstream file(store->Path(), std::ios::binary);
    char header[20] = {};
    file.read(header, sizeof header);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
}

TEST(SqlitePreferenceStore, RefusesFilesThatAreNotPreferenceDatabases) {
    TempFolder folder;
    {
        std::ofstream garbage(folder / SqlitePreferenceStore::FileName);
        garbage << "this is not a database, just some text long enough to have a header";
    }
    std::string error;
    EXPECT_FALSE(SqlitePreferenceStore::Open(folder.Path(), std::make_shared<MemoryCredentialStore>(), error));
    EXPECT_NE(error, "");

    TempFolder other;
    // The link's target does not exist, so an open that followed the link would create a database
    // there instead of failing.
    symlink((other / "elsewhere.db").c_str(), (other / SqlitePreferenceStore::FileName).c_str());
    // Cleared so that the message from the first refusal cannot satisfy the second check.
    error.clear();
    EXPECT_FALSE(SqlitePreferenceStore::Open(other.Path(), std::make_shared<MemoryCredentialStore>(), error));
    EXPECT_NE(error, "");
}

// The text depends only on the number, so the test can work out what the writer stored. The length
// varies too: 100 % 97 is 3, so TextFor(100) is "value 100 ###".
std::string TextFor(int i) {
    return "value " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 97), '#');
}

// Writes ever more keys and acknowledges each finished round of writes on the
// pipe; never returns.
[[noreturn]] void WriteUntilKilled(const std::string& data, int first, int ackFd) {
    std::string error;
    auto store = SqlitePreferenceStore::Open(data, std::make_shared<MemoryCredentialStore>(), error);
    if (!store) {
        // _exit ends the child without running the exit handlers or flushing the output buffers it
        // copied from the test process. The different codes tell which step failed.
        _exit(2);
    }
    for (int i = first;; ++i) {
        std::string n = std::to_string(i);
        // The operands run from left to right and the counter comes last, so a counter of i means
        // that the other three writes of round i had already succeeded.
        if (!store->SetInt("int/" + n, i) || !store->SetString("text/" + n, TextFor(i)) ||
            !store->SetFloat("float/" + n, static_cast<float>(i) * 0.25f) || !store->SetInt("counter", i)) {
            _exit(3);
        }
        // Sent only after all four writes have returned. A pipe write this small is never split,
        // so the reader gets whole numbers.
        if (write(ackFd, &i, sizeof i) != sizeof i) {
            _exit(4);
        }
    }
}

TEST(SqlitePreferenceStore, KilledWriterNeverLosesOrDamagesEarlierValues) {
    TempFolder folder;
    std::string data = folder / "data";
    {
        // This store closes at the end of the block, before the first fork, because an SQLite
        // connection must not be carried into a child process.
        auto store = OpenStore(data);
        ASSERT_TRUE(store);
        store->SetInt("User_Id", 77);
        store->SetString("User_phone", "9876543210");
        store->SetFloat("User_Chips", 12.5f);
    }

    int next = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            WriteUntilKilled(data, next, fds[1]);
        }
        // Without this the test would hold a write end itself, and the draining loop below would
        // wait forever instead of seeing the end of the pipe.
        close(fds[1]);
        // Nothing is acknowledged yet. The numbers arrive one by one, so starting from next = 0
        // the loop takes 0 to 400 and stops with acked at exactly 400.
        int acked = next - 1;
        int got;
        while (acked < next + 400 && read(fds[0], &got, sizeof got) == sizeof got) {
            acked = got;
        }
        ASSERT_EQ(acked, next + 400) << "the writer stopped early";
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Shows that the child was still writing when the signal came and had not ended by itself
        // with an error code.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // Acknowledgements written before the kill landed are still in the pipe.
        while (read(fds[0], &got, sizeof got) == sizeof got) {
            acked = got;
        }
        close(fds[0]);

        auto store = OpenStore(data);
        ASSERT_TRUE(store);
        ASSERT_EQ(store->IntegrityCheck(), "ok");
        EXPECT_EQ(store->GetInt("User_Id"), 77);
        EXPECT_EQ(store->GetString("User_phone"), "9876543210");
        EXPECT_EQ(store->GetFloat("User_Chips"), 12.5f);
        // Starts from 0 in every round, so values from earlier writers are checked again after
        // each later kill.
        for (int i = 0; i <= acked; ++i) {
            std::string n = std::to_string(i);
            ASSERT_EQ(store->GetInt("int/" + n), i) << i;
            ASSERT_EQ(store->GetString("text/" + n), TextFor(i)) << i;
            ASSERT_EQ(store->GetFloat("float/" + n), static_cast<float>(i) * 0.25f) << i;
        }
        // The round in flight when the kill came is either whole or absent,
        // key by key, and nothing after it exists.
        std::string inFlight = std::to_string(acked + 1);
        if (store->HasKey("int/" + inFlight)) {
            EXPECT_EQ(store->GetInt("int/" + inFlight), acked + 1);
        }
        if (store->HasKey("text/" + inFlight)) {
            EXPECT_EQ(store->GetString("text/" + inFlight), TextFor(acked + 1));
        }
        // The writer reports a round before it starts the next, so with acked as the last report
        // it cannot have gone past acked + 1.
        EXPECT_FALSE(store->HasKey("int/" + std::to_string(acked + 2)));
        int counter = store->GetInt("counter");
        EXPECT_TRUE(counter == acked || counter == acked + 1) << counter;
        next = acked + 1;  // the next writer redoes the round in flight
    }
}

} // namespace
