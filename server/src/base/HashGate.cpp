#include "base/HashGate.h"

#include <algorithm>
#include <thread>

namespace gameserver {

namespace {

std::ptrdiff_t SlotCount(int configured)
{
    if (configured > 0)
        return std::min(configured, 4096);
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, cores - 1);
}

}  // namespace

HashGate::HashGate(int slots, int waitMilliseconds)
    : slots(SlotCount(slots)), wait(std::max(0, waitMilliseconds))
{
}

HashGate::Slot::Slot(HashGate& gate) : gate(gate), acquired(gate.slots.try_acquire_for(gate.wait)) {}

HashGate::Slot::~Slot()
{
    if (acquired)
        gate.slots.release();
}

}  // namespace gameserver
