// Kill -9 of the client while it writes preferences: a child process opens
// the stores of one data folder and writes as fast as it can (a counter, a
// rotating set of texts, and the session in the credential file), telling
// the test after each write has returned; the test kills it at a random
// moment and opens the same files. Every time: the database opens and passes
// its integrity check, the credential file reads cleanly, and every
// acknowledged write is there. The next child carries on from what it finds.
//
// SOAK_CYCLES sets the number of cycles (a few by default; `make soak`
// runs a thousand).

#include "TempFolder.h"

#include "platform/prefs/FileCredentialStore.h"
#include "platform/prefs/SqlitePreferenceStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

namespace {

using platform::FileCredentialStore;
using platform::SqlitePreferenceStore;

constexpr int kSlots = 16;
constexpr const char* kSessionKey = "session_token";

int SoakCycles(int fallback) {
    const char* value = std::getenv("SOAK_CYCLES");
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

std::string Slot(int i) { return "slot" + std::to_string(i % kSlots); }
// The number at the end of "v-123" or "t-123"; -1 when there is none.
long NumberIn(const std::string& text) {
    auto dash = text.rfind('-');
    return dash == std::string::npos ? -1 : std::atol(text.c_str() + dash + 1);
}

// The child: writes from `first` on and acknowledges each number on `out`.
[[noreturn]] void WriteUntilKilled(const std::string& folder, int first, int out) {
    auto credentials = std::make_shared<FileCredentialStore>(folder);
    std::string error;
    auto store = SqlitePreferenceStore::Open(folder, credentials, error);
    if (!store || !credentials->LoadError().empty()) _exit(2);
    for (int i = first;; ++i) {
        if (!store->SetInt("counter", i) || !store->SetString(Slot(i), "v-" + std::to_string(i)) ||
            !credentials->Set(kSessionKey, "t-" + std::to_string(i)))
            _exit(3);
        if (write(out, &i, sizeof i) != sizeof i) _exit(4);
    }
}

TEST(PreferenceCrash, KilledDuringWritesKeepsEveryAcknowledgedValue) {
    testing_support::TempFolder folder;
    std::mt19937 random(std::random_device{}());
    const int cycles = SoakCycles(20);
    long acknowledged = 0, beyond = 0;
    int next = 0;
    // The newest acknowledged number per slot, over every cycle.
    std::vector<long> newest(kSlots, -1);
    int cycle = 0;
    for (; cycle < cycles; ++cycle) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            WriteUntilKilled(folder.Path(), next, fds[1]);
        }
        close(fds[1]);
        // Wait for the first acknowledgement, so the kill lands among writes.
        int last = -1, number;
        ASSERT_EQ(read(fds[0], &number, sizeof number), static_cast<ssize_t>(sizeof number)) << "cycle " << cycle;
        last = number;
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "cycle " << cycle << ": exit " << status;
        // Whatever reached the pipe before the kill was acknowledged.
        while (read(fds[0], &number, sizeof number) == static_cast<ssize_t>(sizeof number)) last = number;
        close(fds[0]);
        for (int i = next; i <= last; ++i) newest[i % kSlots] = i;
        acknowledged += last - next + 1;

        auto credentials = std::make_shared<FileCredentialStore>(folder.Path());
        ASSERT_EQ(credentials->LoadError(), "") << "cycle " << cycle;
        std::string error;
        auto store = SqlitePreferenceStore::Open(folder.Path(), credentials, error);
        ASSERT_TRUE(store) << "cycle " << cycle << ": " << error;
        ASSERT_EQ(store->IntegrityCheck(), "ok") << "cycle " << cycle;
        const int counter = store->GetInt("counter");
        // The write after the last acknowledged one may have landed too.
        ASSERT_GE(counter, last) << "cycle " << cycle << ": an acknowledged write was lost";
        ASSERT_LE(counter, last + 1) << "cycle " << cycle;
        beyond += counter - last;
        for (int s = 0; s < kSlots; ++s)
            ASSERT_GE(NumberIn(store->GetString(Slot(s))), newest[s]) << "cycle " << cycle << ", " << Slot(s);
        ASSERT_GE(NumberIn(credentials->Get(kSessionKey).value_or("")), last) << "cycle " << cycle;
        next = counter + 1;
    }
    std::cout << "soak: client kill -9 during preference writes: " << cycle << " cycles, " << acknowledged
              << " acknowledged writes (each a preference pair and the credential file), all kept; " << beyond
              << " unacknowledged writes landed as well; integrity ok every time\n";
}

} // namespace
