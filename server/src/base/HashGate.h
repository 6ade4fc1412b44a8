#pragma once

/*
 * HashGate: bounds how many password hashes the server computes at once.
 *
 * Hashing is slow by design, so a flood of logins could take every core and
 * every worker and make cheap requests wait. A request takes a slot for its
 * hash; when none is free it waits briefly, and when none frees up within the
 * wait, or as many requests as there are slots already wait, it is refused
 * ("busy, try again") instead of queueing. So hashing requests hold at most
 * twice the slots in workers, and requests that hash nothing never pass
 * through here.
 */

#include <atomic>
#include <chrono>
#include <cstddef>
#include <semaphore>

namespace gameserver {

class HashGate {
public:
    // `slots` 0 means one per core but one, and at most a quarter of the
    // `workers` (at least one).
    HashGate(int slots, int waitMilliseconds, int workers);

    // Holds a slot while it lives; `Acquired` is false when the wait ran out.
    class Slot {
    public:
        explicit Slot(HashGate& gate);
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        bool Acquired() const { return acquired; }

    private:
        HashGate& gate;
        bool acquired;
    };

    static constexpr const char* kBusy = "The server is busy, please try again in a moment";

private:
    std::counting_semaphore<4096> slots;
    std::ptrdiff_t maxWaiting;
    std::atomic<std::ptrdiff_t> waiting{0};
    std::chrono::milliseconds wait;
};

}  // namespace gameserver
