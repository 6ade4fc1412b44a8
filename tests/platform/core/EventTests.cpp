/*
 * Pins down how Event treats its list of handlers while one of them runs. Invoke calls the
 * handlers that were subscribed when the call began, in order, even if one of them unsubscribes
 * others, subscribes more or clears the list. The changed list counts from the next Invoke.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(Event, CallsSubscribersInSubscriptionOrderWithArguments) {
    Event<int, std::string> e;
    std::vector<std::string> seen;
    e.Subscribe([&](int n, std::string s) { seen.push_back("a" + std::to_string(n) + s); });
    e.Subscribe([&](int n, std::string s) { seen.push_back("b" + std::to_string(n) + s); });
    e.Invoke(1, "x");
    EXPECT_EQ(seen, (std::vector<std::string>{"a1x", "b1x"}));
}

TEST(Event, ChangesDuringACallTakeEffectForTheNextCall) {
    Event<> e;
    std::vector<std::string> seen;
    // Both ids are captured by reference, and the handler reads them only inside Invoke, after
    // both Subscribe calls have stored their results.
    SubscriptionId second = 0;
    SubscriptionId first = e.Subscribe([&] {
        seen.push_back("first");
        e.Unsubscribe(first);
        e.Unsubscribe(second);
        e.Subscribe([&] { seen.push_back("late"); });
    });
    second = e.Subscribe([&] { seen.push_back("second"); });
    e.Invoke();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    seen.clear();
    e.Invoke();
    EXPECT_EQ(seen, (std::vector<std::string>{"late"}));
}

TEST(Event, SameHandlerTwiceIsCalledTwiceAndUnknownIdsAreIgnored) {
    Event<> e;
    int n = 0;
    auto h = [&] { ++n; };
    e.Subscribe(h);
    SubscriptionId id = e.Subscribe(h);
    e.Unsubscribe(9999);
    e.Invoke();
    EXPECT_EQ(n, 2);
    e.Unsubscribe(id);
    e.Invoke();
    // One of the two registrations is left, so n rises by one: an id removes a single
    // subscription, not every copy of the handler.
    EXPECT_EQ(n, 3);
    e.Clear();
    e.Invoke();
    EXPECT_EQ(n, 3);
}

TEST(Event, HandlerMayDestroyTheEventOwnerSafelyByClearing) {
    Event<> e;
    int n = 0;
    e.Subscribe([&] { e.Clear(); ++n; });
    e.Subscribe([&] { ++n; });
    e.Invoke();
    EXPECT_EQ(n, 2);
    e.Invoke();
    EXPECT_EQ(n, 2);
}

} // namespace
} // namespace platform
