#pragma once

/*
 * HashGate: bounds how many password hashes the server computes at once.
 *
 * Hashing is slow by design, so a flood of logins could take every core and
 * make cheap requests wait. A request takes a slot for its hash; when none
 * frees up within the wait it is refused ("busy, try again") instead of
 * queueing, and requests that hash nothing never pass through here.
 */

#include <chrono>
#include <semaphore>

namespace gameserver {

class HashGate {
public:
    // `slots` 0 means one per core but one (at least one).
    HashGate(int slots, int waitMilliseconds);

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
    std::chrono::milliseconds wait;
};

}  // namespace gameserver
