/*
 * Admits hashes through a counting semaphore and lets a bounded number of further requests wait a
 * limited time for a slot.
 */
#include "base/HashGate.h"

#include <algorithm>
#include <thread>

namespace gameserver {

namespace {

std::ptrdiff_t SlotCount(int configured, int workers)
{
    if (configured > 0)
        return std::min(configured, 4096);
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    // With 8 cores and 16 workers this is min(7, 4) = 4; an unknown core count reads as 0 and
    // still gives 1.
    return std::max(1, std::min(cores - 1, workers / 4));
}

}  // namespace

HashGate::HashGate(int slots, int waitMilliseconds, int workers)
    : slots(SlotCount(slots, workers)), maxWaiting(SlotCount(slots, workers)), wait(std::max(0, waitMilliseconds))
{
}

HashGate::Slot::Slot(HashGate& gate) : gate(gate), acquired(gate.slots.try_acquire())
{
    if (acquired)
        return;
    if (gate.waiting.fetch_add(1) < gate.maxWaiting)
        acquired = gate.slots.try_acquire_for(gate.wait);
    // The count was raised even for a request refused without waiting, so it is lowered on both
    // paths.
    gate.waiting.fetch_sub(1);
}

HashGate::Slot::~Slot()
{
    if (acquired)
        gate.slots.release();
}

}  // namespace gameserver
