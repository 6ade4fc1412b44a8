#pragma once
// InBackground: runs `work` on a thread of its own and finishes on the frame
// after it is done, so slow work (encoding a photo) never holds a frame. The
// work must touch nothing the frame thread changes; it gets its inputs by
// value. A task cancelled meanwhile lets the work finish and drops its result.
// Make the task in a statement of its own, then co_await it: g++ 12 destroys
// temporaries of a co_await expression twice.

#include "platform/Task.h"
#include "platform/TaskScheduler.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace platform {

template <class T>
Task<T> InBackground(std::function<T()> work) {
    struct State {
        std::atomic<bool> done{false};
        T value{};
    };
    auto state = std::make_shared<State>();
    std::thread([state, work = std::move(work)] {
        state->value = work();
        state->done.store(true, std::memory_order_release);
    }).detach();
    while (!state->done.load(std::memory_order_acquire)) co_await NextFrame{};
    co_return std::move(state->value);
}

} // namespace platform
